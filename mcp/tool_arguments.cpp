/*
 * Looks up one argument by key and hands back an owned value, or nothing when it is missing or of
 * another kind; missing_argument builds the error for that case.
 */
#include "mcp/tool_arguments.h"

#include <fmt/format.h>

namespace tarvo::mcp {
std::optional<std::string> text_argument(const core::Json& arguments, const char* key) {
  const std::string* text = core::json_text(arguments, key);
  if (text == nullptr) return std::nullopt;
  return *text;
}

std::optional<uint64_t> whole_argument(const core::Json& arguments, const char* key) {
  const core::Json* v = core::json_member(arguments, key);
  if (v == nullptr || !v->is_number_integer()) return std::nullopt;
  // Read before the signed case, since 9223372036854775808 fits uint64_t but not int64_t.
  if (v->is_number_unsigned()) return v->get<uint64_t>();
  int64_t n = v->get<int64_t>();
  if (n < 0) return std::nullopt;
  return static_cast<uint64_t>(n);
}

std::optional<bool> bool_argument(const core::Json& arguments, const char* key) {
  return core::json_bool(arguments, key);
}

JsonRpcError missing_argument(const char* key) {
  return JsonRpcError{core::code_value(RpcCode::kInvalidParams), fmt::format("Parameter '{}' fehlt", key), std::nullopt};
}

}  // namespace tarvo::mcp
