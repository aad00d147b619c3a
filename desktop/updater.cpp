#include "desktop/updater.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/product_info.h"
#include "core/outside_settings.h"
#include "desktop/minisign.h"
#include "mcp/app_registry.h"
#include "platform/child_process.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/http_client.h"
#include "platform/log_line.h"
#include "platform/opened_writes.h"
#include "platform/opener.h"
#include "platform/safe_open.h"

namespace tarvo::desktop {
namespace {

using core::Json;

constexpr size_t kManifestMaxBytes = 1024 * 1024;
constexpr size_t kDownloadMaxBytes = 512 * 1024 * 1024;

Result<void> check_address(const UpdaterConfig& config, const std::string& url) {
  if (url.rfind("https://", 0) == 0) return {};
  if (config.admit_loopback_http && (url.rfind("http://127.0.0.1:", 0) == 0 || url.rfind("http://127.0.0.1/", 0) == 0)) {
    return {};
  }
  return Error(fmt::format("Update-Adresse muss https sein: {}", url));
}

std::string status_text(long status) {
  std::string phrase = http_reason_phrase(status);
  return phrase.empty() ? std::to_string(status) : fmt::format("{} {}", status, phrase);
}

struct Version {
  uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;  // pre-release identifiers; empty for a release
};

std::optional<uint64_t> number_of(std::string_view text) {
  if (text.empty() || text.size() > 18 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

std::optional<Version> parse_version(std::string text) {
  if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.erase(0, 1);
  if (size_t plus = text.find('+'); plus != std::string::npos) text.resize(plus);
  Version version;
  if (size_t dash = text.find('-'); dash != std::string::npos) {
    std::string pre = text.substr(dash + 1);
    text.resize(dash);
    size_t start = 0;
    for (;;) {
      size_t dot = pre.find('.', start);
      std::string part = pre.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      if (part.empty()) return std::nullopt;
      version.pre.push_back(part);
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
  }
  size_t first = text.find('.');
  size_t second = first == std::string::npos ? std::string::npos : text.find('.', first + 1);
  if (second == std::string::npos) return std::nullopt;
  auto major = number_of(std::string_view(text).substr(0, first));
  auto minor = number_of(std::string_view(text).substr(first + 1, second - first - 1));
  auto patch = number_of(std::string_view(text).substr(second + 1));
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

int compare_pre(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? 1 : -1);
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    auto na = number_of(a[i]);
    auto nb = number_of(b[i]);
    if (na && nb) {
      if (*na != *nb) return *na < *nb ? -1 : 1;
    } else if (na || nb) {
      return na ? -1 : 1;  // numeric identifiers sort below alphanumeric ones
    } else if (a[i] != b[i]) {
      return a[i] < b[i] ? -1 : 1;
    }
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The verified bytes written where the running executable lies, keeping its mode.
Result<void> replace_executable(const std::string& exe, const std::string& bytes) {
  auto opened = platform::open_file(exe, platform::OpenFor::kReading);
  if (!opened) return Error(opened.error(), opened.error_kind());
  return platform::replace_opened_file_atomically(*opened, bytes);
}

// The verified bytes saved as `name` in the download folder, mode 0755. An entry of that
// name that is a link is not followed.
Result<std::string> save_to_downloads(const std::string& downloads, const std::string& name, const std::string& bytes) {
  if (auto made = platform::create_directories(downloads); !made) return Error(made.error());
  auto folder = platform::open_file(downloads, platform::OpenFor::kReading);
  if (!folder) return Error(folder.error());
  std::string path = folder->real_path() + "/" + name;
  auto existing = platform::open_in(*folder, name, platform::OpenFor::kReading);
  if (existing) {
    if (existing->real_path() != path) return Error(fmt::format("{} ist ein Verweis", path));
    if (auto replaced = platform::replace_opened_file_atomically(*existing, bytes); !replaced) return Error(replaced.error());
  } else if (auto created = platform::create_file_atomically_in(*folder, name, bytes); !created) {
    return Error(created.error());
  }
  auto saved = platform::open_in(*folder, name, platform::OpenFor::kReading);
  if (!saved) return Error(saved.error());
  if (auto mode = platform::set_opened_file_mode(*saved, 0755); !mode) return Error(mode.error());
  return path;
}

}  // namespace

UpdaterConfig updater_config() {
  UpdaterConfig config;
  config.endpoint = core::outside_setting(kUpdateEndpointSetting).value_or("");
  config.public_key = core::outside_setting(kUpdatePublicKeySetting).value_or("");
  config.admit_loopback_http = platform::env_text(kUpdateLoopbackSwitch) == "1";
  config.running_version = core::kAppVersion;
  return config;
}

std::optional<int> compare_versions(const std::string& a, const std::string& b) {
  auto va = parse_version(a);
  auto vb = parse_version(b);
  if (!va || !vb) return std::nullopt;
  if (va->major != vb->major) return va->major < vb->major ? -1 : 1;
  if (va->minor != vb->minor) return va->minor < vb->minor ? -1 : 1;
  if (va->patch != vb->patch) return va->patch < vb->patch ? -1 : 1;
  return compare_pre(va->pre, vb->pre);
}

std::string http_reason_phrase(long status) {
  static const std::pair<long, const char*> kPhrases[] = {
      {200, "OK"}, {201, "Created"}, {202, "Accepted"}, {204, "No Content"}, {206, "Partial Content"},
      {300, "Multiple Choices"}, {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"},
      {304, "Not Modified"}, {307, "Temporary Redirect"}, {308, "Permanent Redirect"}, {400, "Bad Request"},
      {401, "Unauthorized"}, {403, "Forbidden"}, {404, "Not Found"}, {405, "Method Not Allowed"},
      {406, "Not Acceptable"}, {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"},
      {413, "Content Too Large"}, {429, "Too Many Requests"}, {500, "Internal Server Error"},
      {501, "Not Implemented"}, {502, "Bad Gateway"}, {503, "Service Unavailable"}, {504, "Gateway Timeout"},
  };
  for (const auto& [code, phrase] : kPhrases) {
    if (code == status) return phrase;
  }
  return "";
}

Result<std::optional<AvailableUpdate>> check_update(const UpdaterConfig& config) {
  if (auto allowed = check_address(config, config.endpoint); !allowed) return Error(allowed.error());
  platform::HttpRequest request;
  request.url = config.endpoint;
  request.headers = {{"Accept", "application/json"}};
  request.max_body_bytes = kManifestMaxBytes;
  auto response = platform::http_request(request);
  if (!response) return Error(fmt::format("Update-Server nicht erreichbar: {}", response.error()));
  if (response->status < 200 || response->status > 299) {
    return Error(fmt::format("Update-Manifest nicht abrufbar: Status {}", status_text(response->status)));
  }
  Json manifest = Json::parse(response->body, nullptr, false);
  if (!manifest.is_object()) return Error("Update-Manifest ist kein gültiges JSON");
  auto version = manifest.find("version");
  if (version == manifest.end() || !version->is_string()) return Error("Update-Manifest ohne gültige Version");
  auto newer = compare_versions(version->get<std::string>(), config.running_version);
  if (!newer) return Error("Update-Manifest ohne gültige Version");
  if (*newer <= 0) return std::optional<AvailableUpdate>();

  AvailableUpdate update;
  update.version = version->get<std::string>();
  if (auto notes = manifest.find("notes"); notes != manifest.end() && notes->is_string()) update.notes = *notes;
  const Json* entry = &manifest;
  if (auto platforms = manifest.find("platforms"); platforms != manifest.end() && platforms->is_object()) {
    if (auto target = platforms->find(kUpdateTarget); target != platforms->end() && target->is_object()) entry = &*target;
  }
  auto url = entry->find("url");
  auto signature = entry->find("signature");
  if (url == entry->end() || !url->is_string() || signature == entry->end() || !signature->is_string()) {
    return Error(fmt::format("Kein Update für {} im Update-Manifest", kUpdateTarget));
  }
  update.url = *url;
  update.signature = *signature;
  return std::optional<AvailableUpdate>(std::move(update));
}

Json update_check_answer(const std::optional<AvailableUpdate>& update) {
  if (!update) return Json{{"available", false}};
  return Json{{"available", true}, {"notes", update->notes}, {"version", update->version}};
}

Result<std::string> download_update(const UpdaterConfig& config, const AvailableUpdate& update) {
  if (auto allowed = check_address(config, update.url); !allowed) return Error(allowed.error());
  platform::HttpRequest request;
  request.url = update.url;
  request.headers = {{"Accept", "application/octet-stream"}};
  request.max_body_bytes = kDownloadMaxBytes;
  request.body_limit = std::chrono::minutes(10);
  auto response = platform::http_request(request);
  if (!response) return Error(fmt::format("Download fehlgeschlagen: {}", response.error()));
  if (response->status < 200 || response->status > 299) {
    return Error(fmt::format("Download request failed with status: {}", status_text(response->status)));
  }
  if (auto verified = verify_minisign(response->body, update.signature, config.public_key); !verified) {
    return Error(fmt::format("Signaturpruefung fehlgeschlagen: {}", verified.error()));
  }
  return std::move(response->body);
}

Result<Json> install_update_to(const UpdaterConfig& config, const InstallTarget& target) {
  auto checked = check_update(config);
  if (!checked) return Error(checked.error());
  if (!*checked) return Error("Kein Update verfügbar");
  const AvailableUpdate& update = **checked;
  auto bytes = download_update(config, update);
  if (!bytes) return Error(bytes.error());

  if (auto replaced = replace_executable(target.exe, *bytes)) {
    platform::write_log_line(fmt::format("[TARVO UPDATE] {} installiert, Neustart\n", update.version));
    // The quit item's clean-up: this process's app processes end with it.
    mcp::stop_all_app_processes();
    if (auto restarted = target.restart(target.exe, target.arguments); !restarted) {
      return Error(fmt::format("Neustart fehlgeschlagen: {}", restarted.error()));
    }
    return Json(nullptr);
  } else {
    platform::write_log_line(
        fmt::format("[TARVO UPDATE] Programmdatei nicht ersetzbar ({}), wird gespeichert\n", replaced.error()));
  }
  if (!target.downloads) return Error("Update konnte nicht gespeichert werden: kein Download-Ordner");
  // The version names the file: one component, so that it cannot lead elsewhere.
  if (update.version.find('/') != std::string::npos || update.version.find('\0') != std::string::npos) {
    return Error("Update-Manifest ohne gültige Version");
  }
  auto saved = save_to_downloads(*target.downloads, fmt::format("tarvo-{}", update.version), *bytes);
  if (!saved) return Error(fmt::format("Update konnte nicht gespeichert werden: {}", saved.error()));
  if (target.show_in_folder) target.show_in_folder(*saved);
  return Json{{"saved", *saved}};
}

Result<Json> check_for_update() {
  auto checked = check_update(updater_config());
  if (!checked) return Error(checked.error());
  return update_check_answer(*checked);
}

Result<Json> install_update() {
  InstallTarget target;
  auto exe = platform::own_executable_path();
  if (!exe) return Error(fmt::format("Programmpfad nicht gefunden: {}", exe.error()));
  target.exe = *exe;
  auto arguments = platform::own_arguments();
  target.arguments = arguments && !arguments->empty() ? *arguments : std::vector<std::string>{*exe};
  target.downloads = platform::user_download_dir();
  target.restart = [](const std::string& program, const std::vector<std::string>& argv) -> Result<void> {
    auto started = platform::start_detached_process(program, argv);
    if (!started) return Error(started.error());
    std::fflush(nullptr);
    std::_Exit(0);
  };
  target.show_in_folder = [](const std::string& path) {
    (void)platform::open_with_system(path.substr(0, path.rfind('/')));
  };
  return install_update_to(updater_config(), target);
}

}  // namespace tarvo::desktop
