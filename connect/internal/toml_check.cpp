#include "connect/internal/toml_check.h"

#include <fmt/format.h>

// Header-only, so no library is loaded at start; without exceptions, so a parse failure
// is a value like every other error here.
#define TOML_HEADER_ONLY 1
#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_FORMATTERS 0
#include <toml++/toml.h>

#include <algorithm>
#include <cmath>

namespace tarvo::connect::internal {
namespace {

bool is_bare_key(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key) {
    const bool bare = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!bare) return false;
  }
  return true;
}

std::string joined(const std::string& path, std::string_view key) {
  const std::string part = is_bare_key(key) ? std::string(key) : fmt::format("\"{}\"", key);
  return path.empty() ? part : path + "." + part;
}

bool same_float(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

// The dotted key of the first place where `a` and `b` differ, or nothing.
std::optional<std::string> first_difference(const toml::node& a, const toml::node& b, const std::string& path) {
  if (a.type() != b.type()) return path;
  switch (a.type()) {
    case toml::node_type::table: {
      const toml::table& left = *a.as_table();
      const toml::table& right = *b.as_table();
      for (auto&& [key, value] : left) {
        const toml::node* other = right.get(key.str());
        if (other == nullptr) return joined(path, key.str());
        if (auto found = first_difference(value, *other, joined(path, key.str()))) return found;
      }
      for (auto&& [key, value] : right) {
        if (!left.contains(key.str())) return joined(path, key.str());
      }
      return std::nullopt;
    }
    case toml::node_type::array: {
      const toml::array& left = *a.as_array();
      const toml::array& right = *b.as_array();
      if (left.size() != right.size()) return path;
      for (size_t i = 0; i < left.size(); ++i) {
        if (auto found = first_difference(left[i], right[i], fmt::format("{}[{}]", path, i))) return found;
      }
      return std::nullopt;
    }
    case toml::node_type::string:
      return a.as_string()->get() == b.as_string()->get() ? std::nullopt : std::optional(path);
    case toml::node_type::integer:
      return a.as_integer()->get() == b.as_integer()->get() ? std::nullopt : std::optional(path);
    case toml::node_type::floating_point:
      return same_float(a.as_floating_point()->get(), b.as_floating_point()->get()) ? std::nullopt
                                                                                    : std::optional(path);
    case toml::node_type::boolean:
      return a.as_boolean()->get() == b.as_boolean()->get() ? std::nullopt : std::optional(path);
    case toml::node_type::date:
      return a.as_date()->get() == b.as_date()->get() ? std::nullopt : std::optional(path);
    case toml::node_type::time:
      return a.as_time()->get() == b.as_time()->get() ? std::nullopt : std::optional(path);
    case toml::node_type::date_time:
      return a.as_date_time()->get() == b.as_date_time()->get() ? std::nullopt : std::optional(path);
    default:
      return path;
  }
}

std::string reader_message(const toml::parse_error& error) {
  return fmt::format("Zeile {}, Spalte {}: {}", error.source().begin.line, error.source().begin.column,
                     error.description());
}

// What `servers` holds besides our table; an absent or empty rest counts as none.
bool servers_without_entry_empty(const toml::node* servers) {
  const toml::table* table = servers != nullptr ? servers->as_table() : nullptr;
  if (table == nullptr) return servers == nullptr;
  return table->empty() || (table->size() == 1 && table->contains("tarvo"));
}

// The first difference between two documents outside our table: every root key but
// mcp_servers is compared whole, mcp_servers without its member "tarvo".
std::optional<std::string> first_difference_but_entry(const toml::table& left, const toml::table& right) {
  auto other_side = [](const toml::table& one, const toml::table& other) -> std::optional<std::string> {
    for (auto&& [key, value] : one) {
      if (key.str() != "mcp_servers" && !other.contains(key.str())) return joined("", key.str());
    }
    return std::nullopt;
  };
  if (auto missing = other_side(left, right)) return missing;
  if (auto missing = other_side(right, left)) return missing;
  for (auto&& [key, value] : left) {
    if (key.str() == "mcp_servers") continue;
    if (auto found = first_difference(value, *right.get(key.str()), joined("", key.str()))) return found;
  }
  const toml::node* old_servers = left.get("mcp_servers");
  const toml::node* new_servers = right.get("mcp_servers");
  if (servers_without_entry_empty(old_servers) && servers_without_entry_empty(new_servers)) return std::nullopt;
  const toml::table* old_table = old_servers != nullptr ? old_servers->as_table() : nullptr;
  const toml::table* new_table = new_servers != nullptr ? new_servers->as_table() : nullptr;
  if (old_table == nullptr || new_table == nullptr) {
    // A side without it, or with something else than a table: only the very same value
    // counts as unchanged.
    const bool same = old_servers != nullptr && new_servers != nullptr &&
                      !first_difference(*old_servers, *new_servers, "mcp_servers");
    return same ? std::nullopt : std::optional<std::string>("mcp_servers");
  }
  for (auto&& [key, value] : *old_table) {
    if (key.str() == "tarvo") continue;
    const toml::node* other = new_table->get(key.str());
    if (other == nullptr) return joined("mcp_servers", key.str());
    if (auto found = first_difference(value, *other, joined("mcp_servers", key.str()))) return found;
  }
  for (auto&& [key, value] : *new_table) {
    if (key.str() != "tarvo" && !old_table->contains(key.str())) return joined("mcp_servers", key.str());
  }
  return std::nullopt;
}

// How deep a document nests is bounded by its dots (each part of a header or dotted key
// after the first costs one) and toml++'s limit of 256 nested values. toml++ follows key
// parts by recursion without a limit of its own: a key of some 100,000 parts ends the
// thread on an 8 MiB stack. No real configuration comes near this many dots.
constexpr size_t kMaxDots = 10'000;

bool too_many_dots(std::string_view text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '.')) > kMaxDots;
}

