// path_on_disk and name_taken_in: platform's spelling search with NFC as the form.
#include "core/path_on_disk.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/cloud_paths.h"
#include "core/path_forms.h"
#include "core/unicode.h"
#include "platform/disk_spelling.h"

namespace tarvo::core {
namespace {

std::string nfc_form(std::string_view name) { return to_nfc(name); }

// Every byte outside printable ASCII, and "%", as "%XX": the spelling an AI can send to
// name one of the entries exactly, since path arguments are percent-decoded.
std::string percent_encoded(std::string_view name) {
  std::string out;
  for (unsigned char c : name) {
    if (c < 0x21 || c > 0x7E || c == '%') {
      out += fmt::format("%{:02X}", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string ambiguity_text(const std::string& folder, const std::vector<std::string>& names) {
  std::string listed;
  for (const std::string& name : names) {
    if (!listed.empty()) listed += ", ";
    listed += fmt::format("'{}' ({})", name, percent_encoded(name));
  }
  return fmt::format(
      "Name nicht eindeutig: In {} stehen {} Einträge, deren Namen sich nur in der Unicode-Schreibweise "
      "unterscheiden: {}. Bitte den Namen in genau einer dieser Schreibweisen angeben (prozentkodiert wie gezeigt).",
      folder, names.size(), listed);
}

}  // namespace

PathOnDisk path_on_disk(std::string_view path) {
  platform::DiskSpelling spelled = platform::spelling_on_disk(std::string(path), nfc_form);
  PathOnDisk found{std::move(spelled.path), std::nullopt};
  if (!spelled.rivals.empty()) found.ambiguity = ambiguity_text(spelled.folder, spelled.rivals);
  return found;
}

PathOnDisk decode_path_on_disk(std::string_view raw, bool uri) {
  std::string decoded = uri ? uri_to_path_as_written(raw) : percent_decode_bytes(raw);
  // A cloud path keeps the form its levels are judged in, and its names are text; a
  // relative one lies in no share and is placed by the tool that takes it (save_file) or
  // refused, so it is not looked up.
  if (is_cloud_path(decoded)) return {uri ? uri_to_path(raw) : decode_path_argument(raw), std::nullopt};
  if (!decoded.starts_with('/')) return {std::move(decoded), std::nullopt};
  return path_on_disk(decoded);
}

bool name_taken_in(const platform::OpenedFile& folder, std::string_view name, std::string_view except) {
  std::vector<std::string> names = platform::entry_names_like(folder, name, nfc_form);
  return std::any_of(names.begin(), names.end(), [&](const std::string& entry) { return entry != except; });
}

}  // namespace tarvo::core
