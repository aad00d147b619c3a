#include "accounts/drive_picker.h"

#include <fmt/format.h>

#include <cctype>
#include <chrono>

#include "accounts/cloud_sign_in.h"
#include "accounts/cloud_tokens.h"
#include "accounts/internal/cloud_http.h"
#include "accounts/settings.h"
#include "platform/clock.h"
#include "platform/loopback_listener.h"
#include "platform/plain_text.h"
#include "platform/random.h"

namespace tarvo::accounts {
namespace {

using core::Json;
using platform::replace_all;
using std::string;
using namespace std::chrono_literals;

constexpr auto kPickerDeadline = 600s;
constexpr auto kReceiveWait = 5s;

constexpr std::string_view kPage = R"PAGE(<!DOCTYPE html>
<html lang="de"><head><meta charset="utf-8"><title>Tarvo - Google Drive Freigabe</title>
<style>body{font-family:sans-serif;background:#f9fafb;margin:0}#s{padding:80px;text-align:center;color:#555}</style>
</head><body><div id="s">Google-Auswahlfenster wird geladen&hellip;</div>
<script>
var NONCE='%NONCE%',KEY='%KEY%',APPID='%APPID%',MODE='%MODE%',PARENT='%PARENT%';
function done(){document.getElementById('s').innerHTML='<h2 style="color:#003c20">&#10003; Auswahl &uuml;bernommen</h2><p style="color:#555">Du kannst dieses Fenster schlie&szlig;en.</p>';}
function send(route,items){fetch(route+'?n='+NONCE,{method:'POST',headers:{'Content-Type':'application/json'},body:JSON.stringify(items)}).then(done,function(){});}
function build(token){
var P=google.picker,V=P.ViewId,view;
if(MODE==='folders'){view=new P.DocsView(V.FOLDERS).setSelectFolderEnabled(true).setMimeTypes('application/vnd.google-apps.folder');}
else if(MODE==='all'){view=new P.DocsView(V.DOCS).setIncludeFolders(true).setSelectFolderEnabled(true);}
else{view=new P.DocsView(V.DOCS).setIncludeFolders(true);if(PARENT){view.setParent(PARENT);}}
var b=new P.PickerBuilder().setOAuthToken(token).setDeveloperKey(KEY).setLocale('de').addView(view).enableFeature(P.Feature.MULTISELECT_ENABLED).setCallback(function(d){
var a=d[P.Response.ACTION];
if(a===P.Action.PICKED){send('/picked',d[P.Response.DOCUMENTS].map(function(x){return {id:x[P.Document.ID],name:x[P.Document.NAME],is_folder:x[P.Document.TYPE]==='folder'};}));}
else if(a===P.Action.CANCEL){send('/cancelled',[]);}
});
if(APPID){b.setAppId(APPID);}
b.build().setVisible(true);
}
function start(){fetch('/token?n='+NONCE,{method:'POST'}).then(function(r){return r.json();}).then(function(t){gapi.load('picker',function(){build(t.token);});});}
</script>
<script src="%SCRIPT%" onload="start()"></script>
</body></html>
)PAGE";

// The project number that begins the OAuth client's id ("1234-abc.apps…" -> "1234").
string project_number() {
  const string id = account_setting("google_client_id");
  const size_t dash = id.find('-');
  if (dash == string::npos || dash == 0) return "";
  for (size_t i = 0; i < dash; ++i)
    if (id[i] < '0' || id[i] > '9') return "";
  return id.substr(0, dash);
}

string header(const platform::LoopbackRequest& request, std::string_view name) {
  for (const auto& [key, value] : request.headers) {
    if (key.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < key.size() && same; ++i) same = std::tolower(static_cast<unsigned char>(key[i])) == name[i];
    if (same) return value;
  }
  return "";
}

string query_value(std::string_view target, std::string_view key) {
  const size_t q = target.find('?');
  if (q == std::string_view::npos) return "";
  std::string_view query = target.substr(q + 1);
  while (!query.empty()) {
    const size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    if (pair.starts_with(key) && pair.size() > key.size() && pair[key.size()] == '=') return string(pair.substr(key.size() + 1));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return "";
}

Json picked_items(const Json& array) {
  Json out = Json::array();
  for (const Json& element : array) {
    const string* id = core::json_text(element, "id");
    const string* name = core::json_text(element, "name");
    if (!id || !name) continue;
    out.push_back(Json{{"id", *id}, {"name", *name}, {"is_folder", core::json_bool(element, "is_folder").value_or(false)}});
  }
  return out;
}

}  // namespace

string picker_mode(std::string_view mode) {
  if (mode == "folders" || mode == "all") return string(mode);
  return "files";
}

string script_string(std::string_view text) {
  string out;
  for (unsigned char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80 ||
                       std::string_view(" -_.,:/@").find(static_cast<char>(c)) != std::string_view::npos;
    if (plain) out += static_cast<char>(c);
    else out += fmt::format("\\u{:04x}", c);
  }
  return out;
}

string drive_picker_page(const string& nonce, const string& key, const string& app_id, const string& mode,
                         const string& parent, const string& script) {
  string page(kPage);
  // The loader's address stands in an attribute: quotes and markup characters are refused
  // outright rather than escaped (an address never needs them).
  string src;
  for (char c : script) {
    if (c == '"' || c == '<' || c == '>' || c == '&' || c == '\'' || static_cast<unsigned char>(c) < 0x21) continue;
    src += c;
  }
  page = replace_all(page, "%SCRIPT%", src);
  page = replace_all(page, "%NONCE%", script_string(nonce));
  page = replace_all(page, "%KEY%", script_string(key));
  page = replace_all(page, "%APPID%", script_string(app_id));
  page = replace_all(page, "%MODE%", script_string(mode));
  page = replace_all(page, "%PARENT%", script_string(parent));
  return page;
}

Result<Json> start_gdrive_picker(const string& mode, const std::optional<string>& parent_id) {
  auto token = cloud_access_token("google");
  if (!token) return Error(token.error());
  auto key = required_client_setting("google_picker_key", "Google Drive-Auswahl");
  if (!key) return Error(key.error());
  auto listener = platform::LoopbackListener::open(0);
  if (!listener) return Error(fmt::format("Picker-Server Fehler: {}", listener.error()));
  const int port = listener->port();
  const string host = fmt::format("127.0.0.1:{}", port);
  string nonce;
  for (unsigned char byte : platform::random_bytes(16)) nonce += fmt::format("{:02x}", byte);
  const string page = drive_picker_page(nonce, *key, project_number(), picker_mode(mode), parent_id.value_or(""),
                                        account_setting("google_picker_script"));

  if (auto opened = open_in_browser(fmt::format("http://{}/picker?n={}", host, nonce)); !opened)
    return Error(opened.error());
  const auto deadline = platform::monotonic_now() + kPickerDeadline;

  bool token_given = false;
  enum class End { kNone, kPicked, kCancelled } end = End::kNone;
  while (true) {
    if (platform::monotonic_now() >= deadline) return Error("Picker-Timeout: Keine Auswahl nach 10 Minuten.");
    End seen = End::kNone;
    auto served = listener->serve_one(kReceiveWait, [&](const platform::LoopbackRequest& request) {
      platform::LoopbackReply reply;
      reply.content_type = "text/plain; charset=UTF-8";
      const string target = request.target;
      const string path = target.substr(0, target.find('?'));
      const bool known = path == "/picker" || path == "/token" || path == "/picked" || path == "/cancelled";
      if (!known) {
        reply.status = 404;
        return reply;
      }
      if (header(request, "host") != host || query_value(target, "n") != nonce) {
        reply.status = 403;
        return reply;
      }
      if (path == "/picker") {
        reply.content_type = "text/html; charset=utf-8";
        reply.body = page;
      } else if (path == "/token") {
        if (token_given || request.method != "POST") {
          reply.status = 403;
          return reply;
        }
        token_given = true;
        reply.content_type = "application/json";
        reply.body = core::to_compact_json(Json{{"token", *token}});
      } else {
        seen = path == "/picked" ? End::kPicked : End::kCancelled;
        reply.body = "ok";
      }
      return reply;
    });
    if (!served) {
      const string& why = served.error();
      if (why == "Zeitlimit ueberschritten" || why == "Anfrage zu gross" || why == "Ungueltige Anfrage") continue;
      return Error(fmt::format("Picker-Empfang Fehler: {}", why));
    }
    end = seen;
    if (end == End::kCancelled) return Json::array();
    if (end == End::kPicked) {
      auto body = core::parse_json(served->body);
      if (!body) return Error(fmt::format("Picker-Antwort unlesbar: {}", body.error()));
      if (!body->is_array()) return Error("Picker-Antwort unlesbar: kein JSON-Array");
      return picked_items(*body);
    }
  }
}

}  // namespace tarvo::accounts
