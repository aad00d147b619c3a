/*
 * Turns the text of a policy document into a TeamPolicy or into one Error naming the first problem
 * met. parse_team_policy parses the text, checks the raw text for repeated keys, then lets one
 * Fields reader take the known keys in a fixed order. Each accessor hands Fields::read a lambda
 * that checks the kind of one value and stores it. The first failure stays in the reader and turns
 * the remaining accessors into no-ops, so the error is asked for once, after the last key.
 */
#include "core/team_policy.h"

#include <fmt/format.h>

#include <limits>

#include "core/internal/team_policy_members.h"

namespace tarvo::core {
namespace {

// How a value that has the wrong kind is named in an error.
std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
    case Json::value_t::number_unsigned:
    case Json::value_t::number_integer: return fmt::format("integer `{}`", to_compact_json(value));
    case Json::value_t::number_float: return fmt::format("floating point `{}`", to_compact_json(value));
    case Json::value_t::string: return fmt::format("string {}", to_compact_json(value));
    // Arrays and objects are named by kind alone, while scalars above also show their value, so a
    // message does not carry a whole nested structure.
    case Json::value_t::array: return "a sequence";
    case Json::value_t::object: return "a map";
    default: return "a value";
  }
}

// For "allow_write": "yes" this gives: `allow_write`: invalid type: string "yes", expected a
// boolean. The quotes around yes come from the compact JSON text.
Error wrong_kind(std::string_view key, const Json& value, std::string_view expected) {
  return Error(fmt::format("`{}`: invalid type: {}, expected {}", key, describe(value), expected));
}

// The reader of one record object: each accessor takes a key, leaves the target as it is
// when the key is missing, and stops at the first value of another kind.
class Fields {
 public:
  // Keeps a reference, not a copy: the object must outlive the reader and stay unchanged while it
  // is used.
  explicit Fields(const Json& object) : object_(object) {}

  const std::optional<Error>& error() const { return error_; }

  // `null_is_none`: null means "no value" (the target is left as it is) instead of a
  // value of the wrong kind.
  void text(std::string_view key, std::string& out) { read(key, false, [&](const Json& v) { return text_of(key, v, out); }); }
  void text(std::string_view key, std::optional<std::string>& out) {
    read(key, true, [&](const Json& v) {
      // Read into a local first, so the target becomes a value only after the kind check has
      // passed.
      std::string s;
      if (!text_of(key, v, s)) return false;
      out = std::move(s);
      return true;
    });
  }
  void flag(std::string_view key, std::optional<bool>& out) {
    read(key, true, [&](const Json& v) {
      if (!v.is_boolean()) return fail(wrong_kind(key, v, "a boolean"));
      out = v.get<bool>();
      return true;
    });
  }
  void texts(std::string_view key, std::vector<std::string>& out) {
    read(key, false, [&](const Json& v) { return texts_of(key, v, out); });
  }
  void texts(std::string_view key, std::optional<std::vector<std::string>>& out) {
    read(key, true, [&](const Json& v) {
      std::vector<std::string> list;
      if (!texts_of(key, v, list)) return false;
      out = std::move(list);
      return true;
    });
  }
  void version(std::string_view key, uint32_t& out) {
    read(key, false, [&](const Json& v) {
      uint64_t n = 0;
      if (!whole_number(key, v, "u32", n)) return false;
      // The range is checked before the cast, which would otherwise wrap: 4294967296 would be
      // stored as version 0.
      if (n > std::numeric_limits<uint32_t>::max()) {
        return fail(Error(fmt::format("`{}`: invalid value: integer `{}`, expected u32", key, n)));
      }
      out = static_cast<uint32_t>(n);
      return true;
    });
  }
  void size(std::string_view key, std::optional<uint64_t>& out) {
    read(key, true, [&](const Json& v) {
      uint64_t n = 0;
      if (!whole_number(key, v, "u64", n)) return false;
      out = n;
      return true;
    });
  }
  void env(std::string_view key, std::map<std::string, std::string>& out) {
    read(key, false, [&](const Json& v) {
      if (!v.is_object()) return fail(wrong_kind(key, v, "a map"));
      for (const auto& [name, value] : v.items()) {
        // The error names the outer key, "env", and not the variable whose value is no string.
        if (!value.is_string()) return fail(wrong_kind(key, value, "a string"));
        out[name] = value.get<std::string>();
      }
      return true;
    });
  }
  void any(std::string_view key, std::optional<Json>& out) {
    read(key, true, [&](const Json& v) {
      out = v;
      return true;
    });
  }
  void apps(std::string_view key, std::vector<ManagedApp>& out);

