// The program's icon: a 256×256 PNG with an alpha channel, drawn for Tarvo
// (shell/icon/make_icon.sh) and compiled into the module. It is the main window's icon
// and the tray icon.
#pragma once

#include <span>

namespace tarvo::shell {

std::span<const unsigned char> embedded_icon_png();

}  // namespace tarvo::shell
