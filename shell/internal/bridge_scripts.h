// The page-side bridge (bridge/bridge.js) and its two transports, embedded as text at
// build time: the desktop app injects the WebKit transport and the bridge into every
// embedded page; the page tests' HTTP shim serves the HTTP transport and the bridge.
#pragma once

namespace tarvo::shell {

extern const char kBridgeScript[];
extern const char kWebKitTransportScript[];
extern const char kHttpTransportScript[];

}  // namespace tarvo::shell
