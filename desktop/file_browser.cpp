/*
 * Lists folders with the level of each entry, tells whether a listing has changed, and tests,
 * opens and creates paths. read_directory reads the records, fills and sorts the entries and adds
 * a token; listing_token forms the same kind of token from the names alone. read_directory_since
 * compares that token with the caller's and builds the full listing only when they differ. Both
 * token paths must filter and hash the names alike, or an unchanged folder would look changed.
 * Levels come from a state snapshot that is read here and not altered.
 */
#include "desktop/file_browser.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

#include "core/level_verdict.h"
#include "core/name_patterns.h"
#include "core/path_text.h"
#include "core/state_snapshot.h"
#include "core/text_forms.h"
#include "core/unicode.h"
#include "platform/disk_changes.h"
#include "platform/files.h"
#include "platform/opener.h"
#include "platform/utf8.h"

namespace tarvo::desktop {
namespace {

// Text after the last "."; "" without a dot or when the only dot leads the name.
std::string file_extension(std::string_view name) {
  size_t dot = name.rfind('.');
  // "Photo.JPG" gives "jpg", "a.tar.gz" gives "gz", and ".bashrc" gives "" because its only dot is
  // at position 0. A name ending in a dot also gives "", since the text after it is empty.
  if (dot == std::string_view::npos || dot == 0) return "";
  return core::to_lower(name.substr(dot + 1));
}

// The token of a set of names: their count and a sum of well-mixed 64-bit hashes of
// their bytes, so the order the file system gives them plays no part.
class NameSetHash {
 public:
  void add(std::string_view name) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a, then a finaliser that spreads it
    // The bytes are taken as unsigned char, so those above 0x7f are not sign-extended before the
    // XOR and the hash does not depend on whether char is signed.
    for (unsigned char byte : name) hash = (hash ^ byte) * 1099511628211ull;
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ull;
    hash ^= hash >> 33;
    // Unsigned addition wraps and ignores order, so "a" then "b" gives the same sum as "b" then
    // "a". The count is kept beside it as a second check on the set.
    sum_ += hash;
    ++count_;
  }
  // The sum is padded to 16 hex digits: three names with the sum 0x1f give "3-000000000000001f".
  std::string token() const { return fmt::format("{}-{:016x}", count_, sum_); }

 private:
  uint64_t sum_ = 0;
  size_t count_ = 0;
};

// The normalised path once it is known to be a folder; the command's errors otherwise.
Result<std::string> listable_folder(std::string_view path_text) {
  std::string path = browser_path(path_text);
  // Existence is tested first so that a missing path gets its own error and not the one for
  // something that is no folder.
  if (!platform::path_exists(path)) return Error(fmt::format("Pfad existiert nicht: {}", path));
  if (!platform::is_directory(path)) return Error(fmt::format("Kein Verzeichnis: {}", path));
  return path;
}

std::string unreadable_folder(const std::string& path, const std::string& reason) {
  return fmt::format("Konnte Verzeichnis nicht lesen: {} – {}", path, reason);
}

}  // namespace

std::string browser_path(std::string_view text) {
  std::string nfc = core::to_nfc(text);
  // The comparison stands before the disk test, so text already in NFC costs no disk access. Where
  // both spellings exist, the text as sent wins.
  if (nfc != text && platform::path_exists(std::string(text))) return std::string(text);
  return nfc;
}

std::string last_component(std::string_view path) {
  const std::string_view last = core::last_name(core::without_trailing_slashes(path));
  if (last.empty() || last == "..") return std::string(path);
  return std::string(last);
}

std::string join_path(std::string_view folder, std::string_view name) { return core::join_below(folder, name); }

core::Json to_json(const FileEntry& entry) {
  core::Json out{{"name", entry.name},
                 {"path", entry.path},
                 {"entry_type", entry.entry_type},
                 {"size", entry.size},
                 {"modified", entry.modified},
                 {"extension", entry.extension},
                 {"children_count", entry.children_count},
                 {"level", entry.level}};
  if (entry.level_own) out["level_own"] = true;
  if (!entry.level_reason.empty()) out["level_reason"] = entry.level_reason;
  return out;
}

core::Json to_json(const DirectoryContents& contents) {
  core::Json entries = core::Json::array();
  for (const FileEntry& entry : contents.entries) entries.push_back(to_json(entry));
  return core::Json{{"path", contents.path}, {"name", contents.name}, {"entries", std::move(entries)}};
}

