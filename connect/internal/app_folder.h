// Paths of the remote-access files. They live in the app-data folder like every other
// file, but a process without a per-user data folder does not fail here: the folder
// name alone is used (a path relative to the working folder), as for the handshake note.
#pragma once

#include <string>

namespace tarvo::connect::internal {

// "<per-user data folder>/studio.velmar.zub/<name>", or "studio.velmar.zub/<name>".
std::string app_folder_file(const std::string& name);

}  // namespace tarvo::connect::internal
