#include "connect/client_files.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "core/path_text.h"
#include "platform/environment.h"
#include "platform/opened_reads.h"
#include "platform/opened_writes.h"
#include "platform/real_path.h"

namespace tarvo::connect {
namespace {

// The absolute form of `path` from its text alone: "." and empty components dropped,
// ".." taking back one component; a relative path counts from the working folder.
Result<std::string> lexical_absolute(const std::string& path) {
  std::string base;
  if (path.empty() || path[0] != '/') {
    auto here = platform::real_location(".");
    if (!here) return here.failure();
    base = *here;
  }
  std::vector<std::string> parts;
  for (const std::string& text : {base, path}) {
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find('/', start);
      if (end == std::string::npos) end = text.size();
      std::string part = text.substr(start, end - start);
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(std::move(part));
      }
      start = end + 1;
    }
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out.empty() ? std::string("/") : out;
}

bool lies_inside(const std::string& real, const std::string& folder) {
  if (folder == "/") return true;
  return real == folder || (real.size() > folder.size() && real.compare(0, folder.size(), folder) == 0 &&
                            real[folder.size()] == '/');
}

// A place reached through a link is taken only inside the real home folder.
Result<void> judge_place(const std::string& path, const std::string& written, const std::string& real) {
  if (real == written) return {};
  auto home = home_dir();
  if (home) {
    auto real_home = platform::real_location(*home);
    if (real_home && lies_inside(real, *real_home)) return {};
  }
  return Error(fmt::format(
      "Die Datei {} fuehrt ueber einen Verweis nach {}, ausserhalb deines Benutzerordners. Tarvo schreibt dort nicht.",
      path, real));
}

// `rest` is empty or begins with "/" after one of the home forms.
bool is_form(const std::string& path, std::string_view form, std::string& rest) {
  if (path.compare(0, form.size(), form) != 0) return false;
  if (path.size() > form.size() && path[form.size()] != '/') return false;
  rest = path.substr(form.size());
  return true;
}

Error too_large(const std::string& path, uint64_t size) {
  return Error(fmt::format(
      "Die Datei {} ist mit {} Bytes zu gross fuer eine Konfigurationsdatei (hoechstens 16 MiB); Tarvo liest und "
      "aendert sie nicht.",
      path, size));
}

// The text of an opened regular file of at most kMaxClientFileBytes: its size when opened
// decides, and the read never goes past the cap, whatever is appended meanwhile.
Result<std::string> capped_text(const std::string& path, const platform::OpenedFile& opened) {
  if (opened.size() > kMaxClientFileBytes) return too_large(path, opened.size());
  constexpr size_t kBlock = 1024 * 1024;
  std::string text;
  text.reserve(static_cast<size_t>(opened.size()));
  for (;;) {
    const size_t wanted = std::min<uint64_t>(kBlock, kMaxClientFileBytes + 1 - text.size());
    auto part = platform::read_opened_range(opened, text.size(), wanted);
    if (!part) return part.failure();
    if (part->empty()) return text;
    text += *part;
    if (text.size() > kMaxClientFileBytes) {
      auto now = platform::opened_metadata(opened);
      return too_large(path, now ? std::max<uint64_t>(now->size, text.size()) : text.size());
    }
  }
}

}  // namespace

Result<std::string> read_client_file(const std::string& path) {
  auto opened = platform::open_file(path, platform::OpenFor::kReading);
  if (!opened) return opened.failure();
  if (opened->kind() != platform::OpenedKind::kFile) return Error("Not a regular file");
  return capped_text(path, *opened);
}

std::string parent_folder(const std::string& path) {
  // Closing "/"s are kept: a client's path names a file, and one written "a/" names a.
  const std::string_view before = core::text_before_last_slash(path);
  return before.empty() && path.starts_with('/') ? "/" : std::string(before);
}

Result<std::string> home_dir() {
  auto home = platform::env_text("HOME");
  if (!home || home->empty() || (*home)[0] != '/') return Error("HOME nicht gesetzt");
  return *home;
}

Result<std::string> config_home_dir() {
  auto home = home_dir();
  if (!home) return home;
  auto xdg = platform::env_text("XDG_CONFIG_HOME");
  if (xdg && !xdg->empty() && (*xdg)[0] == '/') return *xdg;
  return *home + "/.config";
}

Result<std::string> expand_home_forms(const std::string& path) {
  std::string rest;
  for (std::string_view form : {"~", "$HOME", "${HOME}"}) {
    if (!is_form(path, form, rest)) continue;
    auto home = home_dir();
    if (!home) return home;
    return *home + rest;
  }
  for (std::string_view form : {"$XDG_CONFIG_HOME", "${XDG_CONFIG_HOME}"}) {
    if (!is_form(path, form, rest)) continue;
    auto config = config_home_dir();
    if (!config) return config;
    return *config + rest;
  }
  return path;
}

Result<ClientFile> ClientFile::open(const std::string& path) {
  auto written = lexical_absolute(path);
  if (!written) return written.failure();
  ClientFile out;
  auto opened = platform::open_file(path, platform::OpenFor::kReading);
  if (opened) {
    if (auto judged = judge_place(path, *written, opened->real_path()); !judged) return judged.failure();
    if (opened->kind() != platform::OpenedKind::kFile) return Error("Not a regular file");
    auto text = capped_text(path, *opened);
    if (!text) return text.failure();
    out.text_ = std::move(*text);
    out.real_path_ = opened->real_path();
    out.name_ = std::string(core::last_name(out.real_path_));
    out.backup_path_ = out.real_path_ == *written ? path + std::string(kBackupSuffix)
                                                  : out.real_path_ + std::string(kBackupSuffix);
    out.file_.emplace(std::move(*opened));
    return out;
  }
  if (opened.error_kind() != ErrorKind::kNotFound) return opened.failure();

  // Nothing has the name: the folder that will hold the new file is judged instead.
  const std::string folder_written = parent_folder(*written);
  auto folder = platform::open_file(folder_written, platform::OpenFor::kReading);
  if (!folder) return folder.failure();
  if (auto judged = judge_place(path, folder_written, folder->real_path()); !judged) return judged.failure();
  if (folder->kind() != platform::OpenedKind::kDirectory) return Error("Not a directory");
  out.name_ = std::string(core::last_name(*written));
  out.real_path_ = core::join_below(folder->real_path(), out.name_);
  out.backup_path_ = path + std::string(kBackupSuffix);
  out.folder_.emplace(std::move(*folder));
  return out;
}

Result<void> ClientFile::backup() const {
  if (!file_) return {};
  // The backup lies beside the real file, in the folder that really holds it now.
  const std::string folder_path = parent_folder(real_path_);
  auto folder = platform::open_file(folder_path, platform::OpenFor::kReading);
  if (!folder) return folder.failure();
  if (folder->real_path() != folder_path) return Error(std::string(platform::kMovedWhileWriting));
  auto made = platform::create_file_atomically_in(*folder, name_ + std::string(kBackupSuffix), text_,
                                                  /*owner_only=*/true);
  // An existing backup (or whatever else has its name) is never touched.
  if (!made && made.error_kind() == ErrorKind::kExists) return {};
  return made;
}

Result<void> ClientFile::replace(std::string_view bytes) const {
  if (file_) return platform::replace_opened_file_atomically(*file_, bytes);
  return platform::create_file_atomically_in(*folder_, name_, bytes);
}

}  // namespace tarvo::connect
