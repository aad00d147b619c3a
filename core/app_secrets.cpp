#include "core/app_secrets.h"

#include <fmt/format.h>

#include "core/json_reader.h"
#include "core/sealing.h"
#include "platform/plain_text.h"

#include <algorithm>

namespace tarvo::core {
namespace {

bool is_scheme_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '.';
}

bool is_secret_option(std::string_view arg) {
  return arg.starts_with("-") && arg.find('=') == std::string_view::npos && is_secret_env_name(arg);
}

bool is_header_name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view without_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

// Headers whose whole value is a credential whatever their name says.
constexpr std::string_view kCredentialHeaders[] = {"authorization", "proxy-authorization", "cookie"};

// The words before credentials in a header value, lower-case.
constexpr std::string_view kCredentialSchemes[] = {"bearer", "basic", "token"};

bool is_credential_name(std::string_view name) {
  const std::string lowered = platform::ascii_lower(std::string(name));
  for (std::string_view known : kCredentialHeaders) {
    if (lowered == known) return true;
  }
  return is_secret_env_name(name);
}

// The name before "=" as rule 6 judges it: without leading "-" and the blanks around it.
bool is_credential_option_name(std::string_view name) {
  name = without_blanks(name);
  while (name.starts_with("-")) name.remove_prefix(1);
  return is_credential_name(name);
}

// The token of credentials after a scheme ("abc" of "Bearer abc"), or nothing.
std::optional<std::string_view> scheme_credentials(std::string_view value) {
  value = without_blanks(value);
  const size_t blank = value.find_first_of(" \t");
  if (blank == std::string_view::npos) return std::nullopt;
  const std::string scheme = platform::ascii_lower(std::string(value.substr(0, blank)));
  if (std::find(std::begin(kCredentialSchemes), std::end(kCredentialSchemes), scheme) == std::end(kCredentialSchemes)) {
    return std::nullopt;
  }
  const std::string_view token = without_blanks(value.substr(blank));
  if (token.find_first_of(" \t") != std::string_view::npos) return std::nullopt;
  return token;
}

bool holds_credential_value(std::string_view value) {
  return value.starts_with(kSealedPrefix) || scheme_credentials(value).has_value();
}

// A header "Name: value" as rule 5 finds it in `arg`, whether or not it carries a
// credential: its name without the blanks around it, and where its value begins (after
// the blanks that follow the ":").
struct HeaderForm {
  std::string_view name;
  size_t value_start = 0;
};

std::optional<HeaderForm> header_form(std::string_view arg) {
  size_t header = 0;
  if (arg.size() > 2 && arg.starts_with("-H") && arg[2] != '=') {
    header = 2;  // curl's "-HName: value"
  } else if (arg.starts_with("-")) {
    // The value of a secret-looking option ("--password=key:x") is that option's secret
    // as a whole, header or not.
    const size_t equals = arg.find('=');
    if (equals == std::string_view::npos || is_secret_env_name(arg.substr(0, equals))) return std::nullopt;
    header = equals + 1;
  }
  const size_t colon = arg.find(':', header);
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view name = without_blanks(arg.substr(header, colon - header));
  if (name.empty() || !std::all_of(name.begin(), name.end(), is_header_name_character)) return std::nullopt;
  size_t value = colon + 1;
  while (value < arg.size() && is_blank(arg[value])) ++value;
  return HeaderForm{name, value};
}

// Where the value of a header that carries a credential begins in `arg` (rule 5).
std::optional<size_t> credential_header_value_start(std::string_view arg) {
  const std::optional<HeaderForm> header = header_form(arg);
  if (!header) return std::nullopt;
  if (!is_credential_name(header->name) && !holds_credential_value(arg.substr(header->value_start))) {
    return std::nullopt;
  }
  return header->value_start;
}

// Where the JSON of rule 3 may begin in `arg`: at its start, or after the first "=" when
// `any_name` or the name before it is no credential name. Nothing when no "{" or "["
// stands there.
std::optional<size_t> json_start(std::string_view arg, bool any_name) {
  auto opens_json = [&](size_t from) {
    const size_t first = arg.find_first_not_of(" \t\r\n", from);
    return first != std::string_view::npos && (arg[first] == '{' || arg[first] == '[');
  };
  if (opens_json(0)) return 0;
  const size_t equals = arg.find('=');
  if (equals == std::string_view::npos || (!any_name && is_credential_option_name(arg.substr(0, equals)))) {
    return std::nullopt;
  }
  if (opens_json(equals + 1)) return equals + 1;
  return std::nullopt;
}

// A text value of a JSON argument: where its JSON string stands in the argument (the
// quotation marks included), the name of the member whose value it is ("" in an array)
// and the text with its escapes decoded.
struct JsonText {
  size_t begin = 0;
  size_t end = 0;
  std::string member;
  std::string text;
};

// The text values of the JSON object or array that fills `arg` from `start`; nothing
// when the rest of `arg` is no such JSON.
std::optional<std::vector<JsonText>> json_texts(std::string_view arg, size_t start) {
  std::vector<JsonText> out;
  JsonReader reader(arg.substr(start));
  reader.on_text_values([&](const JsonTextValue& value) {
    out.push_back(JsonText{start + value.begin, start + value.end, std::string(value.member), std::string(value.text)});
  });
  Json tree;
  if (!reader.read_value(tree) || !reader.finish() || !(tree.is_object() || tree.is_array())) return std::nullopt;
  return out;
}

SecretPart lone_part(std::string_view arg, bool json);

// One secret of an argument: its bytes [begin, end) in the argument as stored (inside
// JSON, between the quotation marks, escapes and all) and its text (inside JSON, the
// escapes decoded).
struct SecretSpan {
  size_t begin = 0;
  size_t end = 0;
  std::string text;
};

// The secret texts of a JSON argument (rule 3), or nothing when `arg` is none.
std::optional<std::vector<SecretSpan>> json_secret_spans(std::string_view arg) {
  const std::optional<size_t> start = json_start(arg, false);
  if (!start) return std::nullopt;
  const std::optional<std::vector<JsonText>> texts = json_texts(arg, *start);
  if (!texts) return std::nullopt;
  std::vector<SecretSpan> out;
  for (const JsonText& value : *texts) {
    if (is_credential_name(value.member) || lone_part(value.text, false) != SecretPart::kNone) {
      out.push_back(SecretSpan{value.begin + 1, value.end - 1, std::string(value.text)});
    }
  }
  return out;
}

// Rules 2 to 8 for an argument on its own; rule 3 only when `json`.
SecretPart lone_part(std::string_view arg, bool json) {
  if (arg.starts_with(kSealedPrefix)) return SecretPart::kWhole;
  if (json) {
    if (auto spans = json_secret_spans(arg)) return spans->empty() ? SecretPart::kNone : SecretPart::kJsonTexts;
  }
  const size_t equals = arg.find('=');
  const std::string_view value = equals == std::string_view::npos ? std::string_view() : arg.substr(equals + 1);
  if (equals != std::string_view::npos && is_secret_env_name(arg.substr(0, equals)) &&
      value.starts_with(kSealedPrefix)) {
    return SecretPart::kValue;
  }
  if (credential_header_value_start(arg)) return SecretPart::kHeaderValue;
  if (equals != std::string_view::npos &&
      (is_credential_option_name(arg.substr(0, equals)) || holds_credential_value(value))) {
    return SecretPart::kValue;
  }
  if (scheme_credentials(arg) || address_password(arg)) return SecretPart::kWhole;
  return SecretPart::kNone;
}

// The secrets of an argument of the given part, in the order of the text.
std::vector<SecretSpan> secret_spans(std::string_view arg, SecretPart part) {
  size_t start = 0;
  switch (part) {
    case SecretPart::kNone: return {};
    case SecretPart::kJsonTexts: return json_secret_spans(arg).value_or(std::vector<SecretSpan>());
    case SecretPart::kHeaderValue: start = credential_header_value_start(arg).value_or(arg.size()); break;
    case SecretPart::kValue: start = arg.find('=') + 1; break;
    case SecretPart::kWhole: break;
  }
  return {SecretSpan{start, arg.size(), std::string(arg.substr(start))}};
}

bool has_secret(std::string_view arg, SecretPart part) {
  const std::vector<SecretSpan> spans = secret_spans(arg, part);
  return std::any_of(spans.begin(), spans.end(), [](const SecretSpan& span) { return span.end > span.begin; });
}

// `arg` with each secret's bytes given to `change` (which answers their new bytes, or
// nothing to leave them), the last first so that the places before stay right.
template <class Change>
std::string changed_secrets(const std::string& arg, SecretPart part, Change change) {
  std::string out = arg;
  const std::vector<SecretSpan> spans = secret_spans(arg, part);
  for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
    const std::optional<std::string> now = change(std::string_view(arg).substr(span->begin, span->end - span->begin));
    if (now) out.replace(span->begin, span->end - span->begin, *now);
  }
  return out;
}

