// An open file descriptor, owned: a pipe's end towards a child, a folder held open while
// names below it are opened from it. Closed when destroyed. Moves only.
#pragma once

namespace tarvo::platform {

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept;
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor();
  int descriptor() const { return fd_; }
  int fd() const { return fd_; }  // -1 once closed
  bool is_open() const { return fd_ >= 0; }
  void close();

 private:
  int fd_ = -1;
};

}  // namespace tarvo::platform
