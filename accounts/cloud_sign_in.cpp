/*
 * Signs a user in to Dropbox, OneDrive or Google Drive with the OAuth code flow and PKCE, and
 * stores the resulting connector. cloud_sign_in runs the steps in a fixed order: read the client
 * settings, bind a local listener, open the browser, wait for the redirect, exchange the code for
 * tokens, ask for the e-mail, save. What differs between the providers comes from flow_of and from
 * two switches, one for the browser address and one for the token form. Saving is the last step,
 * so a sign-in that fails earlier stores no connector. The one state shared between calls is the
 * test opener, behind its mutex.
 */
#include "accounts/cloud_sign_in.h"

#include <fmt/format.h>

#include <map>
#include <mutex>
#include <optional>

#include "accounts/cloud_connectors.h"
#include "accounts/cloud_paths.h"
#include "accounts/internal/callback_wait.h"
#include "accounts/internal/oauth_forms.h"
#include "accounts/settings.h"
#include "core/base64.h"
#include "core/json.h"
#include "platform/clock.h"
#include "platform/crypto_library.h"
#include "platform/http_client.h"
#include "platform/opener.h"
#include "platform/random.h"

namespace tarvo::accounts {
namespace {

using core::Json;
using std::string;
using namespace std::chrono_literals;

constexpr const char* kGoogleScope = "https://www.googleapis.com/auth/drive.file openid email";
// Without offline_access Microsoft sends no refresh token. The same text goes into the browser
// address and the token request.
constexpr const char* kMicrosoftScope = "Files.ReadWrite offline_access User.Read openid email";

// Chosen as soon as a matching code has arrived, before that code is exchanged; an error after
// that shows up in cloud_sign_in's result and not in the browser.
constexpr const char* kSuccessPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Tarvo</title></head>"
    "<body style=\"font-family:sans-serif;text-align:center;padding:80px;background:#f9fafb\">"
    "<h2 style=\"color:#003c20\">&#10003; Tarvo verbunden</h2>"
    "<p style=\"color:#555\">Die Cloud wurde erfolgreich verbunden.<br>Du kannst dieses Fenster schlie&szlig;en.</p>"
    "</body></html>";
constexpr const char* kFailurePage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Tarvo</title></head>"
    "<body style=\"font-family:sans-serif;text-align:center;padding:80px\">"
    "<h2 style=\"color:#c00\">Verbindung fehlgeschlagen</h2><p>Bitte versuche es erneut.</p></body></html>";

std::mutex opener_mutex;
std::function<Result<void>(const string&)>& test_opener() {
  static std::function<Result<void>(const string&)> opener;
  return opener;
}

// What differs between the providers.
struct Flow {
  CloudProvider provider;
  const char* name;  // in the client setting's text
  const char* client_setting;
  // transport, json and refused are format strings used through fmt::runtime, so the compiler
  // doesn't check them. The first two take one argument; refused takes two when
  // refusal_with_description is true, else one. A placeholder too many throws at run time.
  const char* transport;  // token exchange texts
  const char* json;
  const char* refused;
  bool refusal_with_description;
  // In seconds, handed to expires_in_or for an answer without a usable lifetime: 14400 is four
  // hours, 3600 one hour.
  int64_t lifetime;
};

Flow flow_of(CloudProvider provider) {
  switch (provider) {
    case CloudProvider::kDropbox:
      return {provider, "Dropbox", "dropbox_app_key", "Dropbox Token: {}", "Dropbox Token JSON: {}",
              "Dropbox OAuth Fehler: {}", false, 14400};
    case CloudProvider::kOneDrive:
      return {provider, "OneDrive", "onedrive_client_id", "OneDrive Token: {}", "OneDrive Token JSON: {}",
              "OneDrive OAuth Fehler: {} – {}", true, 3600};
    case CloudProvider::kGoogleDrive:
      // Google's values stand after the switch, so the function returns a Flow on every path.
      break;
  }
  return {provider, "Google", "google_client_id", "Token-Request: {}", "Token-Response: {}",
          "Google OAuth Fehler: {} – {}", true, 3600};
}

std::map<string, string> query_parameters(std::string_view target) {
  std::map<string, string> out;
  size_t q = target.find('?');
  std::string_view query = q == std::string_view::npos ? target : target.substr(q + 1);
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    std::string_view piece = query.substr(start, end - start);
    // Names and values are decoded after the split, so an encoded "&" or "=" stays inside its
    // value: "code=a%26b&state=x" gives code "a&b" and state "x". A piece without "=" is dropped,
    // "code=" gives an empty value, and of two equal names the later one wins.
    if (size_t eq = piece.find('='); eq != std::string_view::npos) {
      out[url_decode_form(piece.substr(0, eq))] = url_decode_form(piece.substr(eq + 1));
    }
    start = end + 1;
  }
  return out;
}

// The e-mail of the account, or nothing; a failure is never reported.
std::optional<string> account_email(CloudProvider provider, const string& token) {
  platform::HttpRequest request;
  request.headers.emplace_back("Authorization", "Bearer " + token);
  switch (provider) {
    case CloudProvider::kGoogleDrive:
      request.url = account_setting("google_api_host") + "/oauth2/v2/userinfo";
      break;
    case CloudProvider::kDropbox:
      request.method = "POST";
      request.url = account_setting("dropbox_api_host") + "/2/users/get_current_account";
      request.headers.emplace_back("Content-Type", "application/json");
      // Dropbox wants the JSON value null as the body of a call that takes no arguments.
      request.body = "null";
      break;
    case CloudProvider::kOneDrive:
      request.url = account_setting("graph_host") + "/v1.0/me";
      break;
  }
  auto answer = platform::http_request(request);
  if (!answer) return std::nullopt;
  auto body = core::parse_json(answer->body);
  if (!body) return std::nullopt;
  const string* email = core::json_text(*body, provider == CloudProvider::kOneDrive ? "mail" : "email");
  // Graph leaves "mail" null for accounts without a mailbox; the sign-in name then takes its
  // place.
  if (!email && provider == CloudProvider::kOneDrive) email = core::json_text(*body, "userPrincipalName");
  if (!email) return std::nullopt;
  return *email;
}

}  // namespace

