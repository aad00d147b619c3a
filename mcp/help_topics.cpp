#include "mcp/help_topics.h"

#include <array>

#include <fmt/format.h>

#include "core/app_paths.h"
#include "core/product_info.h"
#include "core/unicode.h"
#include "mcp/help_embedded.h"
#include "platform/files.h"
#include "platform/plain_text.h"
#include "platform/utf8.h"

namespace tarvo::mcp {
namespace {

constexpr auto kTopics = std::to_array<HelpTopic>({
    {"uebersicht", "Übersicht"},
    {"ordner-projekte", "Ordner freigeben und Projekte"},
    {"berechtigungen", "Berechtigungen (Ampel), Backups, Tresor, Protokoll"},
    {"ki-verbinden", "KI mit Tarvo verbinden"},
    {"apps-verbinden", "Apps verbinden (Katalog)"},
    {"social-media", "Social Media verbinden"},
    {"email-kalender", "E-Mail, Kalender, Kontakte, Cloud"},
    {"teams", "Teams einrichten und verwalten"},
    {"datenschutz", "Datenschutz: lokal vs. Internet"},
    {"fehler", "Fehlermeldungen nachschlagen"},
});

constexpr auto kKeywords = std::to_array<HelpKeyword>({
    {"instagram", "social-media"},
    {"facebook", "social-media"},
    {"tiktok", "social-media"},
    {"linkedin", "social-media"},
    {"reddit", "social-media"},
    {"bluesky", "social-media"},
    {"telegram", "social-media"},
    {"threads", "social-media"},
    {"oauth", "social-media"},
    {"posten", "social-media"},
    {"post", "social-media"},
    {"social", "social-media"},
    {"botfather", "social-media"},
    {"karussell", "social-media"},
    {"email", "email-kalender"},
    {"e-mail", "email-kalender"},
    {"mail", "email-kalender"},
    {"imap", "email-kalender"},
    {"smtp", "email-kalender"},
    {"gmx", "email-kalender"},
    {"gmail", "email-kalender"},
    {"outlook", "email-kalender"},
    {"kalender", "email-kalender"},
    {"caldav", "email-kalender"},
    {"carddav", "email-kalender"},
    {"kontakte", "email-kalender"},
    {"nextcloud", "email-kalender"},
    {"webdav", "email-kalender"},
    {"cloud", "email-kalender"},
    {"app-passwort", "email-kalender"},
    {"app passwort", "email-kalender"},
    {"claude", "ki-verbinden"},
    {"chatgpt", "ki-verbinden"},
    {"cursor", "ki-verbinden"},
    {"copilot", "ki-verbinden"},
    {"gemini", "ki-verbinden"},
    {"mcp", "ki-verbinden"},
    {"cline", "ki-verbinden"},
    {"windsurf", "ki-verbinden"},
    {"lm studio", "ki-verbinden"},
    {"ki verbinden", "ki-verbinden"},
    {"config", "ki-verbinden"},
    {"app", "apps-verbinden"},
    {"katalog", "apps-verbinden"},
    {"connector", "apps-verbinden"},
    {"node", "apps-verbinden"},
    {"slack", "apps-verbinden"},
    {"github", "apps-verbinden"},
    {"notion", "apps-verbinden"},
    {"ampel", "berechtigungen"},
    {"berechtigung", "berechtigungen"},
    {"rechte", "berechtigungen"},
    {"gruen", "berechtigungen"},
    {"grün", "berechtigungen"},
    {"gelb", "berechtigungen"},
    {"rot", "berechtigungen"},
    {"orange", "berechtigungen"},
    {"teal", "berechtigungen"},
    {"tuerkis", "berechtigungen"},
    {"türkis", "berechtigungen"},
    {"backup", "berechtigungen"},
    {"gesperrt", "berechtigungen"},
    {"geschuetzt", "berechtigungen"},
    {"geschützt", "berechtigungen"},
    {"tresor", "berechtigungen"},
    {"protokoll", "berechtigungen"},
    {"log", "berechtigungen"},
    {"ordner", "ordner-projekte"},
    {"projekt", "ordner-projekte"},
    {"freigeben", "ordner-projekte"},
    {"hinzufuegen", "ordner-projekte"},
    {"hinzufügen", "ordner-projekte"},
    {"team", "teams"},
    {"mitglied", "teams"},
    {"admin", "teams"},
    {"gruppe", "teams"},
    {"regel", "teams"},
    {"firma", "teams"},
    {"mitarbeiter", "teams"},
    {"datenschutz", "datenschutz"},
    {"dsgvo", "datenschutz"},
    {"privat", "datenschutz"},
    {"sicher", "datenschutz"},
    {"telemetrie", "datenschutz"},
    {"fehler", "fehler"},
    {"funktioniert nicht", "fehler"},
    {"geht nicht", "fehler"},
    {"problem", "fehler"},
    {"blockiert", "fehler"},
    {"verweigert", "fehler"},
    {"sieht nicht", "fehler"},
    {"sieht keine", "fehler"},
    {"sieht die dateien nicht", "fehler"},
    {"findet nicht", "fehler"},
    {"findet keine", "fehler"},
    {"kein zugriff", "fehler"},
    {"nicht sichtbar", "fehler"},
    {"klappt nicht", "fehler"},
    {"schlaegt fehl", "fehler"},
    {"schlägt fehl", "fehler"},
    {"neu starten", "fehler"},
    {"meldung", "fehler"},
});

constexpr std::string_view kOverview = "uebersicht";

// The Markdown files name the product's addresses by placeholder, so that they are kept
// in one place (core/product_info.h) and never copied into the texts.
constexpr std::string_view kSupportPlaceholder = "{{SUPPORT_EMAIL}}";
constexpr std::string_view kWebsitePlaceholder = "{{WEBSITE}}";

bool is_topic_slug(std::string_view slug) {
  for (const auto& topic : kTopics) {
    if (topic.slug == slug) return true;
  }
  return false;
}

// The text without Unicode white space at its end; leading white space stays.
std::string_view trim_trailing_white_space(std::string_view text) {
  std::string_view inner = core::trim_white_space(text);
  if (inner.empty()) return {};
  return text.substr(0, static_cast<size_t>(inner.data() - text.data()) + inner.size());
}

}  // namespace

std::span<const HelpTopic> help_topics() { return kTopics; }

std::span<const HelpKeyword> help_keywords() { return kKeywords; }

std::string_view choose_help_topic(std::optional<std::string_view> thema) {
  if (!thema) return kOverview;
  const std::string question = core::to_lower(core::trim_white_space(*thema));
  if (question.empty()) return kOverview;
  for (const auto& topic : kTopics) {
    if (topic.slug == question) return topic.slug;
  }
  const HelpKeyword* best = nullptr;
  for (const auto& row : kKeywords) {
    if (question.find(row.keyword) == std::string::npos) continue;
    // Strictly longer only: of equally long keywords the earlier row keeps the lead.
    if (best == nullptr || row.keyword.size() > best->keyword.size()) best = &row;
  }
  return best != nullptr ? best->slug : kOverview;
}

std::string builtin_help_text(std::string_view slug) {
  if (!is_topic_slug(slug)) return {};
  std::string text(internal::embedded_help_markdown(slug));
  text = platform::replace_all(std::move(text), kSupportPlaceholder, core::kSupportEmail);
  text = platform::replace_all(std::move(text), kWebsitePlaceholder, core::kWebsiteUrl);
  return text;
}

std::string help_topic_text(std::string_view slug, std::string_view builtin_text) {
  if (!is_topic_slug(slug)) return std::string(builtin_text);
  auto dir = core::app_data_dir();
  if (!dir) return std::string(builtin_text);
  const std::string path = fmt::format("{}/hilfe/{}.md", *dir, slug);
  auto bytes = platform::read_file(path);
  if (!bytes || !platform::is_valid_utf8(*bytes)) return std::string(builtin_text);
  std::string_view text = trim_trailing_white_space(*bytes);
  if (text.empty()) return std::string(builtin_text);
  return fmt::format("{}\n\n<!-- Quelle: lokale Korrekturdatei {} -->", text, path);
}

std::string help_topic_list() {
  std::string list = "Verfügbare Themen für tarvo_hilfe:\n\n";
  for (const auto& topic : kTopics) {
    list += fmt::format("  {:<16} {}\n", topic.slug, topic.title);
  }
  return list;
}

std::string help_answer_header() {
  return fmt::format(
      "# Tarvo-Hilfe\n\n"
      "Die folgenden Angaben stammen direkt aus der Tarvo-App. Gib sie in der Sprache des "
      "Nutzers wieder, mit den konkreten Klickwegen. Was hier nicht steht, bitte NICHT "
      "erraten — dann lieber ehrlich sagen, dass es unklar ist, und auf {} verweisen. "
      "Für ein anderes Thema tarvo_hilfe einfach erneut aufrufen."
      "\n\n---\n\n",
      core::kSupportEmail);
}

std::string help_answer(std::optional<std::string_view> thema) {
  const std::string_view slug = choose_help_topic(thema);
  return help_answer_header() + help_topic_text(slug, builtin_help_text(slug)) +
         "\n\n---\n\n" + help_topic_list();
}

std::string help_tool_answer(const core::Json& arguments) {
  if (const std::string* thema = core::json_text(arguments, "thema")) return help_answer(*thema);
  return help_answer(std::nullopt);
}

}  // namespace tarvo::mcp
