#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Tarvo needs.
# Idempotent: packages already present are skipped, and apt-get update runs at most
# once per call. Works as root or through sudo.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git ca-certificates
  nlohmann-json3-dev libfmt-dev libicu-dev libssl-dev libsqlite3-dev
  libcurl4-openssl-dev libcpp-httplib-dev
  # A real TOML reader checks every edit of Codex's config.toml (used header-only).
  libtomlplusplus-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  zlib1g-dev libbz2-dev libzstd-dev
  # The picture tools' decoders and encoders.
  libpng-dev libjpeg62-turbo-dev libgif-dev libwebp-dev
  # Signatures of downloaded updates (minisign, Ed25519).
  libsodium-dev
  # A folder's POSIX ACL on the way to the app-data folder is judged through libacl
  # (loaded on first use, only its headers at build time); the tests set ACLs with it
  # and with setfacl.
  libacl1-dev acl
  # bench/read_file_bench compares read_file of Word documents with `unzip -p`.
  unzip
  # The desktop shell: GTK 3 and WebKitGTK 4.1, with the pages stored Brotli-compressed.
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev
  # The delete popup's font (the page names DejaVu Sans, not a web font of its own).
  fonts-dejavu-core
  # Hindi pages need a Devanagari font (neither Manrope nor DejaVu draws the script).
  fonts-lohit-deva
  # Chinese, Japanese and Korean pages need a CJK font (Hanzi/Kanji, Kana and Hangul in one).
  fonts-wqy-microhei
  # The tray icon (StatusNotifierItem with its menu over dbusmenu).
  libayatana-appindicator3-dev
  # Desktop tests run under a virtual display and a private session bus.
  xvfb xauth dbus
  # The popup test clicks like a mouse (XTest).
  libxtst-dev
  # Page tests drive Debian's Chromium through playwright-core.
  chromium
  # Patched Office documents are parsed by libxml2 and opened by LibreOffice's headless
  # writer in the tests of patch_text.
  libxml2-dev libreoffice-writer-nogui
)
# The machine's Node.js may come with npm built in; Debian's npm package conflicts
# with such a build, so npm is only asked for when the command is missing.
command -v node >/dev/null 2>&1 || PACKAGES+=(nodejs)
command -v npm >/dev/null 2>&1 || PACKAGES+=(npm)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "[install-deps] installing: ${missing[*]}" >&2
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q >&2
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
