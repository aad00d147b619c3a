// The start-up sealing pass of the desktop app: seals cloud and social tokens and the
// secrets of app entries (secret-looking env values and secret arguments, app_secrets.h)
// that still stand in plain text in tarvo-state.json. Writes the whole file through a
// scratch file and a rename, and only when something changed, holding the state file's
// writers' lock (state_file.h) from its read to the rename.
#pragma once

namespace tarvo::core {

// Never fails visibly: a missing, unreadable or malformed state file is left alone, and
// so is one whose lock cannot be had ("[TARVO] Zugangsdaten nicht verschluesselt: {}\n"
// on stderr; the next start tries again). On
// success writes "[TARVO] {n} Zugangsdaten nachtraeglich verschluesselt (DPAPI).\n" to
// stderr; returns the number of values sealed (0 when nothing was written).
int migrate_state_credentials();

}  // namespace tarvo::core
