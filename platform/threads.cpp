#include "platform/threads.h"

#include <pthread.h>

#include <cstring>
#include <string>

namespace tarvo::platform {

Result<void> run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& body) {
  pthread_attr_t attr;
  if (int err = pthread_attr_init(&attr); err != 0) {
    return Error("Thread konnte nicht gestartet werden: " + std::string(std::strerror(err)));
  }
  int err = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread{};
  if (err == 0) {
    err = pthread_create(
        &thread, &attr,
        [](void* data) -> void* {
          (*static_cast<const std::function<void()>*>(data))();
          return nullptr;
        },
        const_cast<std::function<void()>*>(&body));
  }
  pthread_attr_destroy(&attr);
  if (err != 0) return Error("Thread konnte nicht gestartet werden: " + std::string(std::strerror(err)));
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace tarvo::platform
