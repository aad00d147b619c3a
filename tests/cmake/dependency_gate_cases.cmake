# cmake -DGATE=<check_dependencies.cmake> -DWORK=<scratch folder> -P dependency_gate_cases.cmake
# The dependency gate's rank rule, tried on small trees: each case writes one library
# (or module) with one edge, as a declaration or as an include, and the gate must pass
# it or refuse it with the named reason.

cmake_minimum_required(VERSION 3.25)

# from | declared dependency | included header | expected ("ok" or a piece of the failure)
set(cases
  "tools_read|tarvo_core|core/x.h|ok"
  "tools_read|tarvo_files|files/x.h|ok"
  "files|tarvo_zip|zip/x.h|ok"
  "core|tarvo_mcp||upward: mcp stands above core"
  "core||mcp/x.h|core does not declare mcp"
  "platform|tarvo_core|core/x.h|upward: core stands above platform"
  "tools_image|tarvo_tools_read|tools_read/x.h|sideways: tools_image and tools_read are siblings"
  "tools_read|tarvo_tools_change||sideways: tools_read and tools_change are siblings"
  "connect|tarvo_desktop|desktop/x.h|sideways: connect and desktop are siblings"
  "apps|tarvo_accounts||sideways: apps and accounts are siblings"
  "tools_read|tarvo_core|core/internal/x.h|internal to core"
  "newlib|tarvo_core|core/x.h|newlib has no rank"
  "shell:module|exported|desktop/x.h|ok"
  "shell:module|exported|tools_read/x.h|tarvo does not export tools_read")

set(failed)
set(index 0)
foreach(row IN LISTS cases)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 from)
  list(GET fields 1 declared)
  list(GET fields 2 header)
  list(GET fields 3 expected)
  math(EXPR index "${index} + 1")
  set(root ${WORK}/case_${index})
  file(REMOVE_RECURSE ${root})

  # Every library of the real layers, empty, each declaring only what is below it.
  foreach(lib platform core zip files mcp tools_read tools_image tools_change desktop connect apps accounts)
    file(WRITE ${root}/${lib}/CMakeLists.txt "tarvo_library(${lib})\n")
  endforeach()
  file(WRITE ${root}/app/CMakeLists.txt "tarvo_export_symbols(tarvo LIBRARIES tarvo_platform tarvo_core tarvo_desktop)\n")

  if(from STREQUAL "shell:module")
    file(WRITE ${root}/shell/CMakeLists.txt "tarvo_module(tarvo_shell SOURCES entry.cpp LIBS PkgConfig::GTK3)\n")
    file(WRITE ${root}/shell/entry.cpp "#include \"${header}\"\n")
  else()
    file(WRITE ${root}/${from}/CMakeLists.txt "tarvo_library(${from}\n  PRIVATE_DEPS ${declared})\n")
    if(header)
      file(WRITE ${root}/${from}/a.cpp "#include \"${header}\"\n")
    endif()
  endif()

  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -P ${GATE}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expected STREQUAL "ok")
    if(NOT rc EQUAL 0)
      list(APPEND failed "${row}: refused, expected to pass:\n${out}")
    endif()
  else()
    string(FIND "${out}" "${expected}" found)
    if(rc EQUAL 0 OR found EQUAL -1)
      list(APPEND failed "${row}: expected a refusal naming '${expected}', got:\n${out}")
    endif()
  endif()
endforeach()

if(failed)
  string(REPLACE ";" "\n" failed "${failed}")
  message(FATAL_ERROR "${failed}")
endif()
list(LENGTH cases count)
message(STATUS "${count} gate cases as expected")
