// The parts of a path as text: the path without its closing "/"s, its last name, the text
// before its last "/", its parent folder, a name joined below a folder, whether a path
// lies at or below a folder by whole names, and the spelling in which an answer shows a
// path so that it can be sent back. Pure text: nothing here looks at the disk,
// follows a link or folds "." and ".."; "/" is the only separator. The callers' edges
// differ on purpose (a bare name's folder is "." for one, "" for another; a path written
// with a closing "/" names its folder part for some), so each function does one step and
// a caller composes them and names its own rule.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvo::core {

// The path without its closing "/"s; a path of "/"s only keeps one ("/"), "" stays "".
std::string_view without_trailing_slashes(std::string_view path);

// The text after the last "/"; the whole text when it holds none. Closing "/"s are not
// passed over: "a/" gives "" (compose with without_trailing_slashes for "a").
std::string_view last_name(std::string_view path);

// The text before the last "/"; "" when it holds none, and "" for "/a" as well.
std::string_view text_before_last_slash(std::string_view path);

// The folder that holds what the path names: "/" for "/a", "/a" for "/a/b", "a" for
// "a/b". None for "/" and for a text without "/" (a bare name's folder, the working
// folder, is not told). Closing "/"s are not passed over: "/a/" gives "/a".
std::optional<std::string_view> parent_folder(std::string_view path);

// `name` below `folder`: one "/" between them, none added when `folder` ends with one
// ("/" gives "/name"); `name` alone when `folder` is empty.
std::string join_below(std::string_view folder, std::string_view name);

// True when `path` is `folder` or continues it with "/": compared by whole names, so
// "/a/share" does not admit "/a/share2/f.txt". A folder that ends in "/" (the root "/")
// admits every path that begins with it; an empty folder admits nothing. Case-sensitive,
// and nothing is folded: callers compare two texts in the same form.
bool lies_at_or_below(std::string_view path, std::string_view folder);

// A path or name as an answer shows it: the spelling an AI sends back to reach exactly
// that item, one line whatever the name holds. A name on disk is bytes; where they are no
// UTF-8, or hold a control character (U+0000-U+001F, U+007F-U+009F) or a line or paragraph
// separator (U+2028, U+2029), those bytes are written "%XX". A "%" that two hexadecimal
// digits follow is written "%25", so that "a%41.txt" is not read as "aA.txt" and a name
// holding "%FF" is not read as the byte. Everything else stays as it is: a name of plain
// text comes back unchanged, and a real U+FFFD stays one. Path arguments are decoded by
// core::percent_decode_bytes, which gives every shown spelling back byte for byte.
std::string shown_path(std::string_view path);

}  // namespace tarvo::core
