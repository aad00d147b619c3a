// A small Google Drive on the fake provider: files and folders by id with a parent, a
// MIME type and bytes, answering the requests the cloud operations send (search and
// listing by query, metadata, download, export, the media update, the multipart create
// whose body it checks byte for byte, folder creation and the trash). What it could not
// read is answered 400 with the reason, so a test sees the fault in the error; a query's
// string literal is read as Drive documents it (only \' and \\ are escapes there).
#pragma once

#include <fmt/format.h>

#include <map>
#include <regex>
#include <string>

#include "core/json.h"
#include "tests/accounts/fake_provider.h"

namespace tarvo::testing {

// parent is the id of the folder, not its name, and each item has exactly one. A trashed item
// stays stored and is only marked.
struct DriveItem {
  std::string name;
  std::string parent;
  std::string mime;
  std::string bytes;
  bool trashed = false;
};

// The handlers answer requests while a test calls the public methods, so both sides take the same
// mutex. It is not recursive: a handler that called put, get or find while holding it would block
// for good.
class FakeDrive {
 public:
  // The handlers keep a pointer to this object, so it has to outlive the last request sent to the
  // fake. The mutex member also rules out copying and moving it.
  explicit FakeDrive(FakeProvider& fake) {
    fake.handle("/drive/v3/files", [this](const RecordedRequest& r) { return files(r); });
    fake.handle_prefix("/drive/v3/files/", [this](const RecordedRequest& r) { return one(r); });
    fake.handle("/upload/drive/v3/files", [this](const RecordedRequest& r) { return create(r); });
    fake.handle_prefix("/upload/drive/v3/files/", [this](const RecordedRequest& r) { return update(r); });
  }

  // An id that already exists is overwritten, so a test can also use this to replace an item.
  void put(const std::string& id, DriveItem item) {
    std::lock_guard lock(mutex_);
    items_[id] = std::move(item);
  }
  std::optional<DriveItem> get(const std::string& id) const {
    std::lock_guard lock(mutex_);
    auto it = items_.find(id);
    if (it == items_.end()) return std::nullopt;
    // A copy, so the caller can read it without the lock; it does not follow later changes.
    return it->second;
  }
  // The id of the first item of that name under `parent`, or "".
  std::string find(const std::string& parent, const std::string& name) const {
    std::lock_guard lock(mutex_);
    // The map is sorted by id as text, so "first" means the smallest id, not the oldest: "d10"
    // comes before "d2".
    for (const auto& [id, item] : items_)
      if (item.parent == parent && item.name == name && !item.trashed) return id;
    return "";
  }
  // Content types of the media updates, in order.
  std::vector<std::string> update_types() const {
    std::lock_guard lock(mutex_);
    return update_types_;
  }

 private:
  // The literal's text; the pattern below has let only "\\'" and "\\\\" through.
  static std::string unquote(const std::string& literal) {
    std::string out;
    for (size_t i = 0; i < literal.size(); ++i) {
      // Skips the backslash and takes the character behind it as it is, so a\'b becomes a'b. The
      // pattern guarantees that such a character follows.
      if (literal[i] == '\\') ++i;
      out += literal[i];
    }
    return out;
  }

  static CannedAnswer bad(const std::string& why) { return {400, core::Json{{"reason", why}}.dump()}; }

  CannedAnswer files(const RecordedRequest& r) {
    std::lock_guard lock(mutex_);
    // One path serves both uses: a POST creates a folder, and any other method is read as a query.
    if (r.method == "POST") {  // folder creation
      auto body = core::parse_json(r.body);
      if (!body || !body->is_object()) return bad("body");
      // The counter is shared with the multipart create, so a folder and then a file get "d1" and
      // "n2".
      const std::string id = fmt::format("d{}", ++next_);
      items_[id] = {body->value("name", ""), (*body)["parents"][0].get<std::string>(), body->value("mimeType", ""), ""};
      return {200, core::Json{{"id", id}}.dump()};
    }
    const std::string q = query_param(r.target, "q");
    // Matches the whole query, spaces included. Inside the name a quote or backslash is accepted
    // only behind a backslash, so an unescaped "it's" fails to match and is answered with 400.
    // Group 1 is the parent, group 2 the name.
    static const std::regex by_name(R"(^'([^']*)' in parents and name = '((?:[^'\\]|\\['\\])*)' and trashed = false$)");
    static const std::regex by_parent(R"(^'([^']*)' in parents and trashed = false$)");
    std::smatch m;
    core::Json list = core::Json::array();
    if (std::regex_match(q, m, by_name)) {
      const std::string name = unquote(m[2]);
      for (const auto& [id, item] : items_)
        if (item.parent == m[1].str() && item.name == name && !item.trashed) list.push_back({{"id", id}});
    } else if (std::regex_match(q, m, by_parent)) {
      for (const auto& [id, item] : items_) {
        if (item.parent != m[1].str() || item.trashed) continue;
        core::Json entry = {{"id", id}, {"name", item.name}, {"mimeType", item.mime}};
        // Sent as a string, the way Drive writes sizes, and left out for folders.
        if (item.mime != "application/vnd.google-apps.folder") entry["size"] = std::to_string(item.bytes.size());
        list.push_back(entry);
      }
    } else {
      return bad("query " + q);
    }
    return {200, core::Json{{"files", list}}.dump()};
  }

