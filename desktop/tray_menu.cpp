/*
 * Builds the tray menu in two steps: a language code picks a row of fixed texts, and those texts
 * plus the on/off state become the ordered entries.
 */
#include "desktop/tray_menu.h"

namespace tarvo::desktop {
namespace {

struct TrayRow {
  std::string_view code;
  std::string_view open, active, paused, quit;
};

// German is left out here because the lookup starts from kGermanRow and replaces it only on a
// match.
constexpr TrayRow kTrayRows[] = {
    {"en", "Open Tarvo", "● Tarvo is active", "○ Tarvo is paused", "Quit"},
    {"es", "Abrir Tarvo", "● Tarvo está activo", "○ Tarvo está en pausa", "Salir"},
    {"fr", "Ouvrir Tarvo", "● Tarvo est actif", "○ Tarvo est en pause", "Quitter"},
    {"it", "Apri Tarvo", "● Tarvo è attivo", "○ Tarvo è in pausa", "Esci"},
    {"nl", "Tarvo openen", "● Tarvo is actief", "○ Tarvo is gepauzeerd", "Afsluiten"},
    {"pt", "Abrir o Tarvo", "● O Tarvo está ativo", "○ O Tarvo está em pausa", "Sair"},
    {"pl", "Otwórz Tarvo", "● Tarvo jest aktywny", "○ Tarvo jest wstrzymany", "Zakończ"},
    {"ru", "Открыть Tarvo", "● Tarvo активен", "○ Tarvo приостановлен", "Выход"},
    {"tr", "Tarvo'i aç", "● Tarvo etkin", "○ Tarvo duraklatıldı", "Çıkış"},
    {"ja", "Tarvo を開く", "● Tarvo は動作中", "○ Tarvo は一時停止中", "終了"},
    {"zh", "打开 Tarvo", "● Tarvo 正在运行", "○ Tarvo 已暂停", "退出"},
    {"ko", "Tarvo 열기", "● Tarvo 실행 중", "○ Tarvo 일시 중지됨", "종료"},
    {"hi", "Tarvo खोलें", "● Tarvo सक्रिय है", "○ Tarvo रुका हुआ है", "बंद करें"},
    {"ar", "فتح Tarvo", "● Tarvo نشط", "○ Tarvo متوقف مؤقتًا", "إنهاء"},
};
constexpr TrayRow kGermanRow = {"de", "Tarvo öffnen", "● Tarvo ist aktiv", "○ Tarvo ist pausiert", "Beenden"};

}  // namespace

TrayMenuTexts tray_menu_texts(std::string_view code) {
  const TrayRow* row = &kGermanRow;
  // The comparison is exact, case and length included: "fr" finds its row, while "FR" or "fr-CA"
  // runs through the table and stays German.
  for (const TrayRow& candidate : kTrayRows) {
    if (candidate.code == code) {
      row = &candidate;
      break;
    }
  }
  return TrayMenuTexts{std::string(row->open), std::string(row->active), std::string(row->paused),
                       std::string(row->quit)};
}

// The toggle's text tells the present state, not what a click would do: French texts with
// `enabled` false give "○ Tarvo est en pause". The ids stay the same in every language, so an item
// can be recognised without its text.
std::vector<TrayMenuEntry> tray_menu_entries(const TrayMenuTexts& texts, bool enabled) {
  return {
      {false, "open", texts.open},
      {true, "", ""},
      {false, "toggle", enabled ? texts.active : texts.paused},
      {true, "", ""},
      {false, "quit", texts.quit},
  };
}

}  // namespace tarvo::desktop
