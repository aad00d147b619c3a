/*
 * Checks a call's JSON value against its declared arguments and copies the accepted values into an
 * Arguments, read by index afterwards. take_arguments looks up each spec's key and
 * describe_mismatch picks the check for its kind, where an empty description means that the value
 * fits. The first failure ends the loop, so no partly filled Arguments gets out.
 */
#include "shell/internal/arguments.h"

#include <fmt/format.h>

#include "core/json_mismatch.h"

namespace tarvo::shell::internal {
namespace {

// A map's members must all be of one kind: the first that is not decides the text.
std::string describe_map_mismatch(const Json& value, ArgKind member_kind) {
  if (!value.is_object()) return fmt::format("invalid type: {}, expected a map", core::describe_json_value(value));
  for (const auto& [name, member] : value.items()) {
    // member_kind is the kind of the whole map: kTextMap asks for strings, everything else for
    // booleans, so a further map kind needs its own branch. For kBoolMap, {"a": true, "b": 1}
    // fails with the text for b's value.
    std::string text = member_kind == ArgKind::kTextMap ? core::describe_text_mismatch(member)
                                                        : core::describe_bool_mismatch(member);
    if (!text.empty()) return text;
  }
  return "";
}

std::string describe_mismatch(const Json& value, ArgKind kind) {
  switch (kind) {
    case ArgKind::kText: return core::describe_text_mismatch(value);
    case ArgKind::kBool: return core::describe_bool_mismatch(value);
    case ArgKind::kU64: return core::describe_u64_mismatch(value);
    case ArgKind::kI64: return core::describe_i64_mismatch(value);
    case ArgKind::kTexts: return core::describe_texts_mismatch(value);
    case ArgKind::kTextMap:
    case ArgKind::kBoolMap: return describe_map_mismatch(value, kind);
  }
  return "";
}

}  // namespace

std::optional<std::string> Arguments::optional_text(size_t i) const {
  // given is asked first because an argument left out is stored as null, which text cannot read as
  // a string.
  return given(i) ? std::optional<std::string>(text(i)) : std::nullopt;
}

std::optional<bool> Arguments::optional_flag(size_t i) const {
  return given(i) ? std::optional<bool>(flag(i)) : std::nullopt;
}

std::optional<uint64_t> Arguments::optional_u64(size_t i) const {
  return given(i) ? std::optional<uint64_t>(u64(i)) : std::nullopt;
}

Result<Arguments> take_arguments(std::string_view command, std::span<const ArgSpec> specs, const Json& args) {
  std::vector<Json> values;
  values.reserve(specs.size());
  for (const ArgSpec& spec : specs) {
    auto invalid = [&](const std::string& why) {
      return Error(fmt::format("invalid args `{}` for command `{}`: {}", spec.key, command, why));
    };
    const Json* value = core::json_member(args, spec.key);
    if (value == nullptr || (spec.optional && value->is_null())) {
      if (!spec.optional) return invalid(fmt::format("command {} missing required key {}", command, spec.key));
      // The null holds the place so that indexes match the declarations: with specs a, b, c and an
      // optional b left out, c is still at 2.
      values.emplace_back(nullptr);
      continue;
    }
    if (std::string mismatch = describe_mismatch(*value, spec.kind); !mismatch.empty()) return invalid(mismatch);
    values.push_back(*value);
  }
  return Arguments(std::move(values));
}

}  // namespace tarvo::shell::internal
