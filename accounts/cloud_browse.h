// The pages' view into a connected cloud account: browse_cloud_dir lists the direct
// children of one cloud folder for the browse dialog (the page sorts them), and
// open_cloud_in_browser opens a cloud item's web page in the user's browser. Neither
// writes anything (only a token renewal may). Both block: the page commands run them on
// the shell's pool. Neither asks a service about a path with a "." or ".." segment: it
// fails with core::cloud_dot_segment_refusal's text.
#pragma once

#include <string>

#include "core/json.h"
#include "platform/result.h"

namespace tarvo::accounts {

// An array of {name, path, is_dir} in the service's order, one page only: at most 500
// Dropbox and 1000 OneDrive or Drive children. Paths: "dropbox://{rest}/{name}" (or
// "dropbox://{name}" at the root), the same for "onedrive://", "gdrive://{rest}/{segment}"
// with the name as drive_segment_of_name writes it (cloud_paths.h: "/" as "%2F").
// "gdrive://" itself asks the service nothing and lists the shared Drive items of the
// state file in their order (a state file that is missing or cannot be read: []).
// Errors: "Ungültiger Cloud-Pfad: {path}"; the token's text (also for "gdrive://");
// "Dropbox browse: {}", "Dropbox browse JSON: {}", "Keine Einträge"; "OneDrive browse:
// {}", "OneDrive browse JSON: {}", "Keine Eintraege"; the Drive walk's and listing's texts.
Result<core::Json> browse_cloud_dir(const std::string& path);

// Opens the item's web page: Dropbox "{www}/home" + url_encode("/" + rest) without a
// token or request; Drive "{web}/drive/folders/{id}" for a folder, else
// "{web}/file/d/{id}/view"; OneDrive the item's "webUrl" as Graph reports it (https
// only). Errors: "Ungültiger Cloud-Pfad: {path}"; the token's and the walk's texts; the
// client's or reader's text of the metadata request; "OneDrive: keine Web-Adresse für
// {path}"; "Browser öffnen fehlgeschlagen: {}".
Result<void> open_cloud_in_browser(const std::string& path);

}  // namespace tarvo::accounts
