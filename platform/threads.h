// Threads whose stack size matters. std::thread cannot choose a stack size, so the one
// task that needs a large stack (building the desktop app's context) runs through here.
#pragma once

#include <cstddef>
#include <functional>

#include "platform/result.h"

namespace tarvo::platform {

// Runs `body` on a new thread with a stack of `stack_bytes` and waits until it returns.
// Error "Thread konnte nicht gestartet werden: <system's reason>" when the thread cannot
// be created (then `body` has not run). `body` must not throw.
Result<void> run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& body);

}  // namespace tarvo::platform
