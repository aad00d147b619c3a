# tarvo_library(NAME [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# One static library per source folder, named tarvo_NAME, built from every .cpp in the
# folder and its internal/ subfolder. Includes are written from the project root
# ("core/json.h"), so the root is the include directory of every library.
function(tarvo_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/internal/*.cpp)
  if(NOT sources)
    # A library whose folder holds no code yet: its place in the layers and its
    # dependencies are declared, and linking it brings only those.
    add_library(tarvo_${name} INTERFACE)
    target_include_directories(tarvo_${name} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(tarvo_${name} INTERFACE ${ARG_PUBLIC_DEPS})
    return()
  endif()
  add_library(tarvo_${name} STATIC ${sources})
  target_include_directories(tarvo_${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(tarvo_${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# tarvo_test(NAME [DEPS ...])
# One GoogleTest binary per library, from every *_test.cpp below tests/NAME.
function(tarvo_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*_test.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_test ${sources})
  target_link_libraries(${name}_test PRIVATE ${ARG_DEPS} tarvo_test_support GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name}_test DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "TARVO_BINARY=$<TARGET_FILE:tarvo>")
endfunction()

# tarvo_export_symbols(TARGET LIBRARIES ...)
# Lets the modules that the executable TARGET loads bind to its own copy of Tarvo's code
# and data. Each of LIBRARIES is linked whole, so a function that only a module calls is
# there too (a static library otherwise gives only what the executable itself uses), and
# the executable's dynamic symbol table gets exactly the names that
# cmake/tarvo_exports.list lists (the tarvo namespace), not every symbol as
# ENABLE_EXPORTS would, so each start of a server stays as quick as before.
function(tarvo_export_symbols target)
  cmake_parse_arguments(ARG "" "" "LIBRARIES" ${ARGN})
  set(list ${PROJECT_SOURCE_DIR}/cmake/tarvo_exports.list)
  set(archives)
  foreach(lib IN LISTS ARG_LIBRARIES)
    list(APPEND archives "$<TARGET_FILE:${lib}>")
  endforeach()
  target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES})
  target_link_options(${target} PRIVATE "LINKER:--dynamic-list=${list}"
                      "LINKER:--whole-archive" ${archives} "LINKER:--no-whole-archive")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${list})
endfunction()

# tarvo_module(NAME SOURCES ... [LIBS ...])
# A module that `tarvo` loads at run time with platform::load_module, built as NAME.so
# beside the executable (build/app/), where platform::module_path_beside_executable finds
# it. The module includes Tarvo's headers but links none of Tarvo's static libraries: a
# second copy of them would bring a second snapshot cache, second state tables and
# second hooks. Its references to Tarvo's code stay open and are bound to the running
# executable when it is loaded (tarvo_export_symbols). LIBS are the shared system
# libraries the module needs of its own (GTK, WebKit, ...); shared libraries are loaded
# once per process, so those are never doubled. Keep the module's symbols at default
# visibility: an inline function of our headers with a static inside must bind to the
# executable's copy, not to a hidden one of the module's.
function(tarvo_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  foreach(lib IN LISTS ARG_LIBS)
    if(lib MATCHES "^tarvo_")
      message(FATAL_ERROR "Module ${name} must not link ${lib}: it binds to the executable's copy")
    endif()
  endforeach()
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/app)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PRIVATE nlohmann_json::nlohmann_json fmt::fmt ${ARG_LIBS})
endfunction()
