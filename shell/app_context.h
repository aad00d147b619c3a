// The application context: the one record the desktop app starts the shell with. It
// holds the product identity, the main window's record, the pages' content-security
// policy, the update settings and the embedded page set. Every value is a constant, so
// building it cannot fail; nothing in it changes while the program runs. The grant list
// that goes with it lives in grants.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/product_info.h"
#include "shell/page_set.h"

namespace tarvo::shell {

// The pages' own origin. The custom scheme is registered as secure, so local storage,
// IndexedDB and the other secure-context features work under it.
inline constexpr std::string_view kPageScheme = "tarvo";
inline constexpr std::string_view kPageOrigin = "tarvo://localhost";

// The maker's web server: the one origin besides the pages that they may connect to, and
// the host of the update endpoint. A neutral placeholder until the real host is chosen.
inline constexpr std::string_view kMakerOrigin = "https://example.org";

struct ProductIdentity {
  std::string name = "Tarvo";
  std::string version = core::kAppVersion;
  std::string identifier = "studio.velmar.zub";
  std::string short_name = "tarvo";
  std::string authors = "Velmar";
  std::string description = "Tarvo – Du bestimmst, was die KI sieht.";
};

// A window record. Sizes are logical pixels.
struct WindowRecord {
  std::string label;
  std::string page;  // a path of the page set, without the leading "/"
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool centred = true;
  bool visible = false;       // created hidden; the start-up decides when to show it
  bool decorations = false;   // no system frame: the page draws its own title bar
  bool transparent = true;    // where the page paints nothing, the backdrop shows
  std::string background = "#f3f3f3";  // the page's own background colour, until it paints
  std::vector<std::string> effects;  // backdrop effects, in order of preference
  bool shadow = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool focus = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool file_drop = true;
  bool zoom_hotkeys = false;
  bool incognito = false;     // false: the pages' local storage persists
  bool scripts = true;
};

struct UpdateSettings {
  std::vector<std::string> endpoints;
  std::string public_key;  // Base64 of a two-line minisign public-key file
};

struct AppContext {
  ProductIdentity product;
  WindowRecord main_window;
  std::string content_security_policy;
  UpdateSettings update;
  PageSet pages;
};

// The pages' content-security policy, sent as a header with every page answer:
// "default-src 'self' 'unsafe-inline' 'unsafe-eval'; script-src 'self' 'unsafe-inline'
// 'unsafe-eval'; connect-src 'self' https://example.org; frame-src; style-src 'self'
// 'unsafe-inline'; img-src 'self' data:". No hashes or nonces are added: one would switch
// 'unsafe-inline' off, and the pages rely on inline handlers and styles.
std::string content_security_policy();

// The context for this page set (the module's own embedded_pages(), or a test's set).
AppContext generate_app_context(PageSet pages);

// The delete popup's window: "delete-popup" showing delete-popup.html, title "Tarvo",
// 380×220 (also its minimum), centred, shown at once, not resizable, without a frame,
// always on top; the rest as the record's defaults.
WindowRecord delete_popup_window();

}  // namespace tarvo::shell
