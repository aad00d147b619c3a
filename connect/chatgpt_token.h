// The access token of the remote MCP server and the fixed local address built from it.
// chatgpt-token.txt holds exactly 32 hexadecimal digits, no line end; it is created
// readable by its owner only (mode 0600), because whoever holds the token can drive
// every tool. A file whose trimmed content is not 32 hexadecimal digits counts as
// missing and is replaced. The token is never written to a log.
#pragma once

#include <string>

#include "platform/result.h"

namespace tarvo::connect {

// <app-data folder>/chatgpt-token.txt. Errors: those of core::app_data_dir (no per-user
// data folder, or one the start refused); no other folder stands in for it.
Result<std::string> chatgpt_token_path();

// A fresh token: the first 16 hexadecimal digits of each of two random version-4 UUIDs
// (hyphens removed), 32 lower-case digits in all.
std::string new_chatgpt_token();

// The stored token (trimmed, its case kept), or a new one that is then stored (the
// folder created when missing). Never fails: when the file cannot be written, or there
// is no app-data folder to write it to, the new token serves this call only, and the next
// call makes another.
std::string read_or_create_chatgpt_token();

// "http://localhost:9801/mcp/{token}" with read_or_create_chatgpt_token().
std::string chatgpt_stable_url();

// Deletes the token file (a failure, or no app-data folder, is ignored) and answers
// chatgpt_stable_url() with the new token. A running server keeps the old token until it
// is started again.
std::string reset_chatgpt_token();

}  // namespace tarvo::connect
