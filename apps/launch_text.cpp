#include "apps/launch_text.h"

#include <fmt/format.h>

#include "core/sealing.h"

namespace tarvo::apps {
namespace {

constexpr const char* kHidden = "********";

std::string quoted(const std::string& text) {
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

bool is_secret_option(const std::string& arg) {
  return arg.starts_with("-") && arg.find('=') == std::string::npos && core::is_secret_env_name(arg);
}

}  // namespace

std::string redacted_arguments(const std::vector<std::string>& args) {
  std::string out = "[";
  bool value_of_secret_option = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const size_t equals = arg.find('=');
    const bool secret = value_of_secret_option ||
                        (equals != std::string::npos && core::is_secret_env_name(std::string_view(arg).substr(0, equals)));
    if (i > 0) out += ", ";
    out += secret ? quoted(kHidden) : quoted(arg);
    value_of_secret_option = !value_of_secret_option && is_secret_option(arg);
  }
  return out + "]";
}

}  // namespace tarvo::apps
