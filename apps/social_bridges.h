// Social bridges: the AI reaches a connected social media account through a small MCP
// server for Node.js, "server.js", one per bridge family, in the folder
// "social-connectors/<family>/" beside the executable. A stdio MCP server starts one
// bridge per family that has a switched-on account with a token, as an app named
// "social_<family>" (apps/app_processes.h) started as `node <script>` with TARVO_PROVIDER
// and TARVO_ACCOUNT set; no token is handed over. An app entry that already serves the
// family (the user added that platform as an app) takes precedence. The bridge folder is
// only the one beside the executable: no other place is searched, so no script from
// elsewhere is ever run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <span>

#include "core/command_rows.h"
#include "core/social_families.h"
#include "core/state_records.h"
#include "platform/result.h"

namespace tarvo::apps {

// The bridge family of a platform word (core/social_families.h holds the one list).
using core::social_provider_family;

// True when an entry (switched on or off) serves the family: its env's TARVO_PROVIDER
// belongs to the family, or one of its arguments, "\" turned to "/" and lower-cased,
// contains "/social-connectors/<family>/".
bool app_serves_social_family(const std::vector<core::AppEntry>& entries, std::string_view family);

// The folder "social-connectors" beside the running executable. Error: the system's
// text when the executable's path cannot be had.
Result<std::string> social_connectors_folder();

// The page command social_connectors_dir as a row (core/command_rows.h): the folder's
// path, or "Ressourcen-Verzeichnis nicht gefunden: {}".
std::span<const core::CommandRow> social_bridge_page_commands();

// Starts the bridges the snapshot asks for, logging "[TARVO SOCIAL] Pruefe {n}
// Connector(en) in State". Per family only the first account counts whose provider is a
// non-empty text of a family, whose access_token is a non-empty text and which is not
// switched off ("enabled" false). A family served by an app entry is logged and passed
// over; a family whose bridge is registered is passed over; a missing script is logged
// "[TARVO SOCIAL] server.js fehlt: {path}". Each bridge started is logged "[TARVO SOCIAL]
// Bruecke fuer provider {family} wird gestartet". True when at least one was started.
bool start_social_bridges(const core::StateSnapshot& snapshot);

// Stops every registered bridge whose family an app entry of the snapshot now serves
// ("[TARVO SOCIAL] Bruecke '{name}' beendet - der App-Eintrag ist zustaendig") or that no
// switched-on account with a token asks for any more (removed or switched off: "[TARVO
// SOCIAL] Bruecke '{name}' beendet - kein freigegebenes Konto"). For the app watcher
// after a change of the state file. True when at least one was stopped.
bool stop_superseded_bridges(const core::StateSnapshot& snapshot);

}  // namespace tarvo::apps
