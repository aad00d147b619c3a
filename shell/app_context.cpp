#include "shell/app_context.h"

#include <fmt/format.h>

#include "core/product_info.h"

namespace tarvo::shell {

std::string content_security_policy() {
  return fmt::format(
      "default-src 'self' 'unsafe-inline' 'unsafe-eval'; script-src 'self' 'unsafe-inline' 'unsafe-eval'; "
      "connect-src 'self' {}; frame-src; style-src 'self' 'unsafe-inline'; img-src 'self' data:",
      kMakerOrigin);
}

AppContext generate_app_context(PageSet pages) {
  AppContext context;
  WindowRecord& main = context.main_window;
  main.label = "main";
  main.page = "index.html";
  main.title = "Tarvo";
  main.width = 920;
  main.height = 620;
  main.min_width = 680;
  main.min_height = 420;
  main.effects = {"acrylic", "mica", "blur"};
  context.content_security_policy = content_security_policy();
  context.update.endpoints = {core::kUpdateEndpoint};
  context.update.public_key = core::kUpdatePublicKey;
  context.pages = pages;
  return context;
}

WindowRecord delete_popup_window() {
  WindowRecord popup;
  popup.label = "delete-popup";
  popup.page = "delete-popup.html";
  popup.title = "Tarvo";
  popup.width = popup.min_width = 380;
  popup.height = popup.min_height = 220;
  popup.visible = true;
  popup.background = "#ffffff";
  popup.resizable = false;
  popup.always_on_top = true;
  return popup;
}

}  // namespace tarvo::shell