bool is_entry(const toml::node* node, const TomlEntry& entry) {
  const toml::table* table = node != nullptr ? node->as_table() : nullptr;
  if (table == nullptr || table->size() != (entry.env.empty() ? 2u : 3u)) return false;
  const toml::node* command = table->get("command");
  const toml::array* args = table->get_as<toml::array>("args");
  if (command == nullptr || !command->is_string() || command->as_string()->get() != entry.command) return false;
  if (args == nullptr || args->size() != entry.args.size()) return false;
  for (size_t i = 0; i < args->size(); ++i) {
    const toml::node& arg = (*args)[i];
    if (!arg.is_string() || arg.as_string()->get() != entry.args[i]) return false;
  }
  if (entry.env.empty()) return true;
  const toml::table* env = table->get_as<toml::table>("env");
  if (env == nullptr || env->size() != entry.env.size()) return false;
  for (const auto& [name, value] : entry.env) {
    const toml::node* held = env->get(name);
    if (held == nullptr || !held->is_string() || held->as_string()->get() != value) return false;
  }
  return true;
}

}  // namespace

TomlJudgement judge_entry_edit(std::string_view old_text, std::string_view new_text,
                               const std::optional<TomlEntry>& entry) {
  const std::string dots = fmt::format("mehr als {} Punkte; so tief verschachtelte Schluessel liest Tarvo nicht", kMaxDots);
  if (too_many_dots(old_text)) return {TomlVerdict::kOldUnreadable, dots};
  toml::parse_result before = toml::parse(old_text);
  if (!before) return {TomlVerdict::kOldUnreadable, reader_message(before.error())};
  if (too_many_dots(new_text)) return {TomlVerdict::kNewUnreadable, dots};
  toml::parse_result after = toml::parse(new_text);
  if (!after) return {TomlVerdict::kNewUnreadable, reader_message(after.error())};

  if (auto differs = first_difference_but_entry(before.table(), after.table())) {
    return {TomlVerdict::kChanged, *differs};
  }
  const toml::node* ours = after.table()["mcp_servers"]["tarvo"].node();
  if (entry ? !is_entry(ours, *entry) : ours != nullptr) return {TomlVerdict::kChanged, "mcp_servers.tarvo"};
  return {};
}

}  // namespace tarvo::connect::internal
