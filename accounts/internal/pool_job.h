// The account commands that run on the shell's pool: a fault inside one reaches the page
// as the command's own "{prefix}Worker-Thread abgebrochen: {}" text.
#pragma once

#include <fmt/format.h>

#include <exception>
#include <string_view>

#include "core/command_args.h"
#include "core/json.h"
#include "platform/result.h"

namespace tarvo::accounts::internal {

// The body's answer (core::command_answer), or the fault's text after `prefix`.
template <class Body>
Result<core::Json> guarded_pool_job(std::string_view prefix, Body body) {
  try {
    return core::command_answer(body());
  } catch (const std::exception& fault) {
    return Error(fmt::format("{}Worker-Thread abgebrochen: {}", prefix, fault.what()));
  } catch (...) {
    return Error(fmt::format("{}Worker-Thread abgebrochen: unbekannter Fehler", prefix));
  }
}

}  // namespace tarvo::accounts::internal
