#include "connect/chatgpt_token.h"

#include <fmt/format.h>

#include <algorithm>

#include "connect/chatgpt_local.h"
#include "core/app_paths.h"
#include "core/path_text.h"
#include "core/unicode.h"
#include "platform/files.h"
#include "platform/random.h"
#include "platform/utf8.h"

namespace tarvo::connect {
namespace {

bool is_token_text(std::string_view text) {
  return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

std::string sixteen_digits_of_uuid() {
  std::string uuid = platform::random_uuid_v4();
  uuid.erase(std::remove(uuid.begin(), uuid.end(), '-'), uuid.end());
  return uuid.substr(0, 16);
}

}  // namespace

Result<std::string> chatgpt_token_path() { return core::app_data_file("chatgpt-token.txt"); }

std::string new_chatgpt_token() { return sixteen_digits_of_uuid() + sixteen_digits_of_uuid(); }

std::string read_or_create_chatgpt_token() {
  auto path = chatgpt_token_path();
  if (!path) return new_chatgpt_token();
  if (auto text = platform::read_file(*path); text && platform::is_valid_utf8(*text)) {
    std::string_view trimmed = core::trim_white_space(*text);
    if (is_token_text(trimmed)) return std::string(trimmed);
  }
  std::string token = new_chatgpt_token();
  (void)platform::create_directories(std::string(core::text_before_last_slash(*path)));
  (void)platform::replace_private_file(*path, token);
  return token;
}

std::string chatgpt_stable_url() {
  return fmt::format("http://localhost:{}/mcp/{}", kChatgptLocalPort, read_or_create_chatgpt_token());
}

std::string reset_chatgpt_token() {
  if (auto path = chatgpt_token_path()) (void)platform::remove_file(*path);
  return chatgpt_stable_url();
}

}  // namespace tarvo::connect
