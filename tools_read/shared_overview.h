// The two overview tools: list_projects (the projects whose AI switch is on, with their
// folders) and list_root_folders (every shared item with its AI switch and how many
// visible files of which level it offers). Both read the call record's state snapshot;
// list_root_folders walks the active items through core::collect_visible_files.
#pragma once

#include "mcp/call_record.h"
#include "mcp/tool_result.h"

namespace tarvo::tools_read {

// No arguments. error -32002 with the snapshot's text; "Keine sichtbaren Projekte in
// der ZUB vorhanden." when no project's kiActive is true; else "Tarvo-Projekte ({n}):\n"
// and for each visible project "Projekt: {name} (ID: {id})", one line
// "  📁 {display} [KI: {aktiv|inaktiv|unbekannt}] – {folder}" per folder (display: the
// name of the first shared item whose normal form equals the folder's, else the folder
// itself; "unbekannt" without such an item) or "  (keine Ordner zugewiesen)", and an
// empty line; all joined with "\n".
mcp::ToolOutcome handle_list_projects(const mcp::CallRecord& call);

// No arguments. error -32002 with the snapshot's text; "Keine Tarvo-Ordner
// konfiguriert." without shared items; else "Tarvo-Ordner ({n}):\n" and two lines per
// item in state order: "{✅|❌} {name} [KI: {aktiv|inaktiv}]{suffix}" and "  Pfad: {path}".
// suffix: " – KI-Schalter aus" when switched off; " – keine Dateien freigegeben" when
// nothing was counted; else " ({n} Dateien: {parts}){warning}" with "{count} {word}"
// parts in the byte order of the level texts (gruen, orange, rot, teal, gelb) and the
// warning "  ⚠ alles gesperrt" when only red files were counted. Each visible file
// counts once, for the innermost item whose normal form it lies at or below by whole
// names (the earlier item on a tie), although nested items list it once per item.
mcp::ToolOutcome handle_list_root_folders(const mcp::CallRecord& call);

}  // namespace tarvo::tools_read
