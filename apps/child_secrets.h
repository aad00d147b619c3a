// The secrets one app child was given (its secret arguments and env values:
// core/app_secrets.h), kept so that what the child writes back can be shown
// without them. Real servers echo a rejected key in their error output ("invalid key
// sk-…"), and that output reaches our log lines and the pages.
//
// Values shorter than kShortestMaskedSecret characters are not masked: a one- to
// three-character value ("1", "on", "dev") occurs everywhere in ordinary output, masking
// it would garble every message, and it is no secret worth the name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json.h"

namespace tarvo::apps {

inline constexpr size_t kShortestMaskedSecret = 4;  // Unicode characters

class ChildSecrets {
 public:
  ChildSecrets() = default;

  // The secrets in `args` (core::secret_argument_values, opened) and in `env`
  // (core::secret_env_values, as given and, when sealed ("enc:v1:…"), also opened).
  ChildSecrets(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env);

  // `text` with every occurrence of each secret replaced by "********". Occurrences that
  // overlap or touch (two secrets sharing characters, one inside another) become one
  // mask, so no piece of either is left standing.
  std::string mask(std::string_view text) const;

  // Every text inside `value` masked (object keys are left alone).
  void mask_texts(core::Json& value) const;

 private:
  std::vector<std::string> values_;
};

}  // namespace tarvo::apps
