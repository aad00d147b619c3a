// The bridge families of the social platforms: the one list that says which platform
// word belongs to which bridge ("social-connectors/<family>/server.js", registered as
// the app "social_<family>", apps/social_bridges.h), and so which app names are bridges.
// A bridge is switched on by its account and keeps its tools without switches
// (policy_checks.h); any other app, whatever its name, publishes nothing until the pages
// stored its switches.
#pragma once

#include <optional>
#include <string_view>

namespace tarvo::core {

inline constexpr std::string_view kSocialBridgePrefix = "social_";

// The bridge family of a platform word (exact): "instagram", "facebook", "threads" →
// "meta"; "tiktok", "linkedin", "reddit", "bluesky", "telegram" → themselves; else none.
std::optional<std::string_view> social_provider_family(std::string_view provider);

// Whether `family` is one of the families above ("meta", "tiktok", …), exactly.
bool is_social_bridge_family(std::string_view family);

// Whether `app` is a bridge's registry name: exactly "social_" followed by a family
// ("social_meta"; not "social_helper", not "social_").
bool is_social_bridge_name(std::string_view app);

}  // namespace tarvo::core