  CannedAnswer one(const RecordedRequest& r) {
    std::lock_guard lock(mutex_);
    std::string rest = r.path.substr(std::string("/drive/v3/files/").size());
    const bool exporting = rest.ends_with("/export");
    // 7 is the length of "/export", so "a/export" leaves the id "a".
    if (exporting) rest.resize(rest.size() - 7);
    auto it = items_.find(rest);
    if (it == items_.end()) return {404, R"({"error": {"code": 404, "message": "File not found"}})"};
    DriveItem& item = it->second;
    if (r.method == "PATCH") {
      auto body = core::parse_json(r.body);
      // The body must be exactly {"trashed": true}; a further field is refused, so an update
      // cannot slip in a second change.
      if (!body || *body != core::Json{{"trashed", true}}) return bad("trash body");
      // Only queries leave out a trashed item. By its id it can still be fetched, which is how a
      // stale cached id would show up.
      item.trashed = true;
      return {200, "{}"};
    }
    // The requested MIME type is put into the answer, so a test can see which format was asked
    // for: bytes "x" exported as text/plain give "x als text/plain".
    if (exporting) return {200, item.bytes + " als " + query_param(r.target, "mimeType")};
    if (query_param(r.target, "alt") == "media") return {200, item.bytes};
    return {200, core::Json{{"mimeType", item.mime}, {"size", std::to_string(item.bytes.size())}}.dump()};
  }

  CannedAnswer create(const RecordedRequest& r) {
    std::lock_guard lock(mutex_);
    if (query_param(r.target, "uploadType") != "multipart") return bad("uploadType");
    const std::string type = r.header("Content-Type");
    static const std::regex form("^multipart/related; boundary=(tarvo_[0-9a-f]{32})$");
    std::smatch m;
    if (!std::regex_match(type, m, form)) return bad("content type " + type);
    const std::string b = m[1];
    const std::string head = "--" + b + "\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n";
    if (!r.body.starts_with(head)) return bad("head");
    // The search begins behind the head, so the first boundary line cannot be taken for the
    // second.
    const size_t meta_end = r.body.find("\r\n--" + b + "\r\n", head.size());
    if (meta_end == std::string::npos) return bad("second part");
    auto metadata = core::parse_json(r.body.substr(head.size(), meta_end - head.size()));
    if (!metadata) return bad("metadata");
    // The 6 covers the line break and two dashes before the boundary and the line break after it;
    // with a boundary of 38 characters the part starts 44 behind meta_end.
    std::string part = r.body.substr(meta_end + b.size() + 6);
    const size_t line = part.find("\r\n\r\n");
    if (!part.starts_with("Content-Type: ") || line == std::string::npos) return bad("part head");
    // 14 is the length of "Content-Type: "; the rest of the line up to the blank line is the MIME
    // type, so no other header may follow it.
    const std::string mime = part.substr(14, line - 14);
    const std::string tail = "\r\n--" + b + "--";
    if (!part.ends_with(tail)) return bad("tail");
    // From behind the blank line to the closing boundary. Only the first blank line ends the
    // part's head, so content that has blank lines of its own arrives whole.
    const std::string bytes = part.substr(line + 4, part.size() - line - 4 - tail.size());
    const std::string id = fmt::format("n{}", ++next_);
    items_[id] = {metadata->value("name", ""), (*metadata)["parents"][0].get<std::string>(), mime, bytes};
    return {200, core::Json{{"id", id}}.dump()};
  }

  CannedAnswer update(const RecordedRequest& r) {
    std::lock_guard lock(mutex_);
    const std::string id = r.path.substr(std::string("/upload/drive/v3/files/").size());
    if (r.method != "PATCH" || query_param(r.target, "uploadType") != "media") return bad("update form");
    auto it = items_.find(id);
    if (it == items_.end()) return {404, R"({"error": {"code": 404}})"};
    // Only the bytes change; name, parent and MIME type stay, and so does the id.
    it->second.bytes = r.body;
    // Reached only by an accepted update, so a refused one leaves no entry in the list.
    update_types_.push_back(r.header("Content-Type"));
    return {200, "{}"};
  }

  // Mutable because the const readers have to lock it too.
  mutable std::mutex mutex_;
  std::map<std::string, DriveItem> items_;
  std::vector<std::string> update_types_;
  int next_ = 0;
};

}  // namespace tarvo::testing
