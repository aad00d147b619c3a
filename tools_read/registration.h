// Puts the reading tools into the server: their operations into the dispatcher's
// registry, and the file types into resources/read. Called once by the executable before
// a server reads its first request.
#pragma once

namespace tarvo::tools_read {

void register_reading_tools();

}  // namespace tarvo::tools_read
