#include "core/settings.h"

#include "core/app_paths.h"
#include "core/json.h"
#include "platform/environment.h"
#include "platform/safe_open.h"

namespace tarvo::core {

std::string setting_text(const char* name, std::string_view fallback) {
  if (auto value = platform::env_text(name); value && !value->empty()) return *value;
  if (auto path = app_data_file(kSettingsFileName)) {
    if (auto opened = platform::open_file(*path, platform::OpenFor::kReading)) {
      if (auto text = platform::read_opened_file(*opened)) {
        Json settings = Json::parse(*text, nullptr, false);
        if (settings.is_object()) {
          auto member = settings.find(name);
          if (member != settings.end() && member->is_string() && !member->get<std::string>().empty()) {
            return member->get<std::string>();
          }
        }
      }
    }
  }
  return std::string(fallback);
}

}  // namespace tarvo::core
