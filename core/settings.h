// Settings for what Tarvo talks to outside itself (the update endpoint, its key, …): each
// has a name and a default. A value is taken from the environment variable of that name
// first (tests and packagers), then from the member of that name in the app-data
// folder's "tarvo-settings.json" (an object of texts), then the default. An empty value
// counts as none.
#pragma once

#include <string>
#include <string_view>

namespace tarvo::core {

inline constexpr const char* kSettingsFileName = "tarvo-settings.json";

// The setting's value as described above; never fails (an unreadable or malformed
// settings file counts as none).
std::string setting_text(const char* name, std::string_view fallback);

}  // namespace tarvo::core