Result<void> open_in_browser(const string& address) {
  string target;
  for (char c : address) {
    // "%27" is the same character percent-encoded, so the address keeps its meaning while the text
    // handed to the opener holds no single quote.
    if (c == '\'') target += "%27";
    else target += c;
  }
  std::function<Result<void>(const string&)> opener;
  {
    std::lock_guard lock(opener_mutex);
    // Copied under the lock and called after it is released, so a slow opener blocks nobody and
    // one that calls set_browser_opener_for_testing doesn't deadlock.
    opener = test_opener();
  }
  auto opened = opener ? opener(target) : platform::open_with_system(target);
  if (!opened) return Error(fmt::format("Browser öffnen fehlgeschlagen: {}", opened.error()));
  return {};
}

void set_browser_opener_for_testing(std::function<Result<void>(const string&)> opener) {
  std::lock_guard lock(opener_mutex);
  // An empty function brings back the system's opener, because open_in_browser tests for one
  // before calling it.
  test_opener() = std::move(opener);
}

Result<uint16_t> free_loopback_port() {
  // Port 0 lets the system pick a free port. The listener ends with this function, so the number
  // is not reserved for the caller; cloud_sign_in therefore keeps its own listener open instead of
  // calling this.
  auto listener = platform::LoopbackListener::open(0);
  if (!listener) return Error(fmt::format("Kein freier Port: {}", listener.error()));
  return static_cast<uint16_t>(listener->port());
}

// Two UUIDs without their dashes give 2 * 32 = 64 hex digits. PKCE asks for 43 to 128 characters
// from a set that includes these, so the verifier needs no encoding.
string make_pkce_verifier() {
  string out;
  for (int i = 0; i < 2; ++i) {
    for (char c : platform::random_uuid_v4()) {
      if (c != '-') out += c;
    }
  }
  return out;
}

string pkce_challenge_s256(std::string_view verifier) {
  unsigned char digest[32];
  platform::crypto_library().SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
  // The 32 digest bytes give 44 Base64 characters, the last one "=". The loop below turns them
  // into the URL form of 43 characters, which cloud_sign_in puts into the address without
  // encoding.
  string encoded = core::base64_encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
  string out;
  for (char c : encoded) {
    if (c == '+') out += '-';
    else if (c == '/') out += '_';
    else if (c != '=') out += c;
  }
  return out;
}

