// The AI ids that own AI connections were given, each with the name the connection had,
// kept in the state's "custom_ki_names" (an object id -> name). The handshake note and
// the activity log key on the AI id, so a connection that got an earlier one's id would
// show that one's handshake as its own contact and its calls under its own name: the
// pages give a new connection an id that is not in this record, and name the calls of a
// removed connection by it. Members are never removed, also not when the connection
// is; the pages' save carries the member over (desktop/state_merge.cpp). The list of
// connections itself stays in the pages.
#pragma once

#include <map>
#include <string>

#include "platform/result.h"

namespace tarvo::connect {

// Every member of the state's "custom_ki_names" whose value is a text, by id. A missing
// state file or member, or a member of another kind, gives an empty record. Errors: the
// error of state_file_path; "Lesefehler: {}"; "JSON-Fehler: {}" (also for a top level
// that is not an object).
Result<std::map<std::string, std::string>> custom_ki_names();

// Records `ki_id` with `name` (a name recorded earlier is replaced) and answers the
// record afterwards; the file is written only when something changed, and created when
// missing. A "custom_ki_names" of another kind is replaced by an object. Errors:
// "Keine eigene KI-Verbindung: {}" for an id that is not "custom_" followed by one or
// more lower-case ASCII letters and digits (the form the pages make), nothing written;
// the errors of custom_ki_names; "Schreibfehler: {}".
Result<std::map<std::string, std::string>> remember_custom_ki(const std::string& ki_id, const std::string& name);

}  // namespace tarvo::connect
