#include "shell/app_context.h"

#include <fmt/format.h>

namespace tarvo::shell {
namespace {

// The release key's public half. This one was made for development builds; a release
// build replaces it with the key the releases are signed with.
constexpr const char* kUpdatePublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgRkIzQTI2MUM1Q0ZCQUY2RApSV1J0ci90Y0hDWTYreDJabmRoM0VVeG1VZUYvWTNHeDlSU2l3b3R3SmxqWHROK29mUjkvM1Bhego=";

}  // namespace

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
  context.update.endpoints = {fmt::format("{}/releases/latest.json", kMakerOrigin)};
  context.update.public_key = kUpdatePublicKey;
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
