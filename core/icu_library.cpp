/*
 * Instantiates the ICU function table for the headers' major version.
 */
#include "core/icu_library.h"

namespace tarvo::core {

TARVO_LIBRARY_TABLE(IcuLibrary, icu_library, "libicuuc.so." U_ICU_VERSION_SHORT, TARVO_ICU_FUNCTIONS)

}  // namespace tarvo::core
