// The built-in help behind the tool tarvo_hilfe: ten German Markdown topics, the keyword
// table that maps a user's question to a topic, the local correction files that a user or
// an administrator may put into the app-data folder's "hilfe" folder, and the layout of
// the answer (fixed header, topic text, topic list). The topic texts are the Markdown
// files in mcp/help/, embedded at build time. Nothing here writes a file or fails; the
// tools/call dispatcher wraps the answer into its text item.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/json.h"

namespace tarvo::mcp {

struct HelpTopic {
  std::string_view slug;   // lower case; the topic's name for `thema` and its override file
  std::string_view title;  // shown in the topic list
};

struct HelpKeyword {
  std::string_view keyword;  // lower case; may hold a space or a hyphen
  std::string_view slug;     // a slug of help_topics()
};

// The ten topics in table order, "uebersicht" first and "fehler" last.
std::span<const HelpTopic> help_topics();

// The 102 keyword rows in table order; the order decides ties between equally long keywords.
std::span<const HelpKeyword> help_keywords();

// The slug of the topic that `thema` asks for: "uebersicht" without a text or for a text
// that is blank after trimming Unicode white space; else the slug that the trimmed,
// fully lower-cased text equals; else the slug of the longest keyword (UTF-8 bytes) that
// occurs anywhere in it, the earlier row winning a tie; else "uebersicht".
std::string_view choose_help_topic(std::optional<std::string_view> thema);

// The built-in Markdown of a topic as shipped, with the support address filled in; the
// empty text for a slug that is not in the table.
std::string builtin_help_text(std::string_view slug);

// The text to show for a topic. Reads "<app-data folder>/hilfe/<slug>.md" afresh on every
// call (nothing is cached); when that file exists, is valid UTF-8 and holds more than
// white space, its text without trailing white space followed by
// "\n\n<!-- Quelle: lokale Korrekturdatei <path> -->"; in every other case (no app-data
// folder, missing, unreadable, not UTF-8 or blank file) `builtin_text` unchanged. Only the
// slugs of help_topics() name a file; any other slug gives `builtin_text` without
// touching the disk, so no text can lead the read outside the "hilfe" folder.
std::string help_topic_text(std::string_view slug, std::string_view builtin_text);

// "Verfügbare Themen für tarvo_hilfe:\n\n" and one line per topic in table order: two
// spaces, the slug padded with spaces to 16 characters, one space, the title, "\n".
std::string help_topic_list();

// The fixed start of every answer: "# Tarvo-Hilfe\n\n", the instruction paragraph for the
// AI naming the support address, and "\n\n---\n\n".
std::string help_answer_header();

// The whole answer for `thema`: header + help_topic_text of the chosen topic +
// "\n\n---\n\n" + help_topic_list(). Never fails.
std::string help_answer(std::optional<std::string_view> thema);

// help_answer for the arguments of a tools/call of tarvo_hilfe: `thema` counts only when
// `arguments` is an object whose member "thema" is a JSON string; anything else (no
// arguments, null, a number) asks for no topic.
std::string help_tool_answer(const core::Json& arguments);

}  // namespace tarvo::mcp
