/*
 * Turns published tool names into handler names, passing others through unchanged.
 */
#include "core/tool_names.h"

namespace tarvo::core {

std::string strip_tool_prefix(std::string_view name) {
  constexpr std::string_view kPrefix = "tarvo_";
  // Must come before the prefix test, which would cut this name to "hilfe".
  if (name == "tarvo_hilfe") return std::string(name);
  if (name.size() > kPrefix.size() && name.starts_with(kPrefix)) return std::string(name.substr(kPrefix.size()));
  return std::string(name);
}

}  // namespace tarvo::core
