#include "core/app_secrets.h"

#include "core/sealing.h"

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

bool same_ascii_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Headers whose whole value is a credential whatever their name says.
constexpr std::string_view kCredentialHeaders[] = {"authorization", "proxy-authorization", "cookie"};

bool is_credential_header(std::string_view name) {
  for (std::string_view known : kCredentialHeaders) {
    if (same_ascii_letters(name, known)) return true;
  }
  return is_secret_env_name(name);
}

// Where the value of a credential header begins in `arg` ("Name: value", or joined to
// an option, "--header=Name: value"), after the blanks that follow the ":"; nothing when
// `arg` holds no such header. The value of a secret-looking option ("--password=key:x")
// is that option's secret as a whole, header or not.
std::optional<size_t> credential_header_value_start(std::string_view arg) {
  size_t header = 0;
  if (arg.starts_with("-")) {
    const size_t equals = arg.find('=');
    if (equals == std::string_view::npos || is_secret_env_name(arg.substr(0, equals))) return std::nullopt;
    header = equals + 1;
  }
  const size_t colon = arg.find(':', header);
  if (colon == std::string_view::npos || colon == header) return std::nullopt;
  const std::string_view name = arg.substr(header, colon - header);
  if (!std::all_of(name.begin(), name.end(), is_header_name_character) || !is_credential_header(name)) {
    return std::nullopt;
  }
  size_t value = colon + 1;
  while (value < arg.size() && (arg[value] == ' ' || arg[value] == '\t')) ++value;
  return value;
}

// Where the secret part of an argument begins: after a credential header's name, after
// the first "=", or at its start.
size_t secret_start(std::string_view arg, SecretPart part) {
  switch (part) {
    case SecretPart::kHeaderValue: return credential_header_value_start(arg).value_or(arg.size());
    case SecretPart::kValue: return arg.find('=') + 1;
    case SecretPart::kNone:
    case SecretPart::kWhole: break;
  }
  return 0;
}

// The texts of a JSON "args" array; an element that is no text reads as "", an ordinary
// word that no rule takes for a secret option or a secret.
std::vector<std::string> argument_texts(const Json& args) {
  std::vector<std::string> out;
  for (const Json& element : args) out.push_back(element.is_string() ? element.get<std::string>() : std::string());
  return out;
}

// The secret part of an argument (the header's value, the value after "=", or the whole).
std::string_view secret_of(std::string_view arg, SecretPart part) { return arg.substr(secret_start(arg, part)); }

// The argument with its secret part sealed; the same text when there is nothing to seal
// or sealing failed.
std::string sealed_argument(const std::string& arg, SecretPart part) {
  if (part == SecretPart::kNone) return arg;
  const std::string_view secret = secret_of(arg, part);
  if (secret.empty() || secret.starts_with(kSealedPrefix)) return arg;
  return std::string(arg.substr(0, arg.size() - secret.size())) + seal_secret(secret);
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

}  // namespace

std::vector<SecretPart> secret_argument_parts(const std::vector<std::string>& args) {
  std::vector<SecretPart> parts;
  parts.reserve(args.size());
  bool value_of_secret_option = false;
  for (const std::string& arg : args) {
    const size_t equals = arg.find('=');
    const bool named_value =
        equals != std::string::npos && is_secret_env_name(std::string_view(arg).substr(0, equals));
    SecretPart part = SecretPart::kNone;
    if (value_of_secret_option || arg.starts_with(kSealedPrefix)) {
      part = SecretPart::kWhole;
    } else if (named_value && std::string_view(arg).substr(equals + 1).starts_with(kSealedPrefix)) {
      part = SecretPart::kValue;
    } else if (credential_header_value_start(arg)) {
      part = SecretPart::kHeaderValue;
    } else if (named_value) {
      part = SecretPart::kValue;
    } else if (address_password(arg)) {
      part = SecretPart::kWhole;
    }
    parts.push_back(part);
    // "--token --token x": the second is the first one's value, and "x" an ordinary word.
    value_of_secret_option = !value_of_secret_option && is_secret_option(arg);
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
    const std::string_view secret = secret_of(args[i], parts[i]);
    if (parts[i] == SecretPart::kNone || !secret.starts_with(kSealedPrefix)) {
      out.push_back(args[i]);
    } else {
      out.push_back(args[i].substr(0, args[i].size() - secret.size()) + unseal_secret(secret));
    }
  }
  return out;
}