core::CompactJson to_compact_json(const DirectoryContents& contents, bool with_token) {
  // The members in the byte order of their names, as the tree writer puts them.
  static constexpr size_t kEntryFrame = sizeof(
      "{\"children_count\":4294967295,\"entry_type\":\"directory\",\"extension\":\"\",\"level\":\"\","
      "\"level_own\":true,\"level_reason\":\"\",\"modified\":\"\",\"name\":\"\",\"path\":\"\","
      "\"size\":18446744073709551615},");
  // An estimate and not a limit: the frame allows for the longest numbers and both optional
  // members, but the texts are counted unescaped. Names with many escaped characters can outgrow
  // it, and the string then reallocates as usual.
  size_t room = 64 + 2 * (contents.path.size() + contents.name.size()) + contents.token.size();
  for (const FileEntry& entry : contents.entries) {
    room += kEntryFrame + entry.extension.size() + entry.level.size() + entry.level_reason.size() +
            entry.modified.size() + entry.name.size() + entry.path.size();
  }
  core::CompactJson written;
  std::string& out = written.text;
  out.reserve(room);
  out += "{\"entries\":[";
  for (const FileEntry& entry : contents.entries) {
    // Only before the first entry does the text end in "[", because each finished entry ends in
    // "}"; so the comma goes between entries and not before the first.
    if (out.back() != '[') out += ',';
    out += "{\"children_count\":";
    fmt::format_to(std::back_inserter(out), "{}", entry.children_count);
    out += ",\"entry_type\":";
    core::append_json_string(out, entry.entry_type);
    out += ",\"extension\":";
    core::append_json_string(out, entry.extension);
    out += ",\"level\":";
    core::append_json_string(out, entry.level);
    // The optional members stand between "level" and "modified" because byte order puts them
    // there. A new member must go in at its sorted place too, or this text would no longer match
    // that of the tree writer.
    if (entry.level_own) out += ",\"level_own\":true";
    if (!entry.level_reason.empty()) {
      out += ",\"level_reason\":";
      core::append_json_string(out, entry.level_reason);
    }
    out += ",\"modified\":";
    core::append_json_string(out, entry.modified);
    out += ",\"name\":";
    core::append_json_string(out, entry.name);
    out += ",\"path\":";
    core::append_json_string(out, entry.path);
    out += ",\"size\":";
    fmt::format_to(std::back_inserter(out), "{}", entry.size);
    out += '}';
  }
  out += "],\"name\":";
  core::append_json_string(out, contents.name);
  out += ",\"path\":";
  core::append_json_string(out, contents.path);
  // "token" sorts after "path", so it can be added last without breaking the member order.
  if (with_token) {
    out += ",\"token\":";
    core::append_json_string(out, contents.token);
  }
  out += '}';
  return written;
}

std::shared_ptr<const core::StateSnapshot> snapshot_for_levels() {
  if (auto shared = core::shared_state_snapshot()) return std::move(*shared);
  // Built at the first failed read and shared by later ones; the language makes the initialisation
  // of a local static safe across threads.
  static const auto fallback = std::make_shared<const core::StateSnapshot>();
  return fallback;
}

Result<DirectoryContents> read_directory(std::string_view path_text) {
  // The temporary shared_ptr lives until the whole return expression is done, so the snapshot
  // stays valid throughout the listing.
  return read_directory(path_text, *snapshot_for_levels());
}

Result<DirectoryContents> read_directory(std::string_view path_text, const core::StateSnapshot& snapshot) {
  auto folder = listable_folder(path_text);
  if (!folder) return Error(folder.error());
  const std::string& path = *folder;
  auto records = platform::read_folder_records(path);
  if (!records) return Error(unreadable_folder(path, records.error()));

  DirectoryContents contents;
  contents.path = path;
  contents.name = last_component(path);
  contents.entries.reserve(records->size());
  NameSetHash names;
  const core::FolderLevels levels(path, snapshot);
  for (platform::FolderRecord& record : *records) {
    // Ignored names are dropped before they are hashed, as in listing_token; moving this below the
    // hashing would make the two tokens differ.
    if (core::is_ignored_name(record.name)) continue;
    // Hashes the name as the disk gives it, not the repaired UTF-8 form, because listing_token
    // hashes the raw names as well. Two ill-formed names that look the same once repaired still
    // count as different bytes.
    names.add(record.name);
    FileEntry entry;
    const std::string full = join_path(path, record.name);
    entry.name = platform::to_valid_utf8(record.name);
    entry.path = platform::to_valid_utf8(full);
    entry.entry_type = record.is_directory ? "directory" : "file";
    // A folder's size is the size of its directory entry on Linux (4096): it counts as 0.
    entry.size = record.is_directory ? 0 : record.size;
    entry.modified = core::format_local_datetime(record.modified);
    if (record.is_directory) {
      // Takes the raw path, since the repaired text of an ill-formed name could point to nothing
      // on disk.
      entry.children_count = platform::count_folder_entries(full);
    } else {
      entry.extension = file_extension(entry.name);
    }
    // The level is likewise judged by the raw name, and the link flag goes along because
    // entry_type shows a link as a plain "file".
    core::LevelVerdict verdict = levels.entry(record.name, record.is_link);
    entry.level = std::string(verdict.level.text());
    entry.level_own = verdict.own;
    entry.level_reason = core::red_reason_name(verdict.forced);
    contents.entries.push_back(std::move(entry));
  }
  // Lower-case forms once per entry, not once per comparison.
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(contents.entries.size());
  for (size_t i = 0; i < contents.entries.size(); ++i) keys.emplace_back(core::to_lower(contents.entries[i].name), i);
  // Folders come first, then the lower-case names by byte: folder "Zeta" stands before file
  // "alpha.txt", and "ä.txt" comes after "z.txt". "A.txt" and "a.txt" have equal keys and keep the
  // order in which they were read.
  std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
    bool a_dir = contents.entries[a.second].entry_type == "directory";
    bool b_dir = contents.entries[b.second].entry_type == "directory";
    if (a_dir != b_dir) return a_dir;
    return a.first < b.first;
  });
  std::vector<FileEntry> sorted;
  sorted.reserve(keys.size());
  // The entries are moved only after the sort, because the comparison still reads their entry_type
  // through the stored index.
  for (const auto& key : keys) sorted.push_back(std::move(contents.entries[key.second]));
  contents.entries = std::move(sorted);
  // Uses the same snapshot that judged the levels above, so the token describes the state this
  // listing was really drawn from.
  contents.token = names.token() + "-" + core::level_inputs_fingerprint(snapshot);
  return contents;
}