// The argument with its secrets sealed; the same text when there is nothing to seal or
// sealing failed.
std::string sealed_argument(const std::string& arg, SecretPart part) {
  return changed_secrets(arg, part, [](std::string_view secret) -> std::optional<std::string> {
    if (secret.empty() || secret.starts_with(kSealedPrefix)) return std::nullopt;
    return seal_secret(secret);
  });
}

// The texts of a JSON "args" array; an element that is no text reads as "", an ordinary
// word that no rule takes for a secret option or a secret.
std::vector<std::string> argument_texts(const Json& args) {
  std::vector<std::string> out;
  for (const Json& element : args) out.push_back(element.is_string() ? element.get<std::string>() : std::string());
  return out;
}

// The credentials of a header value after its scheme ("Bearer abc", "Basic dXNl…"):
// what follows the first blanks; nothing for a value without blanks.
std::optional<std::string_view> credentials_after_scheme(std::string_view value) {
  const size_t blank = value.find_first_of(" \t");
  if (blank == std::string_view::npos) return std::nullopt;
  const size_t start = value.find_first_not_of(" \t", blank);
  if (start == std::string_view::npos) return std::nullopt;
  return value.substr(start);
}

// A value that is the mask, alone or after a scheme.
bool is_mask(std::string_view value) {
  value = without_blanks(value);
  return value == kMaskedSecret || scheme_credentials(value) == kMaskedSecret;
}

