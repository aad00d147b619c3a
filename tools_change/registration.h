// Puts the changing tools into the server: their operations into the dispatcher's
// registry, and the backup taken before a teal file changes into core's backup hook.
// Called once by the executable before a server reads its first request.
#pragma once

namespace tarvo::tools_change {

void register_change_tools();

}  // namespace tarvo::tools_change