Result<std::string> listing_token(std::string_view path_text) {
  auto folder = listable_folder(path_text);
  if (!folder) return Error(folder.error());
  auto listed = platform::read_folder_names(*folder);
  if (!listed) return Error(unreadable_folder(*folder, listed.error()));
  NameSetHash names;
  for (const std::string& name : *listed) {
    if (!core::is_ignored_name(name)) names.add(name);
  }
  // The name part and the state part are joined exactly as in read_directory. A changed level
  // input therefore changes the token even when the names stay the same.
  return names.token() + "-" + core::level_inputs_fingerprint(*snapshot_for_levels());
}

Result<core::CompactJson> read_directory_since(std::string_view path, const std::string& token) {
  // An error from listing_token is not returned here: control falls through to read_directory,
  // which tests the folder again and reports what it finds.
  if (auto now = listing_token(path); now && *now == token) {
    const std::string listed = browser_path(path);
    core::CompactJson answer;
    // Written by hand in the byte order of the member names, like the full listing, and without
    // "entries".
    answer.text = "{\"name\":";
    core::append_json_string(answer.text, last_component(listed));
    answer.text += ",\"path\":";
    core::append_json_string(answer.text, listed);
    answer.text += ",\"token\":";
    core::append_json_string(answer.text, *now);
    answer.text += ",\"unchanged\":true}";
    return answer;
  }
  auto contents = read_directory(path);
  if (!contents) return Error(contents.error());
  // Sends the token made with this listing and not the one computed above, so it fits the entries
  // sent even if the folder changed between the two reads.
  return to_compact_json(*contents, true);
}

core::Json resolve_levels(const std::vector<std::string>& paths) {
  // One snapshot is held for the whole loop, so all answers of a call are judged by the same
  // state.
  const std::shared_ptr<const core::StateSnapshot> snapshot = snapshot_for_levels();
  core::Json out = core::Json::array();
  for (const std::string& path : paths) {
    core::LevelVerdict verdict = core::resolve_level_verdict(path, *snapshot);
    core::Json level{{"level", std::string(verdict.level.text())}};
    if (verdict.own) level["level_own"] = true;
    if (verdict.forced != core::RedReason::kNone) level["level_reason"] = core::red_reason_name(verdict.forced);
    out.push_back(std::move(level));
  }
  return out;
}

core::Json to_json(const PathCheck& check) {
  return core::Json{
      {"exists", check.exists}, {"is_dir", check.is_dir}, {"is_file", check.is_file}, {"readable", check.readable}};
}

PathCheck check_path(std::string_view path_text) {
  const std::string path = browser_path(path_text);
  PathCheck check;
  check.exists = platform::path_exists(path);
  check.is_dir = check.exists && platform::is_directory(path);
  // Whatever exists and is not a folder counts as a file, so a socket or device does too. For a
  // missing path all four members stay false.
  check.is_file = check.exists && !check.is_dir;
  check.readable = check.exists;
  return check;
}

Result<void> open_file(std::string_view path_text, const Opener& opener) {
  const std::string path = browser_path(path_text);
  if (!platform::path_exists(path)) {
    return Error(fmt::format("Konnte Datei nicht öffnen: Pfad existiert nicht: {}", path));
  }
  // xdg-open reads a leading "-" as an option; "./" keeps a relative name a name.
  const std::string target = path.starts_with('/') ? path : "./" + path;
  // An empty std::function tests false, so the default argument leads to the system opener.
  Result<void> opened = opener ? opener(target) : platform::open_with_system(target);
  if (!opened) return Error(fmt::format("Konnte Datei nicht öffnen: {}", opened.error()));
  return {};
}

Result<void> create_directory(std::string_view path) {
  auto made = platform::create_directories(std::string(path));
  if (!made) return Error(fmt::format("Konnte Verzeichnis nicht erstellen: {}", made.error()));
  return {};
}

}  // namespace tarvo::desktop
