// Tool names as the server and the activity log see them: the published "tarvo_" prefix
// removed, and the verb that says what kind of action a tool is. Both the tools/call
// dispatcher and the activity log use these, so they live below both.
#pragma once

#include <string>
#include <string_view>

namespace tarvo::core {

// The handler name: "tarvo_hilfe" is kept whole; otherwise one leading "tarvo_" is
// removed when something follows it ("tarvo_" alone and "hilfe" stay as they are).
std::string strip_tool_prefix(std::string_view name);

// The verb logged for a tool (handler name, compared exactly): "gelesen", "geaendert",
// "erstellt", "kopiert", "verschoben", "umbenannt", "geloescht", "wissen-gespeichert",
// "app-aktion" (names beginning "app_"), else "sonstige".
std::string_view tool_verb(std::string_view tool);

// True for the six verbs that change files: geaendert, erstellt, kopiert, verschoben,
// umbenannt, geloescht.
bool is_changing_tool(std::string_view tool);

}  // namespace tarvo::core
