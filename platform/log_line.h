// The one way a diagnostic line reaches standard error, and the escaping behind it. The
// values written into such a line come from outside (an app's command, an account id a
// relay sent, a child's error output, a path), and a line break among them would start a
// line that looks like one of ours ("[TARVO …]"). So every character that ends a line or
// steers a terminal is written in a visible form; only the line's own single line end
// stays. Writers of log files that take outside values line by line use the same escape.
#pragma once

#include <string>
#include <string_view>

namespace tarvo::platform {

// `text` with every character that could end a line or steer a terminal written visibly:
// line feed, carriage return and tab as "\n", "\r", "\t"; every other C0 control and DEL
// as "\x" and two lower-case hex digits ("\x1b", "\x7f"); the C1 controls U+0080–U+009F
// (NEL U+0085 among them) and the line and paragraph separators U+2028 and U+2029 as
// "\u" and four lower-case hex digits ("\u0085", "\u2028"); a byte that does not belong to
// well-formed UTF-8 as "\x" and its two hex digits. Everything else, a backslash included,
// stays as it is, so an ordinary line reads unchanged.
std::string escape_log_text(std::string_view text);

// The diagnostic line for `line`: a single trailing "\n" is taken as the line's end, the
// rest escaped by escape_log_text, and exactly one "\n" put at the end (also when `line`
// had none). The result is always one line.
std::string log_line_text(std::string_view line);

// Writes log_line_text(line) to standard error in one write, so lines of several threads
// never mix.
void write_log_line(std::string_view line);

}  // namespace tarvo::platform