Result<string> wait_for_oauth_callback(platform::LoopbackListener& listener, const string& expected_state) {
  return internal::wait_for_callback(listener, [&](const platform::LoopbackRequest& request) -> internal::CallbackStep {
    std::string_view target = request.target;
    std::string_view path = target.substr(0, target.find('?'));
    // A browser may ask for other paths too, such as its icon. Such a request gets a page but
    // carries no outcome, so it doesn't settle the sign-in.
    if (path != "/callback") return {{404, "text/html; charset=utf-8", kFailurePage}, std::nullopt};
    auto params = query_parameters(target);
    auto state = params.find("state");
    // The state is compared before "code" or "error" is read. A request without the expected state
    // can thus neither deliver a code nor report a refusal.
    if (state == params.end() || state->second != expected_state) {
      return {{200, "text/html; charset=utf-8", kFailurePage}, std::nullopt};
    }
    if (auto code = params.find("code"); code != params.end()) {
      return {{200, "text/html; charset=utf-8", kSuccessPage}, code->second};
    }
    // Reached with the right state but no code: the provider refused or the user cancelled. This
    // is an outcome and ends the sign-in with an error.
    auto error = params.find("error");
    return {{200, "text/html; charset=utf-8", kFailurePage},
            Error(fmt::format("OAuth abgelehnt: {}", error == params.end() ? "Unbekannt" : error->second))};
  });
}

