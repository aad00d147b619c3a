/*
 * Passes one descriptor from owner to owner, leaving -1 in the one moved from, so that destruction
 * and repeated close() calls close it once.
 */
#include "platform/descriptor.h"

#include <unistd.h>

#include <utility>

namespace tarvo::platform {

Descriptor::Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Descriptor::~Descriptor() { close(); }

void Descriptor::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace tarvo::platform
