// How an orange copy is named: beside its original, the original's stem, the copy suffix
// of the interface language and the original's extension (Angebot.docx -> Angebot_Kopie.docx).
// Every tool that writes an orange copy, and copy_file, names it here. Pure text work:
// nothing here touches the disk except the language lookup of copy_suffix_for_language().
#pragma once

#include <string>
#include <string_view>

namespace tarvo::tools_change {

// The copy suffix of a two-letter language code: de "_Kopie", en "_Copy", es "_Copia",
// fr "_Copie", it "_Copia", nl "_Kopie", pt "_Copia", pl "_Kopia", ru "_Copy",
// tr "_Kopya", ja/zh/ko/hi/ar "_Copy"; any other code (compared exactly) "_Kopie".
std::string copy_suffix_for_code(std::string_view code);

// The suffix of the language stored in tarvo-state.json right now
// (core::ui_language_code, read afresh on every call; "de" when none is stored).
std::string copy_suffix_for_language();

// The orange copy of `original` with the given suffix. The name is the stem + suffix +
// extension part:
//   - the final component is the text after the last "/" (trailing "/" ignored);
//   - a name without ".", or whose only "." is its first character, is all stem and has
//     no extension part; otherwise the stem is the text before the last "." and the
//     extension part is "." and the text after it ("a." keeps an empty one: "a_Kopie.");
//   - a path without a final component ("", "/", one ending in "." or "..") has the
//     stem "datei" and no extension;
//   - a name that is not valid UTF-8 is replaced lossily (U+FFFD); the folder keeps its bytes.
// The folder is the original's folder as written, joined with "/"; an original without
// a folder gives the bare name. Examples: /k/Angebot.docx -> /k/Angebot_Kopie.docx,
// /d/archiv.tar.gz -> /d/archiv.tar_Kopie.gz, /d/LIESMICH -> /d/LIESMICH_Kopie,
// /d/.gitignore -> /d/.gitignore_Kopie.
std::string orange_copy_path(std::string_view original, std::string_view suffix);

// orange_copy_path with the suffix of the interface language.
std::string orange_copy_path(std::string_view original);

}  // namespace tarvo::tools_change
