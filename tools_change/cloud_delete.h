// Deleting on a cloud path waits for the user like a local delete: delete_file files a
// request in pending-deletes.json that names the cloud path itself ("dropbox://Docs/a.txt")
// with the provider's name as its size text ("Cloud-Datei (Dropbox)"), the popup and the
// main window show it like any other, and only a confirmation carries out the deletion
// through the cloud operations (mcp/tool_registry.h), after judging the level again.
#pragma once

#include <functional>
#include <string>

#include "mcp/tool_result.h"
#include "platform/result.h"
#include "tools_change/pending_deletes.h"

namespace tarvo::tools_change {

// Files `request` (its id and time stamped now) unless a pending request has the same
// `key` of its path; then "Loesch-Antrag fuer '<file_name>' bereits gestellt.". Starts
// the popup and answers "🗑 Loesch-Antrag: <file_name>\nNutzer muss in Tarvo
// bestaetigen.". Error -32004 with the list's text when it cannot be read or written.
mcp::ToolOutcome file_delete_request(PendingDeleteRequest& request,
                                     const std::function<std::string(const std::string&)>& key);

// delete_file on a cloud path whose level and team policy the dispatch has passed: the
// request with `path` as sent, file_name its last non-empty segment (the path when it
// has none), file_size "Cloud-Datei (Google Drive|OneDrive|Dropbox)". Two spellings
// that the service takes for one item (Dropbox and OneDrive ignore case) are one request.
mcp::ToolOutcome file_cloud_delete_request(const std::string& path);

// The confirmed deletion of a cloud request's path: the cloud gate is judged again on the
// state as it is now (writing: "teal" or "green", in an active shared item), then the
// cloud operation deletes. Errors: "Loeschen verweigert: Datei nicht in aktivem
// Tarvo-Ordner: {path}" when no active share holds it any more; "Loeschen verweigert:
// <the level gate's text>"; "Cloud-Konten sind in dieser Version nicht verfuegbar."; the
// cloud operation's failure text.
Result<void> carry_out_cloud_delete(const PendingDeleteRequest& request);

}  // namespace tarvo::tools_change
