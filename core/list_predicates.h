// The one-line tests and sort orders that the listing, help, command and account code
// hands to its searches, filters and sorts, kept here so that every caller applies the
// same rule. The ones over records (listed files, file-manager entries, connector
// records) are templates over the members those records have (`path`; `kiActive`;
// `entry_type` and `name`; `provider` and `account_id`), so they need no knowledge of
// the record types.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/path_forms.h"

namespace tarvo::core {

// The first entry in [first, last) whose `path` in normal form lies at or below
// `normal_folder` (path_lies_at_or_below: whole names, case-sensitive, a local path's "\"
// a character of a name), or `last`.
// Calling it again from the entry after a hit walks all such entries in order.
template <typename It>
It find_path_with_prefix(It first, It last, std::string_view normal_folder) {
  return std::find_if(first, last,
                      [&](const auto& entry) { return path_lies_at_or_below(entry.path, normal_folder); });
}

// The first shared item in [first, last) whose `kiActive` is true, or `last`; calling it
// again from the item after a hit yields every active item in stored order. A template
// over anything with a `kiActive` member (SharedItem, core/state_records.h).
template <typename It>
It next_active_item(It first, It last) {
  return std::find_if(first, last, [](const auto& item) { return item.kiActive; });
}

// The entries, in order, that pass both tests: with a non-empty `folder`, the normal form
// of the entry's `path` lies at or below the normal form of `folder` (normalize_path_here;
// whole names: a folder "/a/share" keeps no file of "/a/share2", and "/a/p\q" none of
// "/a/p/q"); with a non-empty `name_filter`
// (lower-cased by the caller), the lower-case form of the path's final component
// contains it. Empty filters pass everything.
template <typename Entry>
std::vector<Entry> filter_listed_files(const std::vector<Entry>& entries, std::string_view folder,
                                       std::string_view name_filter) {
  const std::string normal_folder = folder.empty() ? std::string() : normalize_path_here(folder);
  std::vector<Entry> kept;
  for (const Entry& entry : entries) {
    if (listed_file_matches(entry.path, normal_folder, name_filter)) kept.push_back(entry);
  }
  return kept;
}

// The first word in [first, last) that occurs in `text` (plain substring test), or
// `last`; calling it again from the word after a hit yields every such word in order.
template <typename It>
It find_contained_word(It first, It last, std::string_view text) {
  return std::find_if(first, last, [&](const auto& word) {
    return text.find(std::string_view(word)) != std::string_view::npos;
  });
}

// True unless `object` has a member "name" (respectively "provider", "path") that is a
// JSON text equal to `value`; a missing or non-text member, or a non-object, counts as
// different. Used to keep every element of a list but the one named.
bool json_name_differs(const Json& object, std::string_view value);
bool json_provider_differs(const Json& object, std::string_view value);
bool json_path_differs(const Json& object, std::string_view value);

// Keeps a connector record (anything with text members `provider` and `account_id`)
// unless its provider equals `provider` and either `account_id` is absent or empty (every
// account of that provider goes) or the record's account id equals it.
template <typename Connector>
bool is_other_account(const Connector& record, std::string_view provider,
                      std::optional<std::string_view> account_id) {
  if (record.provider != provider) return true;
  if (!account_id || account_id->empty()) return false;
  return record.account_id != *account_id;
}

// Strict weak order of JSON objects by their member "name" compared byte by byte (as
// unsigned bytes); a missing or non-text name counts as "". Sorts the published tool list.
bool compare_by_name(const Json& a, const Json& b);

namespace detail {
bool list_entry_precedes(std::string_view type_a, std::string_view name_a, std::string_view type_b,
                         std::string_view name_b);
}  // namespace detail

// Strict weak order of the file manager's listing entries (anything with text members
// `entry_type` and `name`): an entry of type "directory" before one of type "file";
// otherwise (same type, or any other type text) by the lower-case forms of the names,
// byte by byte. A strict weak order (as std::sort needs) only while every type is
// "directory" or "file", which is all a listing produces.
template <typename ListEntry>
bool compare_list_entries(const ListEntry& a, const ListEntry& b) {
  return detail::list_entry_precedes(a.entry_type, a.name, b.entry_type, b.name);
}

}  // namespace tarvo::core
