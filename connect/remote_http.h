// The boundary between the executable and the module tarvo_remote_http.so, which holds
// the remote server's HTTP side (connect/http/remote_http.cpp) and alone links the HTTP
// library: that library brings TLS and compression libraries and sets TLS up as soon as
// it is loaded, which the stdio server, started once per AI connection, would otherwise
// pay at every start. run_remote_mcp_server (connect/remote_server.h) loads the module
// and hands it the configuration; executable and module are always built together.
#pragma once

#include "connect/remote_server.h"

namespace tarvo::connect {

// The module's file name, looked for beside the executable, and its one C entry point.
inline constexpr const char* kRemoteHttpModuleFile = "tarvo_remote_http.so";
inline constexpr const char* kRemoteHttpModuleEntry = "tarvo_remote_http_serve";

// Serves as run_remote_mcp_server describes, from the bind on.
using RemoteHttpServe = void (*)(const RemoteServerConfig& config);

}  // namespace tarvo::connect

extern "C" void tarvo_remote_http_serve(const tarvo::connect::RemoteServerConfig& config);
