// ICU's common library as a table of its functions, loaded the first time a text needs
// it (a code point beyond the ranges the callers settle themselves: NFC or lower-casing
// of non-ASCII text, character properties, legacy charsets), not by every start of the
// server: relocating libicuuc was a large part of a start whose answers rarely need it.
// ICU renames its functions by version (u_charType is u_charType_72); the headers'
// macros give the names, and the table binds them (platform/system_library.h).
#pragma once

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/uvernum.h>

#include "platform/system_library.h"

namespace tarvo::core {

// The functions of libicuuc the program calls; add one here before calling it.
#define TARVO_ICU_FUNCTIONS(X)                                                                         \
  X(u_charType) X(u_hasBinaryProperty) X(u_strFoldCase) X(u_strFromUTF8WithSub) X(u_strToLower)      \
  X(u_strToUTF8WithSub) X(u_toupper) X(ucnv_cbToUWriteUChars) X(ucnv_close) X(ucnv_open)             \
  X(ucnv_setToUCallBack) X(ucnv_toUChars) X(unorm2_getNFCInstance) X(unorm2_getNFDInstance)          \
  X(unorm2_isNormalized) X(unorm2_normalize)

struct IcuLibrary {
  TARVO_ICU_FUNCTIONS(TARVO_LIBRARY_MEMBER)
};

// Loaded ("libicuuc.so.{major version}", the version of the headers built against) and
// bound on the first call, safe from any thread; a missing library or function ends the
// process (platform::required_system_library).
const IcuLibrary& icu_library();

}  // namespace tarvo::core
