/*
 * Collects the secrets found in an app's arguments and environment once, at construction, and then
 * replaces them in texts and JSON trees. The masking methods only read that list.
 */
#include "apps/child_secrets.h"

#include <algorithm>

#include "core/app_secrets.h"
#include "core/unicode.h"

namespace tarvo::apps {
namespace {

size_t character_count(std::string_view text) {
  size_t count = 0;
  for (size_t pos = 0; pos < text.size(); ++count) core::next_code_point(text, pos);
  return count;
}

}  // namespace

ChildSecrets::ChildSecrets(const std::vector<std::string>& args,
                           const std::vector<std::pair<std::string, std::string>>& env) {
  std::vector<std::string> found = core::secret_argument_values(args);
  for (std::string& value : core::secret_env_values(env)) found.push_back(std::move(value));
  for (std::string& value : found) {
    // Length counts code points, not bytes: "äää" has six bytes but counts as 3.
    if (character_count(value) < kShortestMaskedSecret) continue;
    if (std::find(values_.begin(), values_.end(), value) == values_.end()) values_.push_back(std::move(value));
  }
}

std::string ChildSecrets::mask(std::string_view text) const {
  // Every occurrence of every secret marks its bytes; each run of marked bytes becomes
  // one mask.
  std::vector<bool> covered(text.size(), false);
  bool any = false;
  for (const std::string& value : values_) {
    // Searching on from at + 1 also finds overlapping occurrences: "abab" in "ababab" matches at 0
    // and 2, so all six bytes are covered and become one mask.
    for (size_t at = text.find(value); at != std::string_view::npos; at = text.find(value, at + 1)) {
      std::fill(covered.begin() + static_cast<std::ptrdiff_t>(at),
                covered.begin() + static_cast<std::ptrdiff_t>(at + value.size()), true);
      any = true;
    }
  }
  if (!any) return std::string(text);
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (!covered[i]) {
      out.push_back(text[i++]);
      continue;
    }
    out += core::kMaskedSecret;
    while (i < text.size() && covered[i]) ++i;
  }
  return out;
}

// Walks arrays and objects recursively and changes text values in place; object keys, numbers and
// booleans stay as they are.
void ChildSecrets::mask_texts(core::Json& value) const {
  if (values_.empty()) return;
  if (value.is_string()) {
    value = mask(value.get_ref<const std::string&>());
  } else if (value.is_array() || value.is_object()) {
    for (core::Json& element : value) mask_texts(element);
  }
}

}  // namespace tarvo::apps
