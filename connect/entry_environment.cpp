/*
 * Passes on the platform layer's folder variables as the entry's environment.
 */
#include "connect/entry_environment.h"

#include "platform/environment.h"

namespace tarvo::connect {

EntryEnvironment entry_environment() { return platform::folder_variables_beyond_home(); }

}  // namespace tarvo::connect
