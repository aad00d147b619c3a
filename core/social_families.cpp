#include "core/social_families.h"

#include <utility>

namespace tarvo::core {
namespace {

// Platform word → bridge family.
constexpr std::pair<std::string_view, std::string_view> kFamilies[] = {
    {"instagram", "meta"},    {"facebook", "meta"},  {"threads", "meta"},   {"tiktok", "tiktok"},
    {"linkedin", "linkedin"}, {"reddit", "reddit"},  {"bluesky", "bluesky"}, {"telegram", "telegram"}};

}  // namespace

std::optional<std::string_view> social_provider_family(std::string_view provider) {
  for (const auto& [word, family] : kFamilies) {
    if (word == provider) return family;
  }
  return std::nullopt;
}

bool is_social_bridge_family(std::string_view family) {
  for (const auto& [word, known] : kFamilies) {
    if (known == family) return true;
  }
  return false;
}

bool is_social_bridge_name(std::string_view app) {
  return app.starts_with(kSocialBridgePrefix) && is_social_bridge_family(app.substr(kSocialBridgePrefix.size()));
}

}  // namespace tarvo::core
