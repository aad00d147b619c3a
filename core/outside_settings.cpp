#include "core/outside_settings.h"

#include "core/app_paths.h"
#include "core/json.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/utf8.h"

namespace tarvo::core {

std::optional<std::string> outside_setting(const OutsideSetting& setting) {
  if (auto value = platform::env_text(setting.env); value && !value->empty()) return value;
  if (auto path = app_data_file("tarvo-settings.json")) {
    if (auto text = platform::read_file(*path); text && platform::is_valid_utf8(*text)) {
      if (auto parsed = parse_json(*text); parsed && parsed->is_object()) {
        std::string value = json_text_or(*parsed, setting.name);
        if (!value.empty()) return value;
      }
    }
  }
  if (setting.fallback != nullptr && *setting.fallback != '\0') return std::string(setting.fallback);
  return std::nullopt;
}

}  // namespace tarvo::core
