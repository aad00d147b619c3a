#include "accounts/social_sign_in.h"

#include <fmt/format.h>

#include <charconv>
#include <climits>
#include <map>
#include <mutex>

#include "accounts/cloud_connectors.h"
#include "accounts/cloud_paths.h"
#include "accounts/cloud_sign_in.h"
#include "accounts/internal/callback_wait.h"
#include "accounts/social_connectors.h"
#include "core/outside_settings.h"
#include "platform/http_client.h"
#include "platform/log_line.h"
#include "platform/loopback_listener.h"
#include "platform/random.h"

namespace tarvo::accounts {
namespace {

using core::Json;
using std::optional;
using std::string;

constexpr const char* kSuccessPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Tarvo</title></head>"
    "<body style=\"font-family:sans-serif;text-align:center;padding:80px;background:#f9fafb\">"
    "<h2 style=\"color:#003c20\">&#10003; Tarvo verbunden</h2>"
    "<p style=\"color:#555\">Konto erfolgreich verbunden.<br>Du kannst dieses Fenster schlie&szlig;en.</p>"
    "</body></html>";
constexpr const char* kFailurePage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Tarvo</title></head>"
    "<body style=\"font-family:sans-serif;text-align:center;padding:80px\">"
    "<h2 style=\"color:#c00\">Verbindung fehlgeschlagen</h2><p>Bitte versuche es erneut.</p></body></html>";

string address_setting(const char* name, const char* env, const char* fallback) {
  string value = core::outside_setting({name, env, fallback}).value_or("");
  while (!value.empty() && value.back() == '/') value.pop_back();
  return value;
}

void log_line(const string& text) { platform::write_log_line(text); }

// The callback's query: after the first "?", pieces split at "&", each at its first "=";
// a later key replaces an earlier one; a piece without "=" is ignored.
std::map<string, string> callback_parameters(std::string_view target) {
  std::map<string, string> out;
  size_t q = target.find('?');
  std::string_view query = q == std::string_view::npos ? target : target.substr(q + 1);
  while (!query.empty()) {
    size_t end = query.find('&');
    std::string_view piece = query.substr(0, end);
    if (size_t eq = piece.find('='); eq != std::string_view::npos) {
      out[url_decode_form(piece.substr(0, eq))] = url_decode_form(piece.substr(eq + 1));
    }
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return out;
}

// The sign-in that waits for the browser, if any, and whether the user cancelled it. Each
// wait gets its own number, so a cancel never reaches a later sign-in.
struct WaitingSignIn {
  std::mutex mutex;
  uint64_t number = 0;
  bool waiting = false;
  bool cancelled = false;
};
WaitingSignIn& waiting_sign_in() {
  static WaitingSignIn waiting;
  return waiting;
}

// Marks one wait from construction to destruction.
class WaitMark {
 public:
  WaitMark() {
    WaitingSignIn& w = waiting_sign_in();
    std::lock_guard lock(w.mutex);
    number_ = ++w.number;
    w.waiting = true;
    w.cancelled = false;
  }
  ~WaitMark() {
    WaitingSignIn& w = waiting_sign_in();
    std::lock_guard lock(w.mutex);
    if (w.number == number_) w.waiting = false;
  }
  WaitMark(const WaitMark&) = delete;
  WaitMark& operator=(const WaitMark&) = delete;
  bool cancelled() const {
    WaitingSignIn& w = waiting_sign_in();
    std::lock_guard lock(w.mutex);
    return w.number == number_ && w.cancelled;
  }

 private:
  uint64_t number_ = 0;
};

// Waits for the request that carries `state`: its ticket, or the relay's refusal. Every
// other request is answered with the failure page and ignored.
Result<string> wait_for_ticket(platform::LoopbackListener& listener, const string& state) {
  WaitMark mark;
  auto stopped = [&mark] { return mark.cancelled(); };
  return internal::wait_for_callback(listener, [&](const platform::LoopbackRequest& request) -> internal::CallbackStep {
    auto params = callback_parameters(request.target);
    auto echoed = params.find("state");
    if (echoed == params.end() || echoed->second != state) {
      return {{200, "text/html; charset=utf-8", kFailurePage}, std::nullopt};
    }
    if (auto ticket = params.find("ticket"); ticket != params.end()) {
      return {{200, "text/html; charset=utf-8", kSuccessPage}, ticket->second};
    }
    auto error = params.find("error");
    return {{200, "text/html; charset=utf-8", kFailurePage},
            Error(fmt::format("OAuth abgelehnt: {}", error == params.end() ? "Unbekannt" : error->second))};
  }, stopped);
}

// Steps from the listener to the fetched record; every failure is the sign-in's text.
Result<SocialConnector> fetch_signed_in_record(std::string_view provider) {
  auto port = social_callback_port();
  if (!port) return Error(port.error());
  auto listener = platform::LoopbackListener::open(*port);
  if (!listener) return Error(fmt::format("OAuth-Server Fehler (Port {} belegt?): {}", *port, listener.error()));
  const string state = platform::random_uuid_v4();
  const string start = fmt::format("{}/start.php?provider={}&port={}&state={}", social_relay_base(), url_encode(provider),
                                   *port, url_encode(state));
  if (auto opened = open_in_browser(start); !opened) return Error(opened.error());
  auto ticket = wait_for_ticket(*listener, state);
  if (!ticket) return Error(ticket.error());

  platform::HttpRequest fetch;
  fetch.url = fmt::format("{}/fetch.php?ticket={}", social_relay_base(), url_encode(*ticket));
  auto answer = platform::http_request(fetch);
  if (!answer) return Error(fmt::format("Verbindung zum Tarvo-Server fehlgeschlagen: {}", answer.error()));
  auto body = core::parse_json(answer->body);
  if (!body) return Error(fmt::format("Antwort des Servers unlesbar: {}", body.error()));
  if (const string* error = core::json_text(*body, "error")) {
    return Error(fmt::format("Verbindung fehlgeschlagen: {}", *error));
  }
  auto record = read_social_connector(*body);
  if (!record) return Error(fmt::format("Konto-Daten unlesbar: {}", record.error()));
  if (!record->access_token) return Error("Kein Token erhalten – bitte erneut verbinden.");
  return record;
}

// Copies the members of the relay's refresh answer that have the right kind.
void take_refresh_answer(const Json& answer, SocialConnector& record) {
  const std::pair<const char*, optional<string>*> texts[] = {{"access_token", &record.access_token},
                                                             {"refresh_token", &record.refresh_token},
                                                             {"page_token", &record.page_token},
                                                             {"page_id", &record.page_id},
                                                             {"ig_user_id", &record.ig_user_id}};
  for (const auto& [key, into] : texts) {
    if (const string* value = core::json_text(answer, key)) *into = *value;
  }
  if (const Json* expiry = core::json_member(answer, "token_expiry"); expiry && expiry->is_number_integer()) {
    if (!(expiry->is_number_unsigned() && expiry->get<uint64_t>() > uint64_t(INT64_MAX))) {
      record.token_expiry = expiry->get<int64_t>();
    }
  }
}

Result<void> refresh_through_relay(SocialConnector& record) {
  auto nullable = [](const optional<string>& value) { return value ? Json(*value) : Json(nullptr); };
  Json body = {{"provider", record.provider},
               {"account_id", record.account_id},
               {"access_token", nullable(record.access_token)},
               {"refresh_token", nullable(record.refresh_token)}};
  platform::HttpRequest request;
  request.method = "POST";
  request.url = social_relay_base() + "/refresh.php";
  request.headers.emplace_back("Content-Type", "application/json");
  request.body = body.dump();
  auto answer = platform::http_request(request);
  if (!answer) return Error(fmt::format("Server nicht erreichbar: {}", answer.error()));
  auto parsed = core::parse_json(answer->body);
  if (!parsed) return Error(fmt::format("Server-Antwort unlesbar: {}", parsed.error()));
  if (const string* error = core::json_text(*parsed, "error")) return Error(fmt::format("{} – bitte neu anmelden.", *error));
  take_refresh_answer(*parsed, record);
  return {};
}

platform::HttpRequest linkedin_request(const string& path, const string& token) {
  platform::HttpRequest request;
  request.url = linkedin_api_host() + path;
  request.headers = {{"Authorization", "Bearer " + token},
                     {"X-Restli-Protocol-Version", "2.0.0"},
                     {"LinkedIn-Version", "202606"}};
  return request;
}

// The organisation's name, or "Seite {id}" when it cannot be had.
string organization_name(const string& id, const string& token) {
  auto answer = platform::http_request(linkedin_request("/rest/organizations/" + url_encode(id), token));
  if (answer) {
    if (auto body = core::parse_json(answer->body); body) {
      if (const string* name = core::json_text(*body, "localizedName")) return *name;
    }
  }
  return fmt::format("Seite {}", id);
}

}  // namespace

string social_relay_base() {
  return address_setting("social_relay_base", "TARVO_SOCIAL_RELAY_BASE", "https://example.org/api/connect");
}

string linkedin_api_host() {
  return address_setting("linkedin_api_host", "TARVO_LINKEDIN_API_HOST", "https://api.linkedin.com");
}

Result<int> social_callback_port() {
  const string text =
      core::outside_setting({"social_callback_port", "TARVO_SOCIAL_CALLBACK_PORT", "8787"}).value_or("8787");
  int port = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size() || port <= 0 || port > 65535) {
    return Error(fmt::format("Ungueltiger Port: {}", text));
  }
  return port;
}

bool cancel_social_sign_in() {
  WaitingSignIn& w = waiting_sign_in();
  std::lock_guard lock(w.mutex);
  if (!w.waiting) return false;
  w.cancelled = true;
  return true;
}

Result<Json> social_sign_in(std::string_view provider) {
  auto record = fetch_signed_in_record(provider);
  if (!record) {
    log_line(fmt::format("[TARVO SOCIAL-AUTH] OAuth/Ticket-Abholung fehlgeschlagen: {}\n", record.error()));
    return Error(record.error());
  }
  log_line(fmt::format("[TARVO SOCIAL-AUTH] OAuth ok: account_id={}, token_vorhanden=true, page_id={}\n",
                       record->account_id, record->page_id ? fmt::format("Some(\"{}\")", *record->page_id) : "None"));
  if (auto saved = upsert_social_connector(*record); !saved) {
    log_line(fmt::format("[TARVO SOCIAL-AUTH] Speichern in social_connectors fehlgeschlagen: {}\n", saved.error()));
    return Error(saved.error());
  }
  log_line(fmt::format("[TARVO SOCIAL-AUTH] In social_connectors gespeichert (provider={}, account_id={}).\n",
                       provider, record->account_id));
  return Json{{"account", record->account ? Json(*record->account) : Json(nullptr)},
              {"account_id", record->account_id}};
}

Result<string> social_access_token(const string& provider, const optional<string>& account_id) {
  auto list = load_social_connectors();
  if (!list) return Error(list.error());
  const bool one_account = account_id && !account_id->empty();
  SocialConnector* record = nullptr;
  for (SocialConnector& stored : list->records) {
    if (stored.provider == provider && (!one_account || stored.account_id == *account_id)) {
      record = &stored;
      break;
    }
  }
  const string name = social_provider_display_name(provider);
  if (!record) return Error(fmt::format("{}: Noch nicht angemeldet – bitte Konto verbinden.", name));
  if (!record->enabled) {
    return Error(fmt::format(
        "{}: Zugriff in Tarvo gesperrt (Ampel Rot) – bitte das Konto in Tarvo wieder auf Grün schalten.", name));
  }
  if (record->token_expiry && unix_now() + 120 >= *record->token_expiry) {
    if (auto renewed = refresh_through_relay(*record); !renewed) return Error(renewed.error());
  }
  if (!record->access_token) return Error("Kein Token gespeichert – bitte anmelden.");
  const string token = *record->access_token;
  if (auto saved = save_social_connectors(*list); !saved) return Error(saved.error());
  return token;
}

Result<Json> list_linkedin_organizations(const string& account_id) {
  auto token = social_access_token("linkedin", account_id);
  if (!token) return Error(token.error());
  auto answer = platform::http_request(
      linkedin_request("/rest/organizationAcls?q=roleAssignee&role=ADMINISTRATOR&state=APPROVED", *token));
  if (!answer) return Error(fmt::format("LinkedIn nicht erreichbar: {}", answer.error()));
  auto body = core::parse_json(answer->body);
  if (!body) return Error(fmt::format("LinkedIn-Antwort unlesbar: {}", body.error()));
  Json rows = Json::array();
  if (const Json* elements = core::json_array(*body, "elements")) {
    for (const Json& element : *elements) {
      const string* reference = nullptr;
      for (const char* key : {"organization", "organizationTarget", "organizationalTarget"}) {
        if ((reference = core::json_text(element, key))) break;
      }
      if (!reference) continue;
      const size_t colon = reference->rfind(':');
      const string id = colon == string::npos ? *reference : reference->substr(colon + 1);
      if (id.empty()) continue;
      rows.push_back(Json{{"org_id", id}, {"org_name", organization_name(id, *token)}});
    }
  }
  if (rows.empty()) {
    if (const string* message = core::json_text(*body, "message")) return Error(fmt::format("LinkedIn: {}", *message));
  }
  return rows;
}

}  // namespace tarvo::accounts
