// The bridge's checks: who may call, which of the shell's operations are granted, which
// addresses the opener takes; and the application context's fixed values.
#include "shell/grants.h"

#include <gtest/gtest.h>

#include "shell/app_context.h"

namespace tarvo::shell {
namespace {

TEST(Grants, OnlyEmbeddedPagesInTheTwoWindowsMayCall) {
  struct Case {
    const char* label;
    const char* uri;
    bool allowed;
  };
  const Case cases[] = {
      {"main", "tarvo://localhost/index.html", true},
      {"delete-popup", "tarvo://localhost/delete-popup.html", true},
      {"main", "tarvo://localhost/", true},
      {"other", "tarvo://localhost/index.html", false},
      {"main", "https://example.org/", false},
      {"main", "tarvo://localhost.example.org/index.html", false},  // another host that starts alike
      {"main", "tarvo://localhost", false},
      {"main", "about:blank", false},
      {"main", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check_caller(c.label, c.uri).ok(), c.allowed) << c.label << " " << c.uri;
  }
  EXPECT_EQ(check_caller("x", "").error(), "Nicht erlaubt: Aufruf von ausserhalb der eingebetteten Seiten");
}

TEST(Grants, OperationsOutsideTheListAreRefused) {
  for (const char* granted : {"window.show", "window.hide", "window.close", "window.minimize", "window.toggle_maximize",
                              "window.start_dragging", "window.set_focus", "window.set_always_on_top",
                              "opener.open_url", "opener.open_path", "opener.reveal_item_in_dir", "dialog.ask",
                              "dialog.open", "event.listen", "app.version"}) {
    EXPECT_TRUE(is_granted_operation(granted)) << granted;
  }
  for (const char* refused : {"window.set_title", "window.set_size", "window.set_position", "window.set_decorations",
                              "updater.check", "updater.install", "webview.create", "window.create", "app.hide",
                              "app.set_theme", "webview.clear_all_browsing_data", "core.invoke", "", "window."}) {
    EXPECT_FALSE(is_granted_operation(refused)) << refused;
  }
  EXPECT_EQ(check_operation("updater.check").error(), "Nicht erlaubt: updater.check");
}

TEST(Grants, OpenerTakesOnlyTheFourAddressPatterns) {
  struct Case {
    const char* address;
    bool allowed;
  };
  const Case cases[] = {
      {"mailto:hilfe@example.org", true}, {"tel:+49301234", true},
      {"http://example.org/x", true},     {"https://example.org/", true},
      {"https://", true},  // the "*" also stands for nothing
      {"file:///etc/passwd", false},      {"javascript:alert(1)", false},
      {"HTTPS://example.org", false},     // the prefix is compared exactly
      {" https://example.org", false},    {"ftp://example.org", false},
      {"tarvo://localhost/index.html", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_allowed_opener_address(c.address), c.allowed) << c.address;
  EXPECT_EQ(check_opener_address("file:///x").error(),
            "Nicht erlaubt: Adresse file:///x passt zu keinem erlaubten Muster");
}

TEST(AppContext, MainWindowAndPolicy) {
  AppContext context = generate_app_context({});
  const WindowRecord& main = context.main_window;
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.page, "index.html");
  EXPECT_EQ(main.title, "Tarvo");
  EXPECT_EQ(std::tie(main.width, main.height, main.min_width, main.min_height), std::make_tuple(920, 620, 680, 420));
  EXPECT_FALSE(main.visible);
  EXPECT_FALSE(main.decorations);
  EXPECT_TRUE(main.transparent && main.shadow && main.resizable && main.centred && main.scripts);
  EXPECT_FALSE(main.zoom_hotkeys || main.incognito || main.always_on_top);
  EXPECT_EQ(context.content_security_policy,
            "default-src 'self' 'unsafe-inline' 'unsafe-eval'; script-src 'self' 'unsafe-inline' 'unsafe-eval'; "
            "connect-src 'self' https://example.org; frame-src; style-src 'self' 'unsafe-inline'; img-src 'self' "
            "data:");
  EXPECT_EQ(context.product.version, "1.1.2");
  EXPECT_EQ(context.product.identifier, "studio.velmar.zub");
  EXPECT_EQ(context.update.endpoints, std::vector<std::string>{"https://example.org/releases/latest.json"});
  EXPECT_EQ(context.update.public_key.size(), 152u);
}

}  // namespace
}  // namespace tarvo::shell
