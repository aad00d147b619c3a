#include "mcp/tool_arguments.h"

#include <fmt/format.h>

namespace tarvo::mcp {
namespace {
const core::Json* member(const core::Json& arguments, const char* key) {
  if (!arguments.is_object()) return nullptr;
  auto it = arguments.find(key);
  return it == arguments.end() ? nullptr : &*it;
}
}  // namespace

std::optional<std::string> text_argument(const core::Json& arguments, const char* key) {
  const core::Json* v = member(arguments, key);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

std::optional<uint64_t> whole_argument(const core::Json& arguments, const char* key) {
  const core::Json* v = member(arguments, key);
  if (v == nullptr || !v->is_number_integer()) return std::nullopt;
  if (v->is_number_unsigned()) return v->get<uint64_t>();
  int64_t n = v->get<int64_t>();
  if (n < 0) return std::nullopt;
  return static_cast<uint64_t>(n);
}

std::optional<bool> bool_argument(const core::Json& arguments, const char* key) {
  const core::Json* v = member(arguments, key);
  if (v == nullptr || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

JsonRpcError missing_argument(const char* key) {
  return JsonRpcError{-32602, fmt::format("Parameter '{}' fehlt", key), std::nullopt};
}

}  // namespace tarvo::mcp
