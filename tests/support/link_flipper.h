// A link that a second thread swaps between two targets as fast as the system allows,
// for the race tests: a reader must never come back with what the outside target holds.
// Each swap renames a fresh link over the name, so the name always exists.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

namespace tarvo::testing {

class LinkFlipper {
 public:
  // Starts flipping `link` between `outside` and `inside`, beginning with `outside`.
  LinkFlipper(std::string link, std::string inside, std::string outside)
      : link_(std::move(link)), inside_(std::move(inside)), outside_(std::move(outside)) {
    thread_ = std::thread([this] {
      const std::string scratch = link_ + ".next";
      for (bool out = true; !done_.load(); out = !out) {
        std::error_code ec;
        std::filesystem::remove(scratch, ec);
        std::filesystem::create_symlink(out ? outside_ : inside_, scratch, ec);
        std::filesystem::rename(scratch, link_, ec);
        flips_.fetch_add(1);
      }
    });
  }
  LinkFlipper(const LinkFlipper&) = delete;
  LinkFlipper& operator=(const LinkFlipper&) = delete;
  ~LinkFlipper() { stop(); }

  // Stops the thread; returns how often the link was swapped.
  // Under load the thread may not have run yet when a short loop of calls ends; it is
  // given the chance to flip at least twice, so a test never passes without a single swap.
  int stop() {
    while (!done_.load() && flips_.load() < 2) std::this_thread::yield();
    done_ = true;
    if (thread_.joinable()) thread_.join();
    return flips_.load();
  }

 private:
  std::string link_, inside_, outside_;
  std::atomic<bool> done_{false};
  std::atomic<int> flips_{0};
  std::thread thread_;
};

}  // namespace tarvo::testing
