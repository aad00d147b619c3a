#include "tools_change/copy_names.h"

#include <array>
#include <utility>

#include "core/ui_language.h"
#include "platform/utf8.h"

namespace tarvo::tools_change {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kSuffixes = {{
    {"de", "_Kopie"}, {"en", "_Copy"},  {"es", "_Copia"}, {"fr", "_Copie"}, {"it", "_Copia"},
    {"nl", "_Kopie"}, {"pt", "_Copia"}, {"pl", "_Kopia"}, {"ru", "_Copy"},  {"tr", "_Kopya"},
    {"ja", "_Copy"},  {"zh", "_Copy"},  {"ko", "_Copy"},  {"hi", "_Copy"},  {"ar", "_Copy"},
}};

}  // namespace

std::string copy_suffix_for_code(std::string_view code) {
  for (const auto& [known, suffix] : kSuffixes) {
    if (known == code) return std::string(suffix);
  }
  return "_Kopie";
}

std::string copy_suffix_for_language() { return copy_suffix_for_code(core::ui_language_code()); }

std::string orange_copy_path(std::string_view original, std::string_view suffix) {
  std::string path(original);
  while (path.size() > 1 && path.back() == '/') path.pop_back();

  const size_t slash = path.rfind('/');
  // The folder as it stands on disk, so the copy lies beside its original and never in a
  // twin whose name holds U+FFFD; the copy's own name is text, as its level is stored.
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
  std::string name = platform::to_valid_utf8(slash == std::string::npos ? path : path.substr(slash + 1));

  std::string stem = name;
  std::string extension;
  if (name.empty() || name == "." || name == "..") {
    stem = "datei";
  } else {
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot != 0) {
      stem = name.substr(0, dot);
      extension = name.substr(dot);
    }
  }
  std::string copy_name = stem + std::string(suffix) + extension;
  if (folder.empty()) return copy_name;
  return folder == "/" ? folder + copy_name : folder + "/" + copy_name;
}

std::string orange_copy_path(std::string_view original) { return orange_copy_path(original, copy_suffix_for_language()); }

}  // namespace tarvo::tools_change
