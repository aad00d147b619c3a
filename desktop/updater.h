// Updates of the desktop app from signed releases. The release manifest (JSON: version,
// notes, pub_date, and platforms keyed by target, each with url and signature; url and
// signature may also stand at the top level) is read at the update endpoint; this build's
// target is "linux-x86_64". A download is kept in memory and checked against its minisign
// signature (desktop/minisign.h) before it is written anywhere. Installing replaces the
// running executable when its file can be written (scratch file beside it, same mode,
// flushed, renamed), stops this process's app processes, starts the new executable with
// the same arguments and ends this process. When the executable cannot be replaced the
// verified file is saved in the user's download folder as "tarvo-<version>" (mode 0755)
// and shown in its folder. No state is kept between calls: each one reads the settings
// and asks the endpoint again.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/outside_settings.h"
#include "core/product_info.h"
#include "platform/result.h"

namespace tarvo::desktop {

inline constexpr const char* kUpdateTarget = "linux-x86_64";

// Settings (core/outside_settings.h): the endpoint and the public key; defaults in
// core/product_info.h.
inline constexpr core::OutsideSetting kUpdateEndpointSetting{"update_endpoint", "TARVO_UPDATE_ENDPOINT",
                                                             core::kUpdateEndpoint};
inline constexpr core::OutsideSetting kUpdatePublicKeySetting{"update_public_key", "TARVO_UPDATE_PUBLIC_KEY",
                                                              core::kUpdatePublicKey};
// Test-only environment switch: "1" also admits http addresses of 127.0.0.1 for the
// manifest and the download. Without it both must be https.
inline constexpr const char* kUpdateLoopbackSwitch = "TARVO_UPDATE_TEST_LOOPBACK";

struct UpdaterConfig {
  std::string endpoint;
  std::string public_key;           // Base64 of a minisign public-key file
  bool admit_loopback_http = false;
  std::string running_version;      // the version the manifest's is compared with
};

// The configuration from the settings and the running version.
UpdaterConfig updater_config();

// An update the manifest announces for this target.
struct AvailableUpdate {
  std::string version;
  std::string notes;  // "" when the manifest has none
  std::string url;
  std::string signature;
};

// Compares two versions of the form MAJOR.MINOR.PATCH[-pre][+build] (a leading "v" is
// allowed) by semantic-versioning precedence: <0, 0 or >0. Nothing when either cannot be read.
std::optional<int> compare_versions(const std::string& a, const std::string& b);

// Reads the manifest: nothing when its version is not newer than the running one. Errors
// (the updater's texts): "Update-Adresse muss https sein: {url}" (also for an http one
// without the test switch), "Update-Server nicht erreichbar: {}" with the HTTP client's
// text, "Update-Manifest nicht abrufbar:
// Status {status}", "Update-Manifest ist kein gültiges JSON", "Update-Manifest ohne
// gültige Version", "Kein Update für linux-x86_64 im Update-Manifest" (newer, but no
// address and signature for this target).
Result<std::optional<AvailableUpdate>> check_update(const UpdaterConfig& config);

// The answer of check_for_update: {"available": false} or {"available": true, "notes",
// "version"}.
core::Json update_check_answer(const std::optional<AvailableUpdate>& update);

// Fetches the update's bytes (Accept: application/octet-stream) and checks their
// signature. Errors: the address rule above, "Download request failed with status: {}"
// with the status and its reason phrase ("404 Not Found"), "Download fehlgeschlagen: {}"
// with the HTTP client's text, "Signaturpruefung fehlgeschlagen: {}" with the signature's
// text (minisign.h). The pages tell these apart by their beginnings.
Result<std::string> download_update(const UpdaterConfig& config, const AvailableUpdate& update);

// What installing works on; install_update fills it for the running process, tests give
// their own.
struct InstallTarget {
  std::string exe;                      // the executable to replace
  std::vector<std::string> arguments;   // argv of the restart, argv[0] included
  std::optional<std::string> downloads; // the download folder for the fallback
  // Starts `exe` with `arguments` and ends this process; answers only when the start
  // failed (its error text).
  std::function<Result<void>(const std::string& exe, const std::vector<std::string>& arguments)> restart;
  // Shows a saved file in its folder; failures are ignored.
  std::function<void(const std::string& path)> show_in_folder;
};

// The reason phrase of an HTTP status ("Not Found"), "" for one not in the table.
std::string http_reason_phrase(long status);

// Checks again, downloads and verifies, then installs `bytes` as described at the top.
// Answers null when the restart was handed over (in the running app it never returns
// then), {"saved": path} when the file went to the download folder. Errors: "Kein Update
// verfügbar", the texts of check_update and download_update, "Neustart fehlgeschlagen:
// {}", "Update konnte nicht gespeichert werden: {}" (neither replaced nor saved).
Result<core::Json> install_update_to(const UpdaterConfig& config, const InstallTarget& target);

// The two page commands.
Result<core::Json> check_for_update();
Result<core::Json> install_update();

}  // namespace tarvo::desktop
