# tarvo_library(NAME [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# One static library per source folder, named tarvo_NAME, built from every .cpp in the
# folder and its internal/ subfolder. Includes are written from the project root
# ("core/json.h"), so the root is the include directory of every library.
function(tarvo_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/internal/*.cpp)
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
