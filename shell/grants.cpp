#include "shell/grants.h"

#include <fmt/format.h>

#include <algorithm>

#include "shell/app_context.h"

namespace tarvo::shell {
namespace {

// The grant list. Reading operations of the application and the window, the events, the
// drag region's two operations and the added window operations; the opener's three; the
// dialogs. Not granted, so never listed: the updater's own operations (the pages use the
// program's update commands), window setters (title, size, position, frame, effects,
// icon), creating windows or web views, clearing browsing data, the application's
// show/hide and theme.
constexpr std::string_view kGranted[] = {
    "app.version", "app.name", "app.identifier", "app.shell_version",
    "event.listen", "event.unlisten", "event.emit", "event.emit_to",
    "window.label", "window.title", "window.inner_size", "window.outer_size", "window.inner_position",
    "window.outer_position", "window.scale_factor", "window.is_fullscreen", "window.is_minimized",
    "window.is_maximized", "window.is_focused", "window.is_decorated", "window.is_resizable",
    "window.is_visible", "window.is_always_on_top",
    "window.close", "window.destroy", "window.maximize", "window.minimize", "window.unmaximize",
    "window.unminimize", "window.toggle_maximize", "window.show", "window.hide", "window.set_focus",
    "window.set_always_on_top", "window.request_user_attention", "window.start_dragging",
    "opener.open_url", "opener.open_path", "opener.reveal_item_in_dir",
    "dialog.ask", "dialog.confirm", "dialog.message", "dialog.open", "dialog.save",
};

constexpr std::string_view kOpenerPatterns[] = {"mailto:", "tel:", "http://", "https://"};

}  // namespace

bool is_bridge_window(std::string_view label) { return label == "main" || label == "delete-popup"; }

bool is_embedded_page_uri(std::string_view uri) {
  return uri.size() > kPageOrigin.size() && uri.substr(0, kPageOrigin.size()) == kPageOrigin &&
         uri[kPageOrigin.size()] == '/';
}

Result<void> check_caller(std::string_view window_label, std::string_view page_uri) {
  if (!is_bridge_window(window_label) || !is_embedded_page_uri(page_uri)) {
    return Error("Nicht erlaubt: Aufruf von ausserhalb der eingebetteten Seiten");
  }
  return {};
}

bool is_granted_operation(std::string_view operation) {
  return std::find(std::begin(kGranted), std::end(kGranted), operation) != std::end(kGranted);
}

Result<void> check_operation(std::string_view operation) {
  if (!is_granted_operation(operation)) return Error(fmt::format("Nicht erlaubt: {}", operation));
  return {};
}

bool is_allowed_opener_address(std::string_view address) {
  return std::any_of(std::begin(kOpenerPatterns), std::end(kOpenerPatterns),
                     [address](std::string_view prefix) { return address.substr(0, prefix.size()) == prefix; });
}

Result<void> check_opener_address(std::string_view address) {
  if (!is_allowed_opener_address(address)) {
    return Error(fmt::format("Nicht erlaubt: Adresse {} passt zu keinem erlaubten Muster", address));
  }
  return {};
}

}  // namespace tarvo::shell
