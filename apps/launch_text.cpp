#include "apps/launch_text.h"

#include <fmt/format.h>

#include "core/app_secrets.h"

namespace tarvo::apps {
namespace {

constexpr std::string_view kHidden = core::kMaskedSecret;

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
    out += parts[i] != core::SecretPart::kNone ? quoted_text(kHidden) : quoted_text(args[i]);
  }
  return out + "]";
}

}  // namespace tarvo::apps
