#include "mcp/initialize.h"

#include <fmt/format.h>


#include "core/product_info.h"
#include "platform/log_line.h"

namespace tarvo::mcp {
namespace {

constexpr const char* kInstructionsHead =
    "Tarvo: Dateizugriffs-Gateway. Starte mit list_files. Ampel-System: gelb=lesen, orange=kopieren, "
    "gruen=schreiben, teal=schreiben+backup, rot=gesperrt. Absolute Pfade noetig. Binaerdateien: "
    "content_encoding='base64'. FRAGEN ZU TARVO SELBST: Wenn der Nutzer wissen will, wie Tarvo "
    "funktioniert, wo er etwas einstellt, oder was eine Tarvo-Fehlermeldung bedeutet \xE2\x80\x94 rufe "
    "ZUERST das Werkzeug tarvo_hilfe auf und antworte daraus. Nicht raten; was dort nicht steht, ehrlich "
    "als unklar benennen und auf ";

constexpr const char* kInstructionsTail =
    " verweisen. GESCHWINDIGKEIT (wichtig bei grossen Dateien): Die KI soll Dateiinhalte NICHT selbst "
    "durch den MCP-Kanal tragen, wenn sie auch serverseitig erzeugt werden koennen. "
    "Entscheidungsreihenfolge vor jedem Schreibzugriff: (1) Inhalt existiert schon? -> copy_file. "
    "(2) Kleine Aenderung an bestehender Datei? -> patch_text. (3) Echter KI-Text > 100 KB? -> "
    "save_file_chunked. (4) Nur kleiner KI-Text < 100 KB? -> save_file/write_file. Merke: Die KI "
    "dirigiert, sie traegt nicht.";

}  // namespace

core::Json build_initialize_result(const core::Json& params) {
  const core::Json* client = core::json_object(params, "clientInfo");
  const std::string name = client != nullptr ? core::json_text_or(*client, "name", "unknown") : "unknown";
  platform::write_log_line(fmt::format("[TARVO MCP] Client: {}\n", name));

  using core::Json;
  return Json{
      {"capabilities",
       {{"prompts", Json::object()},
        {"resources", {{"listChanged", false}, {"subscribe", false}}},
        {"tools", {{"listChanged", true}}}}},
      {"instructions", std::string(kInstructionsHead) + core::kSupportEmail + kInstructionsTail},
      {"protocolVersion", "2025-03-26"},
      {"serverInfo",
       {{"icons", Json::array({Json{{"mimeType", "image/png"}, {"sizes", Json::array({"128x128"})}, {"src", core::kIconUrl}}})},
        {"name", "tarvo-mcp"},
        {"title", "Tarvo"},
        {"version", core::kProtocolServerVersion},
        {"websiteUrl", core::kWebsiteUrl}}},
  };
}

}  // namespace tarvo::mcp
