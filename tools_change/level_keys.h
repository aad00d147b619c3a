// The AI's move and rename around the records that follow the moved item in
// tarvo-state.json (its levels, exclusions and backup records, core/moved_records.h): the
// records that protect the new place are written before anything moves there
// (carry_around_move), so no moment and no failure leaves the moved item less protected
// than it was, and the tool's answer says which records stayed where a later write failed.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/level.h"
#include "core/moved_records.h"
#include "core/state_file.h"
#include "mcp/tool_result.h"
#include "platform/result.h"

namespace tarvo::tools_change {

// Moves the item with `move` between the writes of its records, under one hold of the
// state lock (core::edit_state_around): the levels, exclusions and backup records
// (core::carry_moved_records) of the new place are written first, beside those of the old
// place; then `move` runs and says what it did: kDone lets the old records go, kUndone
// (nothing moved, nothing of the item reached the new place) takes the new ones back,
// kPartly (part of the item reached the new place, or part of it is left at the old one)
// keeps both. Errors before `move` runs (nothing written, nothing moved): the error of
// state_file_path; "State lesen: {}" (also "State lesen: tarvo-state.json nicht
// gefunden"); "JSON: {}"; "State speichern: {}", among them "State speichern: Konnte
// tarvo-state.json nicht sperren: …" when another Tarvo process holds the lock. A write
// after `move` that fails is the end's `after_step_error` ("State speichern: {}"); the
// old and the new records then both stay.
Result<core::AroundStepEnd> carry_around_move(const core::MovedItem& moved,
                                              const core::StoredLevel& level_without_own_entry,
                                              const std::function<core::DiskStep()>& move);

// `answer` (the tool's, as the move ended) with a line saying which records stayed when
// the write after the move failed (`end.after_step_error`), and unchanged otherwise, with
// `from` and `to` as the tool names the places:
//   moved: "\nDie Eintraege fuer {from} konnten nicht entfernt werden und bleiben stehen:
//     {error}";
//   not moved: "\nDie vorab fuer {to} geschriebenen Eintraege konnten nicht
//     zurueckgenommen werden und bleiben stehen: {error}".
mcp::ToolOutcome with_records_left(mcp::ToolOutcome answer, const core::AroundStepEnd& end, std::string_view from,
                                   std::string_view to);

}  // namespace tarvo::tools_change
