#include "apps/social_bridges.h"

#include <fmt/format.h>

#include <set>

#include "apps/app_processes.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/log_line.h"

namespace tarvo::apps {
namespace {

using core::Json;
using std::string;

constexpr std::string_view kBridgePrefix = core::kSocialBridgePrefix;

void log_line(const string& text) { platform::write_log_line(text); }

// A stored account that may have a bridge: its provider and family, or nothing.
struct BridgeAccount {
  string provider;
  string account_id;
  string family;
};

std::optional<BridgeAccount> bridge_account(const Json& element) {
  const string* provider = core::json_text(element, "provider");
  const string* token = core::json_text(element, "access_token");
  if (!provider || provider->empty() || !token || token->empty()) return std::nullopt;
  if (core::json_bool(element, "enabled") == false) return std::nullopt;
  auto family = social_provider_family(*provider);
  if (!family) return std::nullopt;
  return BridgeAccount{*provider, core::json_text_or(element, "account_id"), string(*family)};
}

// The families that a switched-on account with a token asks a bridge for.
std::set<string> wanted_families(const core::StateSnapshot& snapshot) {
  std::set<string> out;
  for (const Json& element : snapshot.social_connectors) {
    if (auto account = bridge_account(element)) out.insert(account->family);
  }
  return out;
}

bool is_registered(const string& name) {
  for (const RegisteredApp& app : registered_apps()) {
    if (app.name == name) return true;
  }
  return false;
}

}  // namespace

bool app_serves_social_family(const std::vector<core::AppEntry>& entries, std::string_view family) {
  const string marker = fmt::format("/social-connectors/{}/", family);
  for (const core::AppEntry& entry : entries) {
    if (auto provider = entry.env.find("TARVO_PROVIDER"); provider != entry.env.end()) {
      if (social_provider_family(provider->second) == family) return true;
    }
    for (const string& arg : entry.args) {
      string folded;
      for (char c : arg) {
        if (c == '\\') folded += '/';
        else folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
      }
      if (folded.find(marker) != string::npos) return true;
    }
  }
  return false;
}

Result<string> social_connectors_folder() {
  auto exe = platform::own_executable_path();
  if (!exe) return Error(exe.error());
  const size_t slash = exe->rfind('/');
  return (slash == string::npos ? string(".") : exe->substr(0, slash)) + "/social-connectors";
}

bool start_social_bridges(const core::StateSnapshot& snapshot) {
  log_line(fmt::format("[TARVO SOCIAL] Pruefe {} Connector(en) in State\n", snapshot.social_connectors.size()));
  auto folder = social_connectors_folder();
  std::set<string> handled;
  std::vector<core::AppEntry> bridges;
  for (const Json& element : snapshot.social_connectors) {
    auto account = bridge_account(element);
    if (!account || !handled.insert(account->family).second) continue;
    if (app_serves_social_family(snapshot.apps, account->family)) {
      log_line(fmt::format("[TARVO SOCIAL] '{}' nicht gebrueckt - App-Eintrag aus dem Katalog ist zustaendig\n",
                           account->family));
      continue;
    }
    const string name = string(kBridgePrefix) + account->family;
    if (is_registered(name)) continue;
    if (!folder) {
      log_line(fmt::format("[TARVO SOCIAL] Ressourcen-Verzeichnis nicht gefunden: {}\n", folder.error()));
      continue;
    }
    const string script = fmt::format("{}/{}/server.js", *folder, account->family);
    if (!platform::path_exists(script)) {
      log_line(fmt::format("[TARVO SOCIAL] server.js fehlt: {}\n", script));
      continue;
    }
    bridges.push_back(core::AppEntry{name, "node", {script},
                                     {{"TARVO_PROVIDER", account->provider}, {"TARVO_ACCOUNT", account->account_id}},
                                     true});
  }
  for (const core::AppEntry& bridge : bridges) {
    log_line(fmt::format("[TARVO SOCIAL] Bruecke fuer provider {} wird gestartet\n", bridge.name.substr(kBridgePrefix.size())));
  }
  return start_app_processes(std::move(bridges));
}

bool stop_superseded_bridges(const core::StateSnapshot& snapshot) {
  const std::set<string> wanted = wanted_families(snapshot);
  bool stopped = false;
  for (const RegisteredApp& app : registered_apps()) {
    if (!core::is_social_bridge_name(app.name)) continue;  // an app of the user's, not a bridge
    const string family = app.name.substr(kBridgePrefix.size());
    const char* why = nullptr;
    if (app_serves_social_family(snapshot.apps, family)) why = "der App-Eintrag ist zustaendig";
    else if (!wanted.contains(family)) why = "kein freigegebenes Konto";
    if (!why) continue;
    stop_app_process(app.name);
    log_line(fmt::format("[TARVO SOCIAL] Bruecke '{}' beendet - {}\n", app.name, why));
    stopped = true;
  }
  return stopped;
}

std::span<const core::CommandRow> social_bridge_page_commands() {
  static const core::CommandRow rows[] = {
      core::command_row("social_connectors_dir", core::BodyKind::kInline, [](core::CommandEnv&) -> Result<Json> {
        auto folder = social_connectors_folder();
        if (!folder) return Error(fmt::format("Ressourcen-Verzeichnis nicht gefunden: {}", folder.error()));
        return Json(*folder);
      }),
  };
  return rows;
}

}  // namespace tarvo::apps
