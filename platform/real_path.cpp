// real_location: lstat and readlink component by component, so that a dangling link is
// followed to where a write through it would create its file.
#include "platform/real_path.h"
#include "platform/system_error.h"

#include "platform/internal/path_text.h"
#include "platform/internal/read_link.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <string_view>
#include <vector>

namespace tarvo::platform {
namespace {

static_assert(kMaxOpenablePathBytes + 1 == PATH_MAX);

constexpr int kMaxLinks = 40;

void push_components(std::string_view text, std::deque<std::string>& out, bool at_front) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t slash = text.find('/', start);
    if (slash == std::string_view::npos) slash = text.size();
    if (slash > start) parts.emplace_back(text.substr(start, slash - start));
    start = slash + 1;
  }
  if (at_front) {
    out.insert(out.begin(), parts.begin(), parts.end());
  } else {
    out.insert(out.end(), parts.begin(), parts.end());
  }
}

Result<std::string> working_folder() {
  std::vector<char> buf(4096);
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) return system_error(errno);
    buf.resize(buf.size() * 2);
  }
  return std::string(buf.data());
}

}  // namespace

Result<std::string> real_location(const std::string& path) {
  if (path.empty()) return system_error(ENOENT);
  if (internal::holds_nul(path)) return Error(std::string(internal::kNulInPath));
  std::deque<std::string> pending;
  if (path.front() != '/') {
    auto cwd = working_folder();
    if (!cwd) return cwd.failure();
    push_components(*cwd, pending, false);
  }
  push_components(path, pending, false);

  // `resolved` is always a real path ("" stands for the root); `starts` remembers where each
  // of its components begins, so that ".." can take one back.
  std::string resolved;
  std::vector<size_t> starts;
  int links = 0;
  bool missing = false;
  while (!pending.empty()) {
    std::string part = std::move(pending.front());
    pending.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      if (!starts.empty()) {
        resolved.resize(starts.back());
        starts.pop_back();
      }
      continue;
    }
    const size_t start = resolved.size();
    std::string candidate = resolved + "/" + part;
    if (!missing) {
      struct stat st {};
      if (::lstat(candidate.c_str(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) return system_error(errno);
        missing = true;
      } else if (S_ISLNK(st.st_mode)) {
        if (++links > kMaxLinks) return system_error(ELOOP);
        auto target = internal::read_link(candidate);
        if (!target) return target.failure();
        if (!target->empty() && target->front() == '/') {
          resolved.clear();
          starts.clear();
        }
        push_components(*target, pending, true);
        continue;
      }
    }
    resolved = std::move(candidate);
    starts.push_back(start);
  }
  return resolved.empty() ? std::string("/") : resolved;
}

}  // namespace tarvo::platform