std::vector<std::string> secret_argument_values(const std::vector<std::string>& args) {
  const std::vector<std::string> opened = unsealed_arguments(args);
  const std::vector<SecretPart> parts = secret_argument_parts(opened);
  std::vector<std::string> out;
  for (size_t i = 0; i < opened.size(); ++i) {
    if (parts[i] == SecretPart::kNone) continue;
    const std::string_view secret = secret_of(opened[i], parts[i]);
    if (!secret.empty()) out.emplace_back(secret);
    if (auto password = address_password(secret)) out.emplace_back(*password);
    if (parts[i] == SecretPart::kHeaderValue) {
      if (auto credentials = credentials_after_scheme(secret)) out.emplace_back(*credentials);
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

void keep_masked_secrets(Json& entry, const Json* earlier) {
  if (!entry.is_object() || earlier == nullptr || !earlier->is_object()) return;
  Json* env = json_object(entry, "env");
  const Json* stored_env = json_object(*earlier, "env");
  if (env != nullptr && stored_env != nullptr) {
    for (auto& [name, value] : env->items()) {
      if (!is_secret_env_name(name) || value != kMaskedSecret) continue;
      const Json* stored = json_member(*stored_env, name);
      if (stored != nullptr && stored->is_string()) value = *stored;
    }
  }
  Json* args = json_array(entry, "args");
  const Json* stored_args = json_array(*earlier, "args");
  if (args == nullptr || stored_args == nullptr) return;
  const std::vector<std::string> stored_texts = argument_texts(*stored_args);
  const std::vector<SecretPart> stored_parts = secret_argument_parts(stored_texts);
  std::vector<std::string> shown(stored_texts.size());
  for (size_t j = 0; j < stored_texts.size(); ++j) {
    if (stored_parts[j] != SecretPart::kNone && (*stored_args)[j].is_string() &&
        !secret_of(stored_texts[j], stored_parts[j]).empty()) {
      shown[j] = masked_argument(stored_texts[j], stored_parts[j]);
    }
  }
  std::vector<bool> taken(stored_texts.size(), false);
  auto available = [&](size_t j, const std::string& text) {
    return j < stored_texts.size() && !taken[j] && !shown[j].empty() && shown[j] == text;
  };
  // The stored secret argument at the same place, else the first one not taken yet, that
  // was shown as this text.
  auto stored_for = [&](size_t i, const std::string& text) -> std::optional<size_t> {
    if (available(i, text)) return i;
    for (size_t j = 0; j < stored_texts.size(); ++j) {
      if (available(j, text)) return j;
    }
    return std::nullopt;
  };
  for (size_t i = 0; i < args->size(); ++i) {
    const Json& element = (*args)[i];
    if (!element.is_string() || element.get_ref<const std::string&>().find(kMaskedSecret) == std::string::npos) {
      continue;
    }
    if (auto j = stored_for(i, element.get<std::string>())) {
      taken[*j] = true;
      (*args)[i] = stored_texts[*j];
    }
  }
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
      if (!secret_of(text, parts[i]).empty()) element = masked_argument(text, parts[i]);
    }
  }
}

std::string masked_argument(std::string_view arg, SecretPart part) {
  if (part == SecretPart::kNone) return std::string(arg);
  if (part != SecretPart::kHeaderValue) return std::string(kMaskedSecret);
  return std::string(arg.substr(0, secret_start(arg, part))) + std::string(kMaskedSecret);
}

}  // namespace tarvo::core
