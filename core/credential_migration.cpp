/*
 * Seals plain-text credentials inside the parsed state tree, counts them, and replaces the file
 * only when the count is above zero. Connectors are handled here member by member, while app
 * entries are left to seal_app_entry_secrets, which reports its own count.
 */
#include "core/credential_migration.h"

#include <fmt/format.h>


#include "core/app_paths.h"
#include "core/app_secrets.h"
#include "core/json.h"
#include "core/sealing.h"
#include "core/state_file.h"
#include "platform/files.h"
#include "platform/log_line.h"

namespace tarvo::core {

int migrate_state_credentials() {
  auto path = state_file_path();
  if (!path || !platform::path_exists(*path)) return 0;
  // A file that another process holds is sealed at the next start instead.
  const auto held = hold_state_writes(*path);
  if (!held) {
    platform::write_log_line(fmt::format("[TARVO] Zugangsdaten nicht verschluesselt: {}\n", held.error()));
    return 0;
  }
  auto text = platform::read_file(*path);
  if (!text) return 0;
  auto parsed = parse_json(*text);
  if (!parsed || !parsed->is_object()) return 0;
  Json& state = *parsed;

  int count = 0;
  for (const char* key : {"social_connectors", "cloud_connectors"}) {
    Json* connectors = json_array(state, key);
    if (connectors == nullptr) continue;
    for (Json& connector : *connectors) {
      // The same three names are tried on both kinds of connector; a member that is absent is
      // skipped.
      for (const char* member : {"access_token", "refresh_token", "page_token"}) {
        Json* token = json_member(connector, member);
        if (token != nullptr && seal_json_value_in_place(*token)) ++count;
      }
    }
  }
  if (Json* apps = json_array(state, "apps")) {
    for (Json& app : *apps) count += seal_app_entry_secrets(app);
  }
  if (count == 0) return 0;

  std::string scratch = *path;
  // Swaps the last four characters, so the path must end in "json": tarvo-state.json becomes
  // tarvo-state.json.migr in the same folder.
  scratch.replace(scratch.size() - 4, 4, "json.migr");
  // Flushed before the rename, so that the new content is on disk before it takes the old file's
  // name.
  if (!platform::write_file(scratch, to_pretty_json(state), /*flush_to_disk=*/true)) return 0;
  if (!platform::rename_file(scratch, *path)) {
    (void)platform::remove_file(scratch);
    return 0;
  }
  platform::write_log_line(fmt::format("[TARVO] {} Zugangsdaten nachtraeglich verschluesselt (DPAPI).\n", count));
  return count;
}

}  // namespace tarvo::core
