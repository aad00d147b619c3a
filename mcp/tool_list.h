// The answer to "tools/list": the 27 own tools of the catalogue (tool_catalogue.h)
// followed by the tools of the running apps (app_registry.h) that their switches allow,
// each published under a "tarvo_" name with "[Tarvo] " or "[Tarvo · …] " before its
// description, a title and annotations; or, behind a closed gate, one explanatory tool.
// build_tool_list builds the list afresh; tool_list_text, what the server answers, writes
// the own tools once per process and only the app tools per call. The gates themselves are
// request handling's; current_tool_list repeats them for the app watcher's fingerprint.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "mcp/call_record.h"
#include "mcp/tool_catalogue.h"

namespace tarvo::mcp {

// An app's key in its tools' names: the name lower-cased, every blank (U+0020) as "_".
std::string app_key(const std::string& app_name);

// {"destructiveHint", "idempotentHint", "openWorldHint", "readOnlyHint"}: the four flags.
core::Json tool_annotations(bool read_only, bool destructive, bool idempotent, bool open_world);

// {"tools": [...]}: the own tools in catalogue order, then the allowed app tools, renamed
// "app_<app key>_<tool>" (app key: the registry name lower-cased, spaces as "_"),
// described "[<registry name>] <text>", sorted by name, equal names kept once (the
// earliest); then every object element published. An app tool is listed when its switch
// is on under the request's state: the team policy in force and the snapshot's
// "app_permissions" (core::app_tool_switch). Never fails.
core::Json build_tool_list(const RequestState& state);
// The same with a fresh RequestState: for callers outside request handling (tests).
core::Json build_tool_list();

// The compact JSON text of build_tool_list(state), byte for byte. The own tools' part is
// written once per process; without app tools the same shared text is given every time.
std::shared_ptr<const std::string> tool_list_text(const RequestState& state);
// The same with a fresh RequestState (tests).
std::shared_ptr<const std::string> tool_list_text();

// The answers of the closed gates: {"tools": [one descriptor]} with name, description
// and an inputSchema without properties, and no title or annotations.
core::Json paused_tool_list();     // tarvo_pausiert: the on/off switch is off
core::Json ki_paused_tool_list();  // tarvo_ki_pausiert: this AI client is paused
// tarvo_ki_gesperrt: the policy does not allow this AI client; `allowed` is the policy's
// allowed ids joined with ", ", shown in the description.
core::Json ki_blocked_tool_list(const std::string& allowed);

// The fingerprint (tool_list_fingerprint.h) of what "tools/list" would answer now for
// the process's AI client (core::current_ki_id): the state file is read once, afresh;
// "tarvo_enabled" false gives the paused list; with an AI id, its entry in
// "disabled_ki" gives the AI-paused list and a policy client list without it the
// blocked list; otherwise build_tool_list. A missing, unreadable or malformed state file
// opens the first two gates. Never fails.
uint64_t current_tool_list();

// current_tool_list for the given AI id (the empty text: no AI id).
uint64_t current_tool_list_for(std::string_view ki_id);

// Test seam: decides whether an app tool is switched on (app name as registered, tool
// name) instead of the user's switches and the team policy. Empty: back to those.
using AppToolSwitch = std::function<bool(const std::string& app, const std::string& tool)>;
void install_app_tool_switch_for_testing(AppToolSwitch is_enabled);

}  // namespace tarvo::mcp
