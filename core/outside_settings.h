// Settings for what Tarvo reaches outside itself (download hosts, pinned digests, service
// domains): each has a name, an environment variable and, where one is known, a default.
// One reader serves them all, in this order: the environment variable (tests and
// packagers), then the member of the same name in tarvo-settings.json in the app-data
// folder (a JSON object of texts), then the default. An empty text counts as not set at
// every step. The file is read at every call, so a change takes effect without a restart.
#pragma once

#include <optional>
#include <string>

namespace tarvo::core {

struct OutsideSetting {
  const char* name;      // the member in tarvo-settings.json
  const char* env;       // the environment variable
  const char* fallback;  // the default; nullptr when there is none
};

// The setting's value, or nothing when it is set nowhere and has no default. A settings
// file that cannot be read or is not a JSON object counts as missing; a member that is
// not a text counts as not set.
std::optional<std::string> outside_setting(const OutsideSetting& setting);

}  // namespace tarvo::core
