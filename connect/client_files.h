// The configuration files of AI clients and of the other MCP programs the user names:
// files that belong to another program, so every change is made the careful way. A file
// is opened once and judged on what was really opened; its text is read from that
// descriptor; a new content replaces it through a flushed scratch file renamed over it in
// the folder where it really lies, keeping its mode, so the client never sees it half
// written. Before the first change its text is copied once to "<name>.tarvo-backup"
// beside it (owner-only, never overwritten). A path that leads through a link is followed
// only when its real place lies inside the user's home folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "platform/safe_open.h"

namespace tarvo::connect {

inline constexpr std::string_view kBackupSuffix = ".tarvo-backup";

// The largest client file that is read (16 MiB). The desktop app reads these files on the
// window's thread; real ones are a few kilobytes.
inline constexpr uint64_t kMaxClientFileBytes = 16 * 1024 * 1024;

// The text of the client file at `path` for reading only (detection): opened following
// links wherever they lead, judged on what was opened. Errors: "Not a regular file" for a
// folder, FIFO or device; the size refusal of ClientFile::open; the system's text.
Result<std::string> read_client_file(const std::string& path);

// $HOME. Error "HOME nicht gesetzt" when it is unset, empty or not an absolute path, so
// that no client path is ever built on an empty prefix below "/".
Result<std::string> home_dir();

// The per-user configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else
// home_dir() + "/.config". Error: that of home_dir().
Result<std::string> config_home_dir();

// `path` with a leading "~", "$HOME" or "${HOME}" (alone or before "/") replaced by
// home_dir(), and a leading "$XDG_CONFIG_HOME" or "${XDG_CONFIG_HOME}" by
// config_home_dir(); any other text comes back unchanged. Error: that of home_dir().
Result<std::string> expand_home_forms(const std::string& path);

// The folder part of `path` (before its last "/"; "/" for a file in the root), or "" when
// the path has none.
std::string parent_folder(const std::string& path);

// One client file as it was found when opened.
class ClientFile {
 public:
  // Opens `path`, following links, or, when nothing has that name, the folder that would
  // hold it (which must exist). When the place reached differs from the path as written
  // (a link on the way), it must lie inside the real home folder; otherwise the error
  // "Die Datei {} fuehrt ueber einen Verweis nach {}, ausserhalb deines Benutzerordners.
  // Tarvo schreibt dort nicht." (path, real place); a file above kMaxClientFileBytes:
  // "Die Datei {} ist mit {} Bytes zu gross fuer eine Konfigurationsdatei (hoechstens
  // 16 MiB); Tarvo liest und aendert sie nicht." (path, size). Other errors: the system's
  // text ("Not a regular file" for a folder or device, "Permission denied", ...).
  static Result<ClientFile> open(const std::string& path);

  bool exists() const { return file_.has_value(); }
  // The text read when it was opened ("" when it does not exist).
  const std::string& text() const { return text_; }
  // Where the file really lies (or would lie).
  const std::string& real_path() const { return real_path_; }
  // The backup's path: `path` + ".tarvo-backup" as given to open(), or the real place's
  // when the path led through a link (the backup lies beside the real file).
  const std::string& backup_path() const { return backup_path_; }

  // Copies the text read to the backup unless something has the backup's name already
  // (a link there is never followed). Nothing happens for a file that did not exist.
  // Error: the system's text.
  Result<void> backup() const;

  // Replaces the file's content (or creates it, mode 0644 less the umask) with `bytes`.
  // A file moved or replaced since it was opened is not written over:
  // platform::kMovedWhileWriting; one created meanwhile: platform::name_taken_error.
  // Error: the system's text; the old content then stays whole.
  Result<void> replace(std::string_view bytes) const;

 private:
  ClientFile() = default;
  std::optional<platform::OpenedFile> file_;
  std::optional<platform::OpenedFile> folder_;  // held when the file does not exist
  std::string name_;
  std::string text_;
  std::string real_path_;
  std::string backup_path_;
};

}  // namespace tarvo::connect
