// A link that a second thread swaps between two targets as fast as the system allows,
// for the race tests: a reader must never come back with what the outside target holds.
// Each swap renames a fresh link over the name, so the name always exists.
//
// Who wins a given round of such a race is up to the scheduler, so a race test asserts
// only what must hold in every round. That the call under test works at all is shown
// after stop(), with the link standing still and leading inside; that the race was run
// is made sure by await_swap() in the loop, not hoped for.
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
      for (bool out = true; !done_.load(); out = !out) {
        point_at(out ? outside_ : inside_);
        flips_.fetch_add(1);
      }
    });
  }
  LinkFlipper(const LinkFlipper&) = delete;
  LinkFlipper& operator=(const LinkFlipper&) = delete;
  ~LinkFlipper() { stop(); }

  // Returns once the link has been swapped since the last return (or since the start), so
  // every call of a race loop that begins with it meets a link that moved, however busy
  // the machine. A swap takes far less than a call, so on a quiet machine it returns at once.
  void await_swap() {
    while (!done_.load() && flips_.load() == seen_) std::this_thread::yield();
    seen_ = flips_.load();
  }

  // Stops the thread, leaves the link leading inside, and returns how often it was swapped
  // (at least twice: under load the thread may not have run yet when a short loop ends).
  int stop() {
    while (!done_.load() && flips_.load() < 2) std::this_thread::yield();
    done_ = true;
    if (thread_.joinable()) {
      thread_.join();
      point_at(inside_);
    }
    return flips_.load();
  }

 private:
  void point_at(const std::string& target) const {
    const std::string scratch = link_ + ".next";
    std::error_code ec;
    std::filesystem::remove(scratch, ec);
    std::filesystem::create_symlink(target, scratch, ec);
    std::filesystem::rename(scratch, link_, ec);
  }

  std::string link_, inside_, outside_;
  std::atomic<bool> done_{false};
  std::atomic<int> flips_{0};
  int seen_ = 0;
  std::thread thread_;
};

}  // namespace tarvo::testing
