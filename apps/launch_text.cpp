#include "apps/launch_text.h"

#include <fmt/format.h>

#include "core/app_secrets.h"

namespace tarvo::apps {
namespace {

std::string quoted_text(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  return out + "\"";
}

}  // namespace

std::string redacted_arguments(const std::vector<std::string>& args) {
  const std::vector<core::SecretPart> parts = core::secret_argument_parts(args);
  std::string out = "[";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ", ";
    out += quoted_text(core::masked_argument(args[i], parts[i]));
  }
  return out + "]";
}

}  // namespace tarvo::apps
