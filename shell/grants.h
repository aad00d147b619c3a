// Which page calls the shell accepts. Every call through the script bridge, the
// program's commands included, passes `check_caller` first: a page that did not come
// from the embedded set, or sits in a window other than "main" or "delete-popup", may
// call nothing (markup injected into some other page must not reach commands that
// delete files or start programs). The shell's own operations must then be on the grant
// list, and an address handed to the opener must match one of its four patterns.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace tarvo::shell {

// The windows whose pages may call the bridge.
bool is_bridge_window(std::string_view label);

// True when `uri` is a page of the embedded set's origin: it begins with
// "tarvo://localhost/".
bool is_embedded_page_uri(std::string_view uri);

// Error "Nicht erlaubt: Aufruf von ausserhalb der eingebetteten Seiten" unless the call
// comes from an embedded page in a bridge window.
Result<void> check_caller(std::string_view window_label, std::string_view page_uri);

// The shell's operations by their bridge names ("window.show", "opener.open_url",
// "dialog.ask", "app.version", ...). True for those on the grant list; false for every
// other name, known or not ("window.set_title", "updater.check", "webview.create").
bool is_granted_operation(std::string_view operation);

// Error "Nicht erlaubt: <operation>" unless is_granted_operation.
Result<void> check_operation(std::string_view operation);

// True when `address` begins with "mailto:", "tel:", "http://" or "https://" (the
// patterns "mailto:*", "tel:*", "http://*", "https://*"; the "*" is any rest, the prefix
// is compared exactly).
bool is_allowed_opener_address(std::string_view address);

// Error "Nicht erlaubt: Adresse <address> passt zu keinem erlaubten Muster" otherwise.
Result<void> check_opener_address(std::string_view address);

}  // namespace tarvo::shell
