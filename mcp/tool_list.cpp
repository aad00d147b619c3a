/*
 * Assembles the tools/list answer in two forms, a Json tree (build_tool_list) and finished text
 * (tool_list_text), from the same catalogue and the same app_tool_list. Both pass each element
 * through publish once, so a change to the order or the treatment of elements has to be made in
 * both. Neither of them looks at the request gates. Only the fingerprint path does:
 * current_tool_list_for hashes what gated_tool_list gives, which is either the built tree or the
 * single notice of a closed gate.
 */
#include "mcp/tool_list.h"

#include <algorithm>
#include <array>
#include <optional>

#include "core/list_predicates.h"
#include "core/policy_checks.h"
#include "core/process_identity.h"
#include "core/unicode.h"
#include "mcp/app_registry.h"
#include "mcp/request_gates.h"
#include "mcp/tool_list_fingerprint.h"
#include "mcp/tool_rows.h"

namespace tarvo::mcp {
namespace {

using core::Json;

// Process-wide and read without a lock, so it has to be set before other threads build lists.
// While the function is empty, the real switches decide.
struct {
  AppToolSwitch is_app_tool_enabled;
} g_policy;

// An installed test switch decides alone; neither the team policy nor the user's switches are then
// consulted.
bool app_tool_enabled(const RequestState& state, const std::string& app, const std::string& tool) {
  if (g_policy.is_app_tool_enabled) return g_policy.is_app_tool_enabled(app, tool);
  // A state without a snapshot is passed on as "no switches known" (nullopt), which
  // core::app_tool_switch can tell apart from a snapshot whose switches are empty.
  const std::optional<core::Json> user_switches =
      state.snapshot() ? std::optional<core::Json>(state.snapshot()->app_permissions) : std::nullopt;
  return core::app_tool_switch(state.policy(), user_switches, app, tool);
}

// The annotations for a tool name before publishing: app tools by their name's ending,
// own tools by their row's hints.
Json annotations_for(const std::string& name) {
  // The app key and an underscore stand before the tool's own name, so a tool called just "info"
  // matches too: "app_notes_info" ends with "_info" and counts as reading. "app_notes_senden"
  // matches no ending and is published as not read-only.
  static constexpr std::array<std::string_view, 7> kReadingAppEndings = {
      "_lesen", "_auflisten", "_suchen", "_liste", "_info", "_eigene_id", "_gesamt"};
  if (name.starts_with("app_")) {
    const bool reading = std::any_of(kReadingAppEndings.begin(), kReadingAppEndings.end(),
                                     [&](std::string_view ending) { return name.ends_with(ending); });
    return reading ? tool_annotations(true, false, true, true) : tool_annotations(false, false, false, true);
  }
  // Rows are found by handler name, so this needs the name from before publishing:
  // "tarvo_read_file" would find no row and get four false flags.
  const ToolRow* row = find_tool_row(name);
  // Reading is tested first, so a row marked both read-only and destructive would be published as
  // read-only.
  if (row != nullptr && row->read_only) return tool_annotations(true, false, true, false);
  if (row != nullptr && row->destructive) return tool_annotations(false, true, false, false);
  return tool_annotations(false, false, false, false);
}

// Gives an element its published name, description, title and annotations. Elements
// that are not objects pass unchanged; an existing title or annotations are kept.
void publish(Json& tool) {
  // Must run once per element. A second pass would find the bracket it wrote itself and turn
  // "[Tarvo] Text" into "[Tarvo · Tarvo] Text".
  if (!tool.is_object()) return;
  // Copied out before the members are overwritten, because the title and the annotations below
  // still need the unprefixed name.
  const std::string name = core::json_text_or(tool, "name");
  const std::string description = core::json_text_or(tool, "description");
  tool["name"] = name.starts_with("tarvo_") ? name : "tarvo_" + name;
  // An app tool's description already begins "[<app>] ", which becomes "[Tarvo · <app>] ".
  tool["description"] = description.starts_with("[") ? "[Tarvo · " + description.substr(1)
                                                     : "[Tarvo] " + description;
  if (!tool.contains("title")) tool["title"] = "Tarvo · " + name;
  if (!tool.contains("annotations")) tool["annotations"] = annotations_for(name);
}

// The allowed app tools, renamed, sorted by name and without repeated names.
std::vector<Json> app_tool_list(const RequestState& state) {
  std::vector<Json> tools;
  for (const RunningAppTools& app : running_app_tools()) {
    const std::string key = app_key(app.name);
    for (const Json& tool : app.tools) {
      const std::string tool_name = core::json_text_or(tool, "name");
      // The switch is asked with the registered app name and the tool's own name, before the
      // renaming below.
      if (!app_tool_enabled(state, app.name, tool_name)) continue;
      Json copy = tool;
      if (copy.is_object()) {
        copy["name"] = "app_" + key + "_" + tool_name;
        copy["description"] = "[" + app.name + "] " + core::json_text_or(tool, "description");
      }
      tools.push_back(std::move(copy));
    }
  }
  if (tools.size() < 2) return tools;
  // The sort has to be stable: equal names keep their registry order, so the loop below keeps the
  // earliest. Apps "My App" and "my app" share the key "my_app", and a tool "info" in both gives
  // "app_my_app_info" twice.
  std::stable_sort(tools.begin(), tools.end(), core::compare_by_name);
  std::vector<Json> unique;
  for (Json& tool : tools) {
    // Sorting has put equal names side by side, so comparing with the last kept tool is enough.
    if (!unique.empty() && core::json_text_or(unique.back(), "name") == core::json_text_or(tool, "name")) continue;
    unique.push_back(std::move(tool));
  }
  return unique;
}

Json single_tool_list(std::string name, std::string description) {
  // This list does not go through publish, so callers pass a name that already carries "tarvo_"
  // and a finished description.
  ToolDescriptor tool{std::move(name), std::move(description),
                      Json{{"type", "object"}, {"properties", Json::object()}}, std::nullopt, std::nullopt};
  return Json{{"tools", Json::array({Json(tool)})}};
}

Json gated_tool_list(std::string_view ki_id) {
  // One state serves both the gates and the list, so the two cannot judge different moments.
  const RequestState state;
  const GateDecision gates = evaluate_request_gates(ki_id, state);
  switch (gates.kind) {
    case GateDecision::kSwitchedOff: return paused_tool_list();
    case GateDecision::kKiPaused: return ki_paused_tool_list();
    case GateDecision::kKiNotAllowed: return ki_blocked_tool_list(gates.allowed_ki);
    case GateDecision::kOpen: break;
  }
  return build_tool_list(state);
}

}  // namespace

std::string app_key(const std::string& app_name) {
  std::string key = core::to_lower(app_name);
  std::replace(key.begin(), key.end(), ' ', '_');
  return key;
}

Json tool_annotations(bool read_only, bool destructive, bool idempotent, bool open_world) {
  return Json{{"readOnlyHint", read_only},
              {"destructiveHint", destructive},
              {"idempotentHint", idempotent},
              {"openWorldHint", open_world}};
}

Json build_tool_list(const RequestState& state) {
  Json tools = Json::array();
  for (const ToolDescriptor& tool : own_tool_catalogue()) tools.push_back(Json(tool));
  // The returned vector lives until the loop ends, so its elements can be moved out instead of
  // copied.
  for (Json& tool : app_tool_list(state)) tools.push_back(std::move(tool));
  for (Json& tool : tools) publish(tool);
  return Json{{"tools", std::move(tools)}};
}

Json build_tool_list() { return build_tool_list(RequestState()); }

std::shared_ptr<const std::string> tool_list_text(const RequestState& state) {
  // The own tools never change while the process runs: they are published and written
  // once. Only the running apps' tools (switches and apps come and go) are built per call.
  static const std::string own_tools = [] {
    std::string text;
    for (const ToolDescriptor& tool : own_tool_catalogue()) {
      Json published(tool);
      publish(published);
      if (!text.empty()) text += ',';
      core::append_compact_json(text, published);
    }
    return text;
  }();
  static const auto own_only = std::make_shared<const std::string>("{\"tools\":[" + own_tools + "]}");
  std::vector<Json> apps = app_tool_list(state);
  // Without app tools every caller gets the same buffer, which is const because it is shared.
  if (apps.empty()) return own_only;
  std::string text = "{\"tools\":[" + own_tools;
  for (Json& tool : apps) {
    publish(tool);
    // The text ends in "[" only if the catalogue gave nothing, and then the first app tool takes
    // no comma; after an own tool it ends in "}" and needs one.
    if (!text.empty() && text.back() != '[') text += ',';
    core::append_compact_json(text, tool);
  }
  text += "]}";
  return std::make_shared<const std::string>(std::move(text));
}

std::shared_ptr<const std::string> tool_list_text() { return tool_list_text(RequestState()); }

Json paused_tool_list() {
  return single_tool_list("tarvo_pausiert",
                          "Tarvo ist aktuell pausiert. Bitte oeffne die Tarvo-App und klicke auf den Power-Knopf, "
                          "um Tarvo wieder zu aktivieren. Danach starte diese KI-App neu.");
}

Json ki_paused_tool_list() {
  return single_tool_list("tarvo_ki_pausiert",
                          "Tarvo hat den Zugriff fuer diese KI-App pausiert. Oeffne Tarvo -> KI verbinden und "
                          "schalte diese App dort wieder auf Ein.");
}

Json ki_blocked_tool_list(const std::string& allowed) {
  return single_tool_list("tarvo_ki_gesperrt", "[POLICY] Diese KI-App ist von deiner Firma nicht erlaubt. "
                                               "Erlaubte KI-Apps: " +
                                                   allowed + ". Bitte wende dich an deinen IT-Administrator.");
}

uint64_t current_tool_list() {
  // The view passed on below points into this value, so it has to be held by name until the call
  // returns.
  const auto& ki_id = core::current_ki_id();
  return current_tool_list_for(ki_id ? std::string_view(*ki_id) : std::string_view());
}

// The hash covers the whole published descriptors, so a changed description or a gate that closes
// shows up as well as an added tool.
uint64_t current_tool_list_for(std::string_view ki_id) { return tool_list_fingerprint(gated_tool_list(ki_id)); }

void install_app_tool_switch_for_testing(AppToolSwitch is_enabled) { g_policy.is_app_tool_enabled = std::move(is_enabled); }

}  // namespace tarvo::mcp
