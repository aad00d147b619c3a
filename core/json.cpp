// Interim implementation over nlohmann's own reader and writer; replaced by the strict
// reader and the exact writer.
#include "core/json.h"

namespace tarvo::core {

Result<Json> parse_json(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) return Error("expected value at line 1 column 1");
  try {
    return Json::parse(text);
  } catch (const std::exception& e) {
    return Error(e.what());
  }
}

std::string to_compact_json(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string to_pretty_json(const Json& value) {
  return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tarvo::core