// Whether an argument holds the mask as a value: the whole, after its first "=", as a
// header's value whatever the header's name, or as a text inside JSON.
bool carries_mask(std::string_view arg) {
  if (is_mask(arg)) return true;
  if (auto header = header_form(arg); header && is_mask(arg.substr(header->value_start))) return true;
  const size_t equals = arg.find('=');
  if (equals != std::string_view::npos && is_mask(arg.substr(equals + 1))) return true;
  const std::optional<size_t> start = json_start(arg, true);
  const auto texts = start ? json_texts(arg, *start) : std::nullopt;
  return texts && std::any_of(texts->begin(), texts->end(), [](const JsonText& value) { return is_mask(value.text); });
}

Error mask_without_value(std::string_view what) {
  return Error(fmt::format("Bitte gib den Wert für „{}“ ein: {} steht nur für einen schon gespeicherten Wert.", what,
                           kMaskedSecret));
}

}  // namespace

std::vector<SecretPart> secret_argument_parts(const std::vector<std::string>& args) {
  std::vector<SecretPart> parts;
  parts.reserve(args.size());
  bool value_of_secret_option = false;
  for (const std::string& arg : args) {
    const SecretPart lone = lone_part(arg, true);
    parts.push_back(value_of_secret_option ? SecretPart::kWhole : lone);
    // "--token --token x": the second is the first one's value, and "x" an ordinary word.
    // An argument that holds a secret of its own ("-HX-Api-Key: k") waits for no value.
    value_of_secret_option = !value_of_secret_option && lone == SecretPart::kNone && is_secret_option(arg);
  }
  return parts;
}

