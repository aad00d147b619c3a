#!/usr/bin/env bash
# Copies the Manrope font files the pages use from the @fontsource packages (dev
# dependencies of tests/e2e) into ui/fonts/, renamed as the stylesheets name them, with
# the font's open licence beside them. Run after changing the packages' versions, then
# commit ui/fonts/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
e2e="$root/tests/e2e"
[ -d "$e2e/node_modules/@fontsource/manrope" ] || (cd "$e2e" && npm ci)
static="$e2e/node_modules/@fontsource/manrope/files"
variable="$e2e/node_modules/@fontsource-variable/manrope/files"
out="$root/ui/fonts"
mkdir -p "$out"
for subset in latin latin-ext; do
  for weight in 400 500 600 700 800; do
    cp "$static/manrope-$subset-$weight-normal.woff2" "$out/manrope-$subset-$weight.woff2"
  done
done
for subset in latin latin-ext cyrillic-ext cyrillic greek vietnamese; do
  cp "$variable/manrope-$subset-wght-normal.woff2" "$out/manrope-$subset-wght-normal.woff2"
done
cp "$e2e/node_modules/@fontsource/manrope/LICENSE" "$out/OFL.txt"