Result<string> cloud_sign_in(std::string_view provider_word) {
  auto picked = provider_of_word(provider_word);
  if (!picked) return Error(picked.error());
  const Flow flow = flow_of(*picked);
  // The settings are read first, so a missing one is reported before a port is bound or a browser
  // window opens.
  auto client_id = required_client_setting(flow.client_setting, flow.name);
  if (!client_id) return Error(client_id.error());
  string client_secret;
  if (flow.provider == CloudProvider::kGoogleDrive) {
    auto secret = required_client_setting("google_client_secret", "Google");
    if (!secret) return Error(secret.error());
    client_secret = *secret;
  }

  // The listener is bound before the browser opens, so the redirect always finds it.
  std::optional<platform::LoopbackListener> listener;
  // Dropbox compares the redirect address with the registered ones, port included, so its port
  // comes from a setting. The other two accept a changing port on localhost and use whichever is
  // free.
  if (flow.provider == CloudProvider::kDropbox) {
    const string port_text = account_setting("dropbox_redirect_port");
    int port = 0;
    try {
      port = std::stoi(port_text);
    } catch (...) {
      // stoi throws for a text that is no number or too large for an int. The -1 then fails the
      // range test just as 0 or 70000 does, and the message shows the setting's text.
      port = -1;
    }
    auto opened = port > 0 && port < 65536 ? platform::LoopbackListener::open(port)
                                           : Result<platform::LoopbackListener>(Error("Ungueltiger Port: " + port_text));
    if (!opened) return Error(fmt::format("OAuth-Server Fehler: {}", opened.error()));
    listener.emplace(std::move(*opened));
  } else {
    auto opened = platform::LoopbackListener::open(0);
    if (!opened) return Error(fmt::format("Kein freier Port: {}", opened.error()));
    listener.emplace(std::move(*opened));
  }
  // The token request must repeat this address exactly as the browser request sent it, so both use
  // this one string. Its path is the one wait_for_oauth_callback accepts.
  const string redirect = fmt::format("http://localhost:{}/callback", listener->port());
  const string verifier = make_pkce_verifier();
  // Just the challenge travels through the browser. The verifier stays here until the token
  // request, where the provider hashes it and compares, so a code alone is not enough to get
  // tokens.
  const string challenge = pkce_challenge_s256(verifier);
  const string state = platform::random_uuid_v4();

  string address;
  switch (flow.provider) {
    case CloudProvider::kGoogleDrive:
      // access_type=offline asks Google for a refresh token, and prompt=consent makes it send one
      // again when the user has agreed before.
      address = fmt::format(
          "{}?client_id={}&redirect_uri={}&response_type=code&scope={}&code_challenge={}&code_challenge_method=S256&"
          "state={}&access_type=offline&prompt=consent",
          account_setting("google_accounts_host") + "/o/oauth2/v2/auth", url_encode(*client_id), url_encode(redirect),
          url_encode(kGoogleScope), challenge, state);
      break;
    case CloudProvider::kDropbox:
      // token_access_type=offline is Dropbox's way to ask for a refresh token.
      address = fmt::format(
          "{}?client_id={}&redirect_uri={}&response_type=code&state={}&token_access_type=offline&code_challenge={}&"
          "code_challenge_method=S256",
          account_setting("dropbox_www_host") + "/oauth2/authorize", url_encode(*client_id), url_encode(redirect),
          state, challenge);
      break;
    case CloudProvider::kOneDrive:
      // response_mode=query brings the code in the query string. In a fragment it would stay in
      // the browser and not reach the listener.
      address = fmt::format(
          "{}?client_id={}&response_type=code&redirect_uri={}&response_mode=query&scope={}&code_challenge={}&"
          "code_challenge_method=S256&state={}",
          account_setting("microsoft_login_host") + "/common/oauth2/v2.0/authorize", url_encode(*client_id),
          url_encode(redirect), url_encode(kMicrosoftScope), challenge, state);
      break;
  }
  if (auto opened = open_in_browser(address); !opened) return Error(opened.error());
  auto code = wait_for_oauth_callback(*listener, state);
  // Gives the port back before the token exchange, whether or not a code came; with Dropbox's
  // fixed port the next sign-in needs the same one.
  listener.reset();
  if (!code) return Error(code.error());

  string token_url;
  internal::FormFields fields;
  switch (flow.provider) {
    case CloudProvider::kGoogleDrive:
      token_url = account_setting("google_oauth_host") + "/token";
      // Google's form is the one that carries a client secret; for the others client_secret stays
      // empty and is not sent.
      fields = {{"client_id", *client_id}, {"client_secret", client_secret}, {"code", *code},
                {"redirect_uri", redirect},  {"grant_type", "authorization_code"}, {"code_verifier", verifier}};
      break;
    case CloudProvider::kDropbox:
      token_url = account_setting("dropbox_api_host") + "/oauth2/token";
      fields = {{"code", *code}, {"grant_type", "authorization_code"}, {"redirect_uri", redirect},
                {"client_id", *client_id}, {"code_verifier", verifier}};
      break;
    case CloudProvider::kOneDrive:
      token_url = account_setting("microsoft_login_host") + "/common/oauth2/v2.0/token";
      fields = {{"client_id", *client_id},          {"code", *code},           {"redirect_uri", redirect},
                {"grant_type", "authorization_code"}, {"code_verifier", verifier}, {"scope", kMicrosoftScope}};
      break;
  }
  auto answer = internal::post_form(token_url, fields);
  if (!answer) return Error(fmt::format(fmt::runtime(flow.transport), answer.error()));
  auto body = core::parse_json(answer->body);
  if (!body) return Error(fmt::format(fmt::runtime(flow.json), body.error()));
  // The HTTP status is not looked at: a refusal is recognised by the "error" text in the body, and
  // an answer with neither that nor an access token fails just below.
  if (const string* error = core::json_text(*body, "error")) {
    if (flow.refusal_with_description) {
      return Error(fmt::format(fmt::runtime(flow.refused), *error, core::json_text_or(*body, "error_description")));
    }
    return Error(fmt::format(fmt::runtime(flow.refused), *error));
  }
  const string* access = core::json_text(*body, "access_token");
  if (!access) return Error("Kein access_token");
  CloudConnector connector{flow.provider, *client_id, *access, std::nullopt, std::nullopt, std::nullopt};
  // A missing refresh token doesn't fail the sign-in; the connector is then saved without one.
  if (const string* refresh = core::json_text(*body, "refresh_token")) connector.refresh_token = *refresh;
  const int64_t lifetime = internal::expires_in_or(*body, flow.lifetime);
  connector.user_email = account_email(flow.provider, *access);
  // Stored as a point in time and not as a duration: 14400 seconds from 1700000000 give
  // 1700014400.
  connector.token_expiry = unix_now() + lifetime;
  if (auto saved = save_cloud_connector(connector); !saved) return Error(saved.error());
  // The e-mail is a label for the user, so its absence doesn't undo the saved connector, and
  // "Verbunden" is answered instead.
  return connector.user_email ? *connector.user_email : string("Verbunden");
}

}  // namespace tarvo::accounts