std::optional<std::string_view> address_password(std::string_view arg) {
  const size_t marker = arg.find("://");
  if (marker == std::string_view::npos || marker == 0 || !is_scheme_character(arg[marker - 1])) return std::nullopt;
  const size_t authority_start = marker + 3;
  size_t authority_end = arg.find_first_of("/?#", authority_start);
  if (authority_end == std::string_view::npos) authority_end = arg.size();
  const std::string_view authority = arg.substr(authority_start, authority_end - authority_start);
  const size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view user_info = authority.substr(0, at);
  const size_t colon = user_info.find(':');
  if (colon == std::string_view::npos || colon + 1 == user_info.size()) return std::nullopt;
  return user_info.substr(colon + 1);
}

std::vector<std::string> unsealed_arguments(const std::vector<std::string>& args) {
  const std::vector<SecretPart> parts = secret_argument_parts(args);
  std::vector<std::string> out;
  out.reserve(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    out.push_back(changed_secrets(args[i], parts[i], [](std::string_view secret) -> std::optional<std::string> {
      if (!secret.starts_with(kSealedPrefix)) return std::nullopt;
      return unseal_secret(secret);
    }));
  }
  return out;
}

std::vector<std::string> secret_argument_values(const std::vector<std::string>& args) {
  const std::vector<std::string> opened = unsealed_arguments(args);
  const std::vector<SecretPart> parts = secret_argument_parts(opened);
  std::vector<std::string> out;
  for (size_t i = 0; i < opened.size(); ++i) {
    for (const SecretSpan& span : secret_spans(opened[i], parts[i])) {
      const std::string_view secret = span.text;
      if (!secret.empty()) out.emplace_back(secret);
      if (auto password = address_password(secret)) out.emplace_back(*password);
      const auto credentials =
          parts[i] == SecretPart::kHeaderValue ? credentials_after_scheme(secret) : scheme_credentials(secret);
      if (credentials && !credentials->empty()) out.emplace_back(*credentials);
    }
  }
  return out;
}

int seal_app_entry_secrets(Json& entry) {
  if (!entry.is_object()) return 0;
  int count = 0;
  if (Json* env = json_object(entry, "env")) {
    for (auto& [name, value] : env->items()) {
      if (is_secret_env_name(name) && seal_json_value_in_place(value)) ++count;
    }
  }
  if (Json* args = json_array(entry, "args")) {
    const std::vector<SecretPart> parts = secret_argument_parts(argument_texts(*args));
    for (size_t i = 0; i < args->size(); ++i) {
      Json& element = (*args)[i];
      if (!element.is_string()) continue;
      std::string sealed = sealed_argument(element.get<std::string>(), parts[i]);
      if (sealed == element.get_ref<const std::string&>()) continue;
      element = std::move(sealed);
      ++count;
    }
  }
  return count;
}

