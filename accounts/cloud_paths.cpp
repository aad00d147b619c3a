/*
 * Turns cloud paths into what the providers' interfaces take, and edits the list of shared items
 * in the state file. Dropbox and OneDrive paths become an API path or an address by text work
 * alone. A Google Drive path is walked instead: the state file gives the id of the shared item,
 * then a search request per further segment gives the next id, and a finished walk is kept in a
 * cache for the whole process. add_cloud_folder empties that cache when it changes an existing
 * item, since a walk starts from the id stored there.
 */
#include "accounts/cloud_paths.h"

#include <fmt/format.h>

#include <charconv>
#include <map>
#include <mutex>

#include "accounts/internal/cloud_providers.h"
#include "accounts/internal/state_edit.h"
#include "accounts/settings.h"
#include "core/app_paths.h"
#include "core/json.h"
#include "platform/http_client.h"
#include "platform/plain_text.h"
#include "platform/random.h"

namespace tarvo::accounts {
namespace {

using core::Json;
using std::string;

// gdrive_id_cache: its own mutex, never held across a request.
std::mutex cache_mutex;
std::map<string, string>& cache() {
  static std::map<string, string> ids;
  return ids;
}

// Gives 0 to 15 for a hex digit of either case and -1 for anything else, so a caller has to test
// for >= 0 before calculating with the result.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The non-empty segments of `text`, split at any of `separators`.
std::vector<std::string_view> segments(std::string_view text, std::string_view separators = "/") {
  std::vector<std::string_view> out;
  size_t start = 0;
  // The bound is <= so that a last segment without a separator after it is handled like the
  // others: end becomes text.size(), start then passes it and the loop ends. Neighbouring
  // separators give end == start and add nothing. The results are views into `text`, whose buffer
  // must outlive them.
  while (start <= text.size()) {
    size_t end = text.find_first_of(separators, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// `rest_of_url` starts with "/" and has its query values already encoded, because it is appended
// unchanged. The callers here don't look at the HTTP status; they judge an answer by whether its
// body holds "files".
Result<platform::HttpResponse> drive_get(const string& token, std::string_view rest_of_url) {
  platform::HttpRequest request;
  request.url = account_setting("google_api_host") + "/drive/v3" + string(rest_of_url);
  request.headers.emplace_back("Authorization", "Bearer " + token);
  return platform::http_request(request);
}

string not_shared_text(std::string_view first) {
  return fmt::format(
      "Dieser Ordner ist für Tarvo nicht freigegeben: „{}\". Bitte unter Apps → Cloud über die Google-Auswahl "
      "freigeben.",
      first);
}

}  // namespace

std::optional<std::pair<string, string>> split_cloud_path(std::string_view path) {
  for (const internal::CloudProviderRow& row : internal::cloud_provider_rows()) {
    if (path.starts_with(row.scheme)) return std::pair{string(row.word), string(path.substr(row.scheme.size()))};
  }
  return std::nullopt;
}

string url_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  string out;
  out.reserve(text.size() * 3);
  // The byte must be unsigned: as a negative char, 0xC3 would shift to a negative index into kHex.
  // As it is, 0xC3 gives kHex[12] and kHex[3], so "%C3".
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

string url_decode_form(std::string_view text) {
  string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
               hex_value(text[i + 2]) >= 0) {
      unsigned value = static_cast<unsigned>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      if (value < 0x80) {
        out += static_cast<char>(value);
      } else {  // the character U+00XX, in UTF-8
        // Codes 0x80 to 0xFF need two UTF-8 bytes. For "%C3" the value is 195: 0xC0 | 3 is C3 and
        // 0x80 | 3 is 83, which together are U+00C3.
        out += static_cast<char>(0xC0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3F));
      }
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

// True when `text` from `at` on is "25" any number of times and then "2F": the rest of a
// "%" that a name must write "%25" and that a segment's "%25" stands for.
bool goes_on_with_written_slash(std::string_view text, size_t at) {
  while (text.substr(at, 2) == "25") at += 2;
  // `at` may equal text.size(), where substr gives an empty view; beyond that it would throw. The
  // loop keeps to this because it moves on by two just after matching two characters, and the
  // callers pass a position right behind characters they have already seen.
  return text.substr(at, 2) == "2F";
}

}  // namespace

string drive_segment_of_name(std::string_view name) {
  string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '/') {
      out += "%2F";
    } else if (name[i] == '%' && goes_on_with_written_slash(name, i + 1)) {
      // The name "a%252F" becomes "a%25252F": the "%" is followed by "25" and then "2F", so it is
      // written "%25", and the rest is copied. Left unescaped, the name would read back as "a%2F".
      out += "%25";
    } else {
      out += name[i];
    }
  }
  return out;
}

string drive_name_of_segment(std::string_view segment) {
  string out;
  out.reserve(segment.size());
  for (size_t i = 0; i < segment.size(); ++i) {
    if (segment[i] == '%' && segment.substr(i + 1, 2) == "2F") {
      out += '/';
      // Skips the two characters after the "%"; the loop's own ++i skips the "%".
      i += 2;
    } else if (segment[i] == '%' && segment.substr(i + 1, 2) == "25" && goes_on_with_written_slash(segment, i + 3)) {
      // Takes off one level of escaping: in "a%25252F" the first "%25" becomes "%" and "252F" is
      // then copied, giving "a%252F". A "%25" that no "2F" follows in this way is left as it
      // stands, since drive_segment_of_name leaves it too.
      out += '%';
      i += 2;
    } else {
      out += segment[i];
    }
  }
  return out;
}

string drive_query_literal(std::string_view name) {
  // In the other order the backslash put before a quote would itself be doubled, and the quote
  // would then end the literal.
  return platform::replace_all(platform::replace_all(string(name), "\\", "\\\\"), "'", "\\'");
}

// Dropbox and OneDrive take "\\" for a separator, as the levels do (core::cloud_path_match_key).
constexpr std::string_view kFoldedSeparators = "/\\";

string dropbox_api_path(std::string_view rest) {
  string out;
  // Rebuilding the path from its segments makes different spellings of one path equal:
  // "Docs//a.txt" and "\\Docs\\a.txt" both give "/Docs/a.txt".
  for (std::string_view segment : segments(rest, kFoldedSeparators)) {
    out += '/';
    out += segment;
  }
  return out.empty() ? "/" : out;
}

string dropbox_folder_path(std::string_view rest) {
  const string path = dropbox_api_path(rest);
  return path == "/" ? string() : path;
}

string onedrive_item_url(std::string_view rest, std::string_view suffix) {
  string joined;
  for (std::string_view segment : segments(rest, kFoldedSeparators)) {
    if (!joined.empty()) joined += '/';
    joined += url_encode(segment);
  }
  const string base = account_setting("graph_host") + "/v1.0";
  if (joined.empty()) return base + "/me/drive/root" + string(suffix);
  if (suffix.empty()) return base + "/me/drive/root:/" + joined;
  // The second colon ends the item's path, so that Graph reads what follows as part of the request
  // and not of the name. "Docs/a b.txt" with "/content" gives
  // "/me/drive/root:/Docs/a%20b.txt:/content" after the base.
  return base + "/me/drive/root:/" + joined + ":" + string(suffix);
}

Result<string> gdrive_resolve_path(const string& token, std::string_view rest) {
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  if (rest.empty()) {
    return Error(
        "Unter drive.file gibt es kein durchsuchbares Gesamt-Drive. Bitte einen für Tarvo freigegebenen Ordner "
        "angeben.");
  }
  const std::vector<std::string_view> parts = segments(rest);
  // parts has at least one entry here: the leading slashes are gone and the rest is not empty, so
  // it begins with a segment.
  const std::string_view first = parts.front();

  auto state = internal::read_state_tree();
  if (!state) return Error(state.error());
  // A missing state file is no read error: read_state_tree succeeds with an empty result, and the
  // answer is the same as for an item that isn't listed.
  if (!*state) return Error(not_shared_text(first));
  const Json* item = nullptr;
  if (const Json* items = core::json_array(**state, "items")) {
    for (const Json& element : *items) {
      const string* path = core::json_text(element, "path");
      if (path && *path == "gdrive://" + string(first)) {
        item = &element;
        break;
      }
    }
  }
  if (!item) return Error(not_shared_text(first));
  const string* drive_id = core::json_text(*item, "driveId");
  if (!drive_id || drive_id->empty()) {
    return Error(fmt::format(
        "„{}\" wurde vor dem Update verbunden und muss einmal neu freigegeben werden: Apps → Cloud → Ordner erneut "
        "auswählen.",
        first));
  }
  if (parts.size() == 1) return *drive_id;

  string key = "gdrive://" + *drive_id + "/";
  for (size_t i = 1; i < parts.size(); ++i) {
    if (i > 1) key += '/';
    key += parts[i];
  }
  {
    // The lock ends with this block, because the walk below sends requests and other threads must
    // be able to use the cache meanwhile.
    std::lock_guard lock(cache_mutex);
    if (auto it = cache().find(key); it != cache().end()) return it->second;
  }

  string parent = *drive_id;
  // Starts at 1, since the state file has already answered segment 0. Each round searches by name
  // inside the folder found by the round before, so the requests can't be reordered.
  for (size_t i = 1; i < parts.size(); ++i) {
    const string written(parts[i]);
    const string name = drive_query_literal(drive_name_of_segment(written));
    const string query = fmt::format("'{}' in parents and name = '{}' and trashed = false", parent, name);
    auto answer = drive_get(token, "/files?q=" + url_encode(query) + "&fields=files(id)&pageSize=5");
    if (!answer) return Error(fmt::format("Pfad-Auflösung '{}': {}", written, answer.error()));
    auto body = core::parse_json(answer->body);
    if (!body) return Error(fmt::format("Pfad-Response: {}", body.error()));
    const Json* files = core::json_array(*body, "files");
    // An error answer of the API has no "files" array and ends here. An empty array, in contrast,
    // is a valid answer that means the name was not found.
    if (!files) return Error("API-Fehler bei Pfad-Auflösung");
    if (files->empty()) {
      return Error(fmt::format(
          "'{}' wurde nicht gefunden oder ist für Tarvo nicht freigegeben. Bitte die Datei über „Dateien freigeben\" "
          "auswählen.",
          written));
    }
    // Drive allows several files of one name in a folder. The first one in the answer is taken,
    // whatever follows it.
    const string* id = core::json_text(files->front(), "id");
    if (!id) return Error("Keine ID");
    parent = *id;
  }
  // Just the end of a complete walk is stored, not the folders on the way: after "Proj/a/b", a
  // call for "Proj/a" still sends its own request.
  std::lock_guard lock(cache_mutex);
  cache()[key] = parent;
  return parent;
}

Result<std::pair<string, string>> gdrive_resolve_parent(const string& token, std::string_view rest) {
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  std::string_view parent_path, name = rest;
  // Splits at the last slash: "Proj/a/neu.txt" gives the parent "Proj/a" and the name "neu.txt".
  // The name is not looked up, so the file need not exist yet. For "neu.txt" alone parent_path
  // stays empty, which gdrive_resolve_path refuses.
  if (size_t slash = rest.rfind('/'); slash != std::string_view::npos) {
    parent_path = rest.substr(0, slash);
    name = rest.substr(slash + 1);
  }
  auto parent = gdrive_resolve_path(token, parent_path);
  if (!parent) return Error(parent.error());
  return std::pair{*parent, drive_name_of_segment(name)};
}

Result<std::vector<DriveFile>> gdrive_list_files(const string& token, std::string_view folder_id) {
  const string query = fmt::format("'{}' in parents and trashed = false", folder_id);
  auto answer =
      drive_get(token, "/files?q=" + url_encode(query) + "&fields=files(id,name,mimeType,size,modifiedTime)&pageSize=1000");
  if (!answer) return Error(fmt::format("Drive list: {}", answer.error()));
  auto body = core::parse_json(answer->body);
  if (!body) return Error(fmt::format("Drive list JSON: {}", body.error()));
  // Checked before "files", so that Drive's own message reaches the user. A missing or non-integer
  // code is shown as 0.
  if (const Json* error = core::json_member(*body, "error")) {
    const Json* code = core::json_member(*error, "code");
    const int64_t number = code && code->is_number_integer() ? code->get<int64_t>() : 0;
    return Error(fmt::format("Drive API Fehler {}: {}", number, core::json_text_or(*error, "message", "Unbekannt")));
  }
  const Json* files = core::json_array(*body, "files");
  if (!files) return Error(fmt::format("Unerwartete Drive-API Antwort: {}", core::to_compact_json(*body)));
  std::vector<DriveFile> out;
  for (const Json& element : *files) {
    const string* id = core::json_text(element, "id");
    const string* name = core::json_text(element, "name");
    const string* mime = core::json_text(element, "mimeType");
    // An entry without an id, name or MIME type is left out, and the rest of the listing still
    // counts.
    if (!id || !name || !mime) continue;
    DriveFile file{*id, *name, *mime, std::nullopt, std::nullopt, *mime == "application/vnd.google-apps.folder"};
    if (const string* size = core::json_text(element, "size")) {
      uint64_t value = 0;
      auto [end, ec] = std::from_chars(size->data(), size->data() + size->size(), value);
      // The size arrives as text and is taken when the whole text is a number that fits 64 bits.
      // "12x" or an overflowing value leaves the size unset but keeps the file.
      if (ec == std::errc() && end == size->data() + size->size() && !size->empty()) file.size = value;
    }
    if (const string* modified = core::json_text(element, "modifiedTime")) file.modified_time = *modified;
    out.push_back(std::move(file));
  }
  return out;
}

void forget_gdrive_ids(std::string_view prefix) {
  std::lock_guard lock(cache_mutex);
  std::erase_if(cache(), [&](const auto& entry) { return entry.first.starts_with(prefix); });
}

size_t gdrive_id_cache_size() {
  std::lock_guard lock(cache_mutex);
  return cache().size();
}

Result<void> add_cloud_folder(const string& path, const string& name, const std::optional<string>& drive_id,
                              std::optional<bool> is_file) {
  return internal::edit_state([&](Json& state) -> Result<void> {
    Json* items = core::json_array(state, "items");
    if (!items) return Error("items-Array fehlt in tarvo-state.json");
    // An `is_file` that was not given counts as a folder for a new item. For an existing one the
    // difference between "not given" and false matters further down.
    const string type = is_file.value_or(false) ? "file" : "folder";
    // push_back may move the array's elements, so `found` must not be used after a call of this;
    // the paths below return right after it.
    auto new_item = [&](const string& item_path, const string& item_name) {
      Json item = {{"type", type}, {"name", item_name}, {"path", item_path}, {"kiActive", true}, {"cloud", true}};
      if (drive_id) item["driveId"] = *drive_id;
      items->push_back(std::move(item));
    };
    auto has_path = [&](const string& candidate) {
      for (const Json& element : *items) {
        const string* p = core::json_text(element, "path");
        if (p && *p == candidate) return true;
      }
      return false;
    };
    Json* found = nullptr;
    for (Json& element : *items) {
      const string* p = core::json_text(element, "path");
      if (p && *p == path) {
        found = &element;
        break;
      }
    }
    if (!found) {
      new_item(path, name);
      return {};
    }
    const string stored_id = core::json_text_or(*found, "driveId");
    // The entry is taken for the same item unless both ids are known and differ. Stored "A" with a
    // given "B" goes on to the numbered names; an empty stored id is filled in here.
    if (!drive_id || stored_id.empty() || stored_id == *drive_id) {
      if (!is_file && !drive_id) return Error(fmt::format("Cloud-Ordner bereits vorhanden: {}", path));
      (*found)["cloud"] = true;
      // The type changes when the caller stated it; otherwise an entry stored as a file stays one.
      if (is_file) (*found)["type"] = type;
      if (drive_id) (*found)["driveId"] = *drive_id;
      forget_gdrive_ids("gdrive://");
      return {};
    }
    // Two different Drive items of the same name: the new one under a free path.
    for (int n = 2; n <= 999; ++n) {
      // Path and name get the same number, so "Docs" becomes "Docs (2)" in both and the path's
      // first segment still matches the name shown.
      string candidate = fmt::format("{} ({})", path, n);
      if (!has_path(candidate)) {
        new_item(candidate, fmt::format("{} ({})", name, n));
        return {};
      }
    }
    // Reached when the numbers 2 to 999 are all taken; the random part then stands in for a
    // further search.
    const string uuid = platform::random_uuid_v4();
    new_item(fmt::format("{} ({})", path, uuid), fmt::format("{} ({})", name, uuid));
    return {};
  });
}

Result<void> remove_cloud_folder(const string& path) {
  return internal::edit_state(
      [&](Json& state) -> Result<void> {
        if (Json* items = core::json_array(state, "items")) {
          Json kept = Json::array();
          for (Json& element : *items) {
            const string* p = core::json_text(element, "path");
            // Entries without a "path" text are kept. The kept ones move into a new array in their
            // old order, so nothing is erased while the loop runs.
            if (!p || *p != path) kept.push_back(std::move(element));
          }
          *items = std::move(kept);
        }
        if (Json* permissions = core::json_object(state, "permissions")) {
          for (auto it = permissions->begin(); it != permissions->end();) {
            if (it.key() == path || it.key().starts_with(path + "/")) {
              it = permissions->erase(it);
            } else {
              ++it;
            }
          }
        }
        // Success as well when nothing matched, so removing a path twice is no error.
        return {};
      },
      internal::MissingFile::kNothingToDo);
}

}  // namespace tarvo::accounts
