# cmake -DEXECUTABLE=... -P check_started_libraries.cmake
# Fails when the executable names, as a library it needs at start, one of the libraries
# that only some runs use and that are therefore loaded on first use (platform's
# system_library.h, the remote server's module): each would be mapped and relocated by
# every server process an AI client starts. A call written straight to such a library,
# instead of through its table, brings it back here.
if(NOT EXISTS "${EXECUTABLE}")
  message(FATAL_ERROR "EXECUTABLE not found: ${EXECUTABLE}")
endif()
execute_process(COMMAND readelf -d --wide "${EXECUTABLE}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "readelf failed")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]*\\]" needed "${dynamic}")
set(on_first_use libcrypto libssl libcpp-httplib libcurl libpng libjpeg libgif libwebp libz\\. libbz2 libzstd libsqlite3
    libicuuc libicui18n libacl)
set(offending)
foreach(entry IN LISTS needed)
  foreach(library IN LISTS on_first_use)
    if(entry MATCHES "\\[${library}")
      list(APPEND offending "${entry}")
    endif()
  endforeach()
endforeach()
if(offending)
  string(REPLACE ";" "\n  " offending "${offending}")
  message(FATAL_ERROR "${EXECUTABLE} needs at start what it should load on first use:\n  ${offending}")
endif()
list(LENGTH needed count)
if(count EQUAL 0)
  message(FATAL_ERROR "no NEEDED entries read from ${EXECUTABLE}")
endif()