 private:
  // All accessors pass through here. Once an error is stored nothing more is read, so the error
  // reported is the first in the order of the accessor calls, not in the order of the document.
  // The bool that take returns is not used; a failure is known by error_ alone.
  template <class Take>
  void read(std::string_view key, bool null_is_none, const Take& take) {
    if (error_) return;
    auto it = object_.find(key);
    if (it == object_.end()) return;
    if (it->is_null() && null_is_none) return;
    take(*it);
  }

  // Returns false so that a lambda or helper can store the error and leave in one statement.
  bool fail(Error error) {
    error_ = std::move(error);
    return false;
  }
  bool text_of(std::string_view key, const Json& v, std::string& out) {
    if (!v.is_string()) return fail(wrong_kind(key, v, "a string"));
    out = v.get<std::string>();
    return true;
  }
  bool texts_of(std::string_view key, const Json& v, std::vector<std::string>& out) {
    if (!v.is_array()) return fail(wrong_kind(key, v, "a sequence"));
    for (const Json& element : v) {
      if (!element.is_string()) return fail(wrong_kind(key, element, "a string"));
      // Elements ahead of a bad one are already in the list when the check fails; that does no
      // harm, since a reader with an error makes its caller drop the whole record.
      out.push_back(element.get<std::string>());
    }
    return true;
  }
  // Only a number written without fraction and exponent reads as an integer; the JSON
  // reader keeps 10.0 and 1e3 as floating point, and numbers beyond 64 bits as well.
  bool whole_number(std::string_view key, const Json& v, std::string_view expected, uint64_t& out) {
    // The order of the tests matters: is_number_integer is also true for unsigned values, so they
    // must be taken first and only negative numbers reach the second test. For a u32 key, -5 gives
    // "invalid value: integer `-5`", while 10.0 falls through to "invalid type: floating point
    // `10.0`".
    if (v.is_number_unsigned()) {
      out = v.get<uint64_t>();
      return true;
    }
    if (v.is_number_integer()) {
      return fail(Error(fmt::format("`{}`: invalid value: integer `{}`, expected {}", key, v.get<int64_t>(), expected)));
    }
    return fail(wrong_kind(key, v, expected));
  }

  const Json& object_;
  std::optional<Error> error_;
};

void Fields::apps(std::string_view key, std::vector<ManagedApp>& out) {
  read(key, false, [&](const Json& v) {
    if (!v.is_array()) return fail(wrong_kind(key, v, "a sequence"));
    for (const Json& element : v) {
      if (!element.is_object()) return fail(wrong_kind(key, element, "struct ManagedApp"));
      ManagedApp app;
      // Every element gets a reader of its own, because the outer one looks keys up in the policy
      // object. Its error is copied outward unchanged, so the message names the app's key, such as
      // `command`, but neither "apps" nor the position of the element. One bad app fails the
      // entire document.
      Fields fields(element);
      fields.text("name", app.name);
      fields.text("command", app.command);
      fields.texts("args", app.args);
      fields.env("env", app.env);
      fields.text("description", app.description);
      if (fields.error()) return fail(*fields.error());
      out.push_back(std::move(app));
    }
    return true;
  });
}

}  // namespace

Result<TeamPolicy> parse_team_policy(std::string_view text) {
  auto tree = parse_json(text);
  if (!tree) return Error(tree.error());
  if (!tree->is_object()) {
    return Error(fmt::format("invalid type: {}, expected struct TeamPolicy", describe(*tree)));
  }
  // Works on the text because the parsed tree holds just one value per key, so a repetition can no
  // longer be seen there. As this runs before any field is read, a repeated key is reported ahead
  // of a value of the wrong kind.
  if (auto repeated = internal::repeated_record_member(text, "apps")) {
    return Error(fmt::format("duplicate field `{}`", *repeated));
  }

  TeamPolicy policy;
  Fields fields(*tree);
  fields.version("policy_version", policy.policy_version);
  fields.text("team_name", policy.team_name);
  fields.texts("allowed_extensions", policy.allowed_extensions);
  fields.texts("blocked_paths", policy.blocked_paths);
  fields.size("max_file_size_mb", policy.max_file_size_mb);
  fields.flag("allow_app_proxy", policy.allow_app_proxy);
  fields.flag("allow_write", policy.allow_write);
  fields.flag("allow_delete", policy.allow_delete);
  fields.flag("user_can_add_folders", policy.user_can_add_folders);
  fields.flag("user_can_change_permissions", policy.user_can_change_permissions);
  fields.apps("apps", policy.apps);
  fields.texts("allowed_ki", policy.allowed_ki);
  fields.texts("admins", policy.admins);
  fields.flag("force_activity_log", policy.force_activity_log);
  fields.text("activity_log_lang", policy.activity_log_lang);
  fields.any("app_permissions", policy.app_permissions);
  // Must stay behind the last accessor: until here a failed read shows only in the reader, and the
  // policy may be partly filled.
  if (fields.error()) return *fields.error();
  return policy;
}

}  // namespace tarvo::core
