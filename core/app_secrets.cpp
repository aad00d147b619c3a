#include "core/app_secrets.h"

#include "core/sealing.h"

namespace tarvo::core {
namespace {

bool is_scheme_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '.';
}

bool is_secret_option(std::string_view arg) {
  return arg.starts_with("-") && arg.find('=') == std::string_view::npos && is_secret_env_name(arg);
}

// The texts of a JSON "args" array; an element that is no text reads as "", an ordinary
// word that no rule takes for a secret option or a secret.
std::vector<std::string> argument_texts(const Json& args) {
  std::vector<std::string> out;
  for (const Json& element : args) out.push_back(element.is_string() ? element.get<std::string>() : std::string());
  return out;
}

// The secret part of an argument (the value of a rule-3 argument, else the whole).
std::string_view secret_of(std::string_view arg, SecretPart part) {
  return part == SecretPart::kValue ? arg.substr(arg.find('=') + 1) : arg;
}

// The argument with its secret part sealed; the same text when there is nothing to seal
// or sealing failed.
std::string sealed_argument(const std::string& arg, SecretPart part) {
  if (part == SecretPart::kNone) return arg;
  const std::string_view secret = secret_of(arg, part);
  if (secret.empty() || secret.starts_with(kSealedPrefix)) return arg;
  return std::string(arg.substr(0, arg.size() - secret.size())) + seal_secret(secret);
}

}  // namespace

std::vector<SecretPart> secret_argument_parts(const std::vector<std::string>& args) {
  std::vector<SecretPart> parts;
  parts.reserve(args.size());
  bool value_of_secret_option = false;
  for (const std::string& arg : args) {
    const size_t equals = arg.find('=');
    SecretPart part = SecretPart::kNone;
    if (value_of_secret_option || arg.starts_with(kSealedPrefix)) {
      part = SecretPart::kWhole;
    } else if (equals != std::string::npos && is_secret_env_name(std::string_view(arg).substr(0, equals))) {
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
  std::vector<bool> taken(stored_texts.size(), false);
  auto available = [&](size_t j) {
    return j < stored_texts.size() && !taken[j] && stored_parts[j] != SecretPart::kNone &&
           (*stored_args)[j].is_string();
  };
  // The stored secret argument at the same place, else the first one not taken yet.
  auto stored_for = [&](size_t i) -> std::optional<size_t> {
    if (available(i)) return i;
    for (size_t j = 0; j < stored_texts.size(); ++j) {
      if (available(j)) return j;
    }
    return std::nullopt;
  };
  for (size_t i = 0; i < args->size(); ++i) {
    if ((*args)[i] != kMaskedSecret) continue;
    if (auto j = stored_for(i)) {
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
      if (!secret_of(element.get<std::string>(), parts[i]).empty()) element = std::string(kMaskedSecret);
    }
  }
}

}  // namespace tarvo::core