Result<void> keep_masked_secrets(Json& entry, const Json* earlier) {
  if (!entry.is_object()) return {};
  const bool has_earlier = earlier != nullptr && earlier->is_object();
  if (Json* env = json_object(entry, "env")) {
    const Json* stored_env = has_earlier ? json_object(*earlier, "env") : nullptr;
    for (auto& [name, value] : env->items()) {
      if (!is_secret_env_name(name) || !value.is_string()) continue;
      if (value == kMaskedSecret && stored_env != nullptr) {
        const Json* stored = json_member(*stored_env, name);
        if (stored != nullptr && stored->is_string()) value = *stored;
      }
      if (is_mask(unseal_secret(value.get_ref<const std::string&>()))) return mask_without_value(name);
    }
  }
  Json* args = json_array(entry, "args");
  if (args == nullptr) return {};
  const std::vector<std::string> sent = argument_texts(*args);
  const Json* stored_args = has_earlier ? json_array(*earlier, "args") : nullptr;
  if (stored_args != nullptr) {
    const std::vector<std::string> stored_texts = argument_texts(*stored_args);
    const std::vector<SecretPart> stored_parts = secret_argument_parts(stored_texts);
    std::vector<std::string> shown(stored_texts.size());
    for (size_t j = 0; j < stored_texts.size(); ++j) {
      if ((*stored_args)[j].is_string() && has_secret(stored_texts[j], stored_parts[j])) {
        shown[j] = masked_argument(stored_texts[j], stored_parts[j]);
      }
    }
    std::vector<bool> taken(stored_texts.size(), false);
    auto available = [&](size_t j, const std::string& text) {
      return j < stored_texts.size() && !taken[j] && !shown[j].empty() && shown[j] == text;
    };
    // The stored secret argument at the same place, else the first one not taken yet,
    // that was shown as this text.
    auto stored_for = [&](size_t i, const std::string& text) -> std::optional<size_t> {
      if (available(i, text)) return i;
      for (size_t j = 0; j < stored_texts.size(); ++j) {
        if (available(j, text)) return j;
      }
      return std::nullopt;
    };
    for (size_t i = 0; i < args->size(); ++i) {
      if (!(*args)[i].is_string() || sent[i].find(kMaskedSecret) == std::string::npos) continue;
      if (auto j = stored_for(i, sent[i])) {
        taken[*j] = true;
        (*args)[i] = stored_texts[*j];
      }
    }
  }
  const std::vector<std::string> opened = unsealed_arguments(argument_texts(*args));
  const std::vector<SecretPart> sent_parts = secret_argument_parts(sent);
  for (size_t i = 0; i < opened.size(); ++i) {
    if ((*args)[i].is_string() && carries_mask(opened[i])) return mask_without_value(masked_argument(sent[i], sent_parts[i]));
  }
  return {};
}

void mask_app_entry_secrets(Json& entry) {
  if (!entry.is_object()) return;
  if (Json* env = json_object(entry, "env")) {
    for (auto& [name, value] : env->items()) {
      if (!value.is_string()) continue;
      std::string plain = unseal_secret(value.get_ref<const std::string&>());
      value = is_secret_env_name(name) && !plain.empty() ? std::string(kMaskedSecret) : std::move(plain);
    }
  }
  if (Json* args = json_array(entry, "args")) {
    const std::vector<SecretPart> parts = secret_argument_parts(argument_texts(*args));
    for (size_t i = 0; i < args->size(); ++i) {
      Json& element = (*args)[i];
      if (!element.is_string() || parts[i] == SecretPart::kNone) continue;
      const std::string& text = element.get_ref<const std::string&>();
      if (has_secret(text, parts[i])) element = masked_argument(text, parts[i]);
    }
  }
}

std::string masked_argument(std::string_view arg, SecretPart part) {
  switch (part) {
    case SecretPart::kNone: return std::string(arg);
    case SecretPart::kHeaderValue:
      return std::string(arg.substr(0, credential_header_value_start(arg).value_or(arg.size()))) +
             std::string(kMaskedSecret);
    case SecretPart::kJsonTexts:
      // An empty text stays what it is, so the JSON still says which members are empty.
      return changed_secrets(std::string(arg), part, [](std::string_view secret) -> std::optional<std::string> {
        if (secret.empty()) return std::nullopt;
        return std::string(kMaskedSecret);
      });
    case SecretPart::kValue:
    case SecretPart::kWhole: break;
  }
  return std::string(kMaskedSecret);
}

}  // namespace tarvo::core
