/*
 * Decides what happens each time a window's web process ends, and words that decision for stderr
 * and for the person. note() turns one end into a step, web_process_end_line() describes that
 * step, and web_process_end_texts() supplies the question that kAsk calls for. The only state kept
 * between calls is each object's own record of recent end times.
 */
#include "shell/web_process_ends.h"

#include <fmt/format.h>

#include <utility>

#include "desktop/tray_menu.h"

namespace tarvo::shell {
namespace {

struct EndTextRow {
  std::string_view code;
  std::string_view message, reload;
};

constexpr EndTextRow kEndTextRows[] = {
    {"en", "The Tarvo window's content crashed several times within a minute.", "Reload"},
    {"es", "El contenido de la ventana de Tarvo ha fallado varias veces en un minuto.", "Volver a cargar"},
    {"fr", "Le contenu de la fenêtre de Tarvo a planté plusieurs fois en une minute.", "Recharger"},
    {"it", "Il contenuto della finestra di Tarvo si è arrestato in modo anomalo più volte in un minuto.", "Ricarica"},
    {"nl", "De inhoud van het Tarvo-venster is binnen een minuut meerdere keren gecrasht.", "Opnieuw laden"},
    {"pt", "O conteúdo da janela do Tarvo falhou várias vezes em um minuto.", "Recarregar"},
    {"pl", "Zawartość okna Tarvo uległa awarii kilka razy w ciągu minuty.", "Wczytaj ponownie"},
    {"ru", "Содержимое окна Tarvo несколько раз аварийно завершило работу в течение минуты.", "Перезагрузить"},
    {"tr", "Tarvo penceresinin içeriği bir dakika içinde birkaç kez çöktü.", "Yeniden yükle"},
    {"ja", "Tarvo のウィンドウの内容が 1 分間に何度もクラッシュしました。", "再読み込み"},
    {"zh", "Tarvo 窗口的内容在一分钟内多次崩溃。", "重新加载"},
    {"ko", "Tarvo 창의 내용이 1분 안에 여러 번 비정상적으로 종료되었습니다.", "새로고침"},
    {"hi", "Tarvo विंडो की सामग्री एक मिनट में कई बार क्रैश हो गई।", "फिर से लोड करें"},
    {"ar", "تعطّل محتوى نافذة Tarvo عدة مرات خلال دقيقة واحدة.", "إعادة التحميل"},
};
// Kept out of the table because the lookup starts from this row and leaves it only on a match.
constexpr EndTextRow kGermanEndTexts = {"de", "Der Inhalt des Tarvo-Fensters ist innerhalb einer Minute mehrmals abgestürzt.",
                                        "Neu laden"};

}  // namespace

WebProcessEnds::WebProcessEnds(Now now) : now_(std::move(now)) {}

WebProcessStep WebProcessEnds::note(WebProcessEnd end) {
  if (end == WebProcessEnd::kByProgram) return WebProcessStep::kNothing;
  // The clock is read once, so pruning and recording use the same moment. Times are appended in
  // order, so the oldest is in front and dropping can stop at the first one still in range. Ends
  // at 0, 30 and 60 s give kAsk; at 0, 30 and 61 s the first is dropped and the third gives
  // kReload.
  const auto at = now_();
  while (!ends_.empty() && at - ends_.front() > kWebProcessEndSpan) ends_.pop_front();
  ends_.push_back(at);
  if (ends_.size() < static_cast<std::size_t>(kWebProcessEndsBeforeAsking)) return WebProcessStep::kReload;
  // With this reset the deque holds at most two times between calls.
  ends_.clear();
  return WebProcessStep::kAsk;
}

std::string web_process_end_line(std::string_view label, WebProcessEnd end, WebProcessStep step) {
  if (step == WebProcessStep::kNothing) return "";
  std::string_view reason = end == WebProcessEnd::kMemoryLimit ? "Speichergrenze überschritten" : "abgestürzt";
  if (step == WebProcessStep::kAsk) {
    return fmt::format("[TARVO] Web-Prozess des Fensters '{}' beendet ({}), {}-mal in einer Minute - Nachfrage: neu "
                       "laden oder beenden.\n",
                       label, reason, kWebProcessEndsBeforeAsking);
  }
  return fmt::format("[TARVO] Web-Prozess des Fensters '{}' beendet ({}) - Seite wird neu geladen.\n", label, reason);
}

WebProcessEndTexts web_process_end_texts(std::string_view code) {
  // The match is exact, so "EN" or "en-US" also stays on the German row.
  const EndTextRow* row = &kGermanEndTexts;
  for (const EndTextRow& candidate : kEndTextRows) {
    if (candidate.code == code) {
      row = &candidate;
      break;
    }
  }
  // Quitting is said as the tray's own item says it.
  return {std::string(row->message), std::string(row->reload), desktop::tray_menu_texts(row->code).quit};
}

}  // namespace tarvo::shell
