// The Google Drive picker: the Google sign-in grants access only to the files and
// folders the user chooses for the app, and Google's own picker, run in the user's
// browser, is where the choice is made. start_gdrive_picker serves a small page on a
// loopback port, opens it in the browser and waits (at most ten minutes) until the page
// reports the chosen items or a cancel. Storing the choice is the page's business.
//
// The listener answers only 127.0.0.1, and only requests whose Host is the address it
// opened (a web page elsewhere cannot reach it under another name). The address opened
// carries a random one-time word (the nonce); every route but a 404 requires it. The page
// itself holds no token: it fetches the access token once, by POST, from "/token"; a
// second fetch is refused. The page's values are written into it escaped for the
// script strings and the attribute they stand in.
#pragma once

#include <optional>
#include <string>

#include "core/json.h"
#include "platform/result.h"

namespace tarvo::accounts {

// "folders" and "all" stay, every other mode is "files".
std::string picker_mode(std::string_view mode);

// The filled page (placeholders %NONCE%, %KEY%, %APPID%, %MODE%, %PARENT% inside script
// strings, %SCRIPT% inside the loader's src attribute).
std::string drive_picker_page(const std::string& nonce, const std::string& key, const std::string& app_id,
                              const std::string& mode, const std::string& parent, const std::string& script);

// A text as the inside of a single- or double-quoted script string: letters, digits,
// blanks and "-_.,:/@" and non-ASCII bytes stay, every other ASCII character is \uXXXX.
std::string script_string(std::string_view text);

// The body of start_gdrive_picker: an array of {id, name, is_folder} in the page's
// order ([] after a cancel). Errors: cloud_access_token's text for "google"; the picker
// key setting's text ("Keine Anmeldedaten für Google Drive-Auswahl eingerichtet: …");
// "Picker-Server Fehler: {}"; "Browser öffnen fehlgeschlagen: {}"; "Picker-Empfang Fehler:
// {}"; "Picker-Timeout: Keine Auswahl nach 10 Minuten."; "Picker-Antwort unlesbar: {}".
// Requests with a wrong Host (403), without the nonce (403), for other paths (404), or
// malformed are answered and the wait goes on.
Result<core::Json> start_gdrive_picker(const std::string& mode, const std::optional<std::string>& parent_id);

}  // namespace tarvo::accounts
