// The settings of the cloud accounts: each provider's registered client (identifier and,
// for Google, its secret) and every provider host. Nothing of a vendor's credentials is
// built in: a client setting is empty until a packager or the user supplies one. A
// setting is read from the environment variable TARVO_<NAME> (upper case) first, then
// from the member <name> of "tarvo-settings.json" in the app-data folder, then from its
// default (core/outside_settings.h; an empty value counts as not set at every step). A
// host may be any https address, or http://127.0.0.1:<port> (the one HTTP client refuses
// every other plain address).
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace tarvo::accounts {

// The settings, by name (the member name in tarvo-settings.json):
//   google_client_id, google_client_secret, dropbox_app_key, onedrive_client_id: ""
//   google_accounts_host   "https://accounts.google.com"        (sign-in page)
//   google_oauth_host      "https://oauth2.googleapis.com"      (token exchange)
//   google_api_host        "https://www.googleapis.com"         (Drive, account)
//   dropbox_www_host       "https://www.dropbox.com"            (sign-in page)
//   dropbox_api_host       "https://api.dropboxapi.com"         (token, account, folders)
//   dropbox_content_host   "https://content.dropboxapi.com"     (file down- and upload)
//   microsoft_login_host   "https://login.microsoftonline.com"  (sign-in, token)
//   graph_host             "https://graph.microsoft.com"        (OneDrive, account)
//   dropbox_redirect_port  "7432"                               (Dropbox's fixed port)
//   google_drive_web_host  "https://drive.google.com"           (Drive pages in the browser)
//   google_picker_key      ""                                   (the Drive picker's API key)
//   google_picker_script   "https://apis.google.com/js/api.js"  (Google's script loader)
// A host's trailing "/" are dropped. An unknown name gives "".
std::string account_setting(std::string_view name);

// A client setting that must not be empty: its value, or the error
// "Keine Anmeldedaten für {provider} eingerichtet: Einstellung {name} fehlt (Umgebungsvariable
// TARVO_{NAME} oder tarvo-settings.json im App-Datenordner)."
Result<std::string> required_client_setting(std::string_view name, std::string_view provider);

}  // namespace tarvo::accounts
