/*
 * Ties a move on disk to the edit of the state file that carries the item's records, and words
 * what is left over when the later write fails. carry_around_move hands the record change and the
 * caller's move to core::edit_state_around; the end it returns then goes to with_records_left
 * together with the tool's answer.
 */
#include "tools_change/level_keys.h"

#include <fmt/format.h>

#include "core/app_paths.h"
#include "core/state_file.h"

namespace tarvo::tools_change {

Result<core::AroundStepEnd> carry_around_move(const core::MovedItem& moved,
                                              const core::StoredLevel& level_without_own_entry,
                                              const std::function<core::DiskStep()>& move) {
  // Without a state path the call ends here, before `move` can run.
  auto state_path = core::state_file_path();
  if (!state_path) return Error(state_path.error());
  core::StateEditTexts texts;
  texts.missing = "State lesen: tarvo-state.json nicht gefunden";
  texts.read = "State lesen: {}";
  texts.parse = "JSON: {}";
  texts.write = "State speichern: {}";
  return core::edit_state_around(
      *state_path,
      [&](core::Json& state) -> Result<void> {
        core::carry_moved_records(state, moved, level_without_own_entry);
        return {};
      },
      move, texts);
}

mcp::ToolOutcome with_records_left(mcp::ToolOutcome answer, const core::AroundStepEnd& end, std::string_view from,
                                   std::string_view to) {
  if (!end.after_step_error) return answer;
  // The step decides which place is named: after kDone the entries of `from` were due to go,
  // otherwise the ones written ahead for `to`.
  const std::string note =
      end.step == core::DiskStep::kDone
          ? fmt::format("\nDie Eintraege fuer {} konnten nicht entfernt werden und bleiben stehen: {}", from,
                        *end.after_step_error)
          : fmt::format("\nDie vorab fuer {} geschriebenen Eintraege konnten nicht zurueckgenommen werden und bleiben "
                        "stehen: {}",
                        to, *end.after_step_error);
  if (auto* error = std::get_if<mcp::JsonRpcError>(&answer)) {
    error->message += note;
  } else {
    mcp::ToolResult& result = std::get<mcp::ToolResult>(answer);
    // front() needs an element, so an answer without content first gets an empty one to hold the
    // note.
    if (result.content.empty()) result.content.push_back(mcp::ContentItem::text_item(""));
    result.content.front().text += note;
    // The note adds a path and an error text that are not checked here, so the text is no longer
    // marked as well-formed.
    result.content.front().text_well_formed = false;
  }
  return answer;
}

}  // namespace tarvo::tools_change
