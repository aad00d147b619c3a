# cmake -DROOT=<source tree> -P check_dependencies.cmake
# The dependency gate. Every library and module has a rank (the table below, the order of
# the layout in README.md); an edge, a dependency declared in a CMakeLists.txt or an
# #include "lib/...", must lead to a lower rank: one that goes up, or sideways to a sibling
# of the same rank, is refused. Beyond that, every include must name the library itself,
# one it declares (tarvo_library's PUBLIC_DEPS and PRIVATE_DEPS, or target_link_libraries
# of tarvo_<lib>), or one those pass on as PUBLIC; no library includes another's
# internal/ headers. A module (tarvo_module: the desktop shell, the remote server's HTTP
# side) links none of our libraries and binds to the executable's copy, so what it may
# include is its own folder's library and the libraries `tarvo` exports whole
# (tarvo_export_symbols in app/CMakeLists.txt). Fails with every offending edge, so the
# layering stays true without a reviewer.

cmake_minimum_required(VERSION 3.25)

# Bottom up; libraries of one rank are siblings and never use each other.
set(ranks
  "platform"
  "core"
  "zip"
  "files"
  "mcp"
  "tools_read tools_image tools_change desktop connect apps accounts"
  "shell")
set(rank 0)
foreach(row IN LISTS ranks)
  string(REPLACE " " ";" names "${row}")
  foreach(name IN LISTS names)
    set(rank_${name} ${rank})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

set(failures)

# Refuses the edge from -> to (already known to be two of ours, not the same) unless it
# goes down the table. `where` says where the edge was written.
function(check_rank from to where)
  if(NOT DEFINED rank_${to})
    return()  # reported once as a library without a rank
  elseif(rank_${to} EQUAL rank_${from})
    set(failures ${failures} "${where}  (sideways: ${from} and ${to} are siblings)" PARENT_SCOPE)
  elseif(rank_${to} GREATER rank_${from})
    set(failures ${failures} "${where}  (upward: ${to} stands above ${from})" PARENT_SCOPE)
  endif()
endfunction()

# The libraries `tarvo` links whole, which a module may call.
set(exported)
if(EXISTS ${ROOT}/app/CMakeLists.txt)
  file(READ ${ROOT}/app/CMakeLists.txt text)
  string(REGEX REPLACE "#[^\n]*" "" text "${text}")
  string(REGEX MATCH "tarvo_export_symbols\\(tarvo[ \n]+LIBRARIES[^)]*\\)" call "${text}")
  string(REGEX MATCHALL "tarvo_[a-z_]+" names "${call}")
  foreach(name IN LISTS names)
    if(name MATCHES "^tarvo_([a-z_]+)$" AND NOT name STREQUAL "tarvo_export_symbols")
      list(APPEND exported ${CMAKE_MATCH_1})
    endif()
  endforeach()
endif()

# Declarations: each folder's library with its direct and PUBLIC dependencies, and its
# modules with the source folders they are built from.
file(GLOB lists RELATIVE ${ROOT} ${ROOT}/*/CMakeLists.txt)
set(libraries)
set(units)  # every library and module, each checked on its own sources
foreach(list_file IN LISTS lists)
  get_filename_component(folder ${list_file} DIRECTORY)
  if(folder MATCHES "^(tests|bench)$")
    continue()  # programs that check the libraries, not part of them
  endif()
  file(READ ${ROOT}/${list_file} text)
  string(REGEX REPLACE "#[^\n]*" "" text "${text}")
  set(has_library FALSE)
  if(text MATCHES "tarvo_library\\(${folder}[ \n)]")
    set(has_library TRUE)
  endif()
  string(REGEX MATCHALL "tarvo_module\\([a-z_]+[ \n]+SOURCES[^)]*\\)" modules "${text}")
  if(NOT has_library AND NOT modules)
    continue()
  endif()
  list(APPEND libraries ${folder})
  set(module_dirs_${folder})
  if(NOT DEFINED rank_${folder})
    list(APPEND failures "${list_file}: ${folder} has no rank in cmake/check_dependencies.cmake")
  endif()

  foreach(module IN LISTS modules)
    string(REGEX MATCH "^tarvo_module\\(([a-z_]+)" _ "${module}")
    set(unit "${folder}.${CMAKE_MATCH_1}")
    list(APPEND units ${unit})
    set(folder_of_${unit} ${folder})
    set(is_module_${unit} TRUE)
    if(NOT has_library)
      set(dirs_of_${unit} ${folder})  # the whole folder is the module
    else()
      # Its own subfolders: the folders of its SOURCES below this one.
      set(dirs_of_${unit})
      string(REGEX MATCHALL "[A-Za-z0-9_]+/[A-Za-z0-9_/]*\\.cpp" sources "${module}")
      foreach(source IN LISTS sources)
        get_filename_component(dir ${source} DIRECTORY)
        list(APPEND dirs_of_${unit} ${folder}/${dir})
        list(APPEND module_dirs_${folder} ${folder}/${dir})
      endforeach()
    endif()
  endforeach()

  if(NOT has_library)
    continue()
  endif()
  list(APPEND units ${folder})
  set(folder_of_${folder} ${folder})
  set(is_module_${folder} FALSE)
  set(dirs_of_${folder} ${folder})
  set(direct_${folder})
  set(public_${folder})
  string(REGEX MATCHALL "(tarvo_library\\(${folder}|target_link_libraries\\(tarvo_${folder})[^)]*\\)" calls "${text}")
  foreach(call IN LISTS calls)
    string(REGEX REPLACE "[()\n]" " " call "${call}")
    separate_arguments(tokens UNIX_COMMAND "${call}")
    set(mode PRIVATE)
    foreach(token IN LISTS tokens)
      if(token MATCHES "^(PUBLIC|PUBLIC_DEPS|INTERFACE)$")
        set(mode PUBLIC)
      elseif(token MATCHES "^(PRIVATE|PRIVATE_DEPS)$")
        set(mode PRIVATE)
      elseif(token MATCHES "^tarvo_([a-z_]+)$" AND NOT CMAKE_MATCH_1 STREQUAL folder)
        list(APPEND direct_${folder} ${CMAKE_MATCH_1})
        if(mode STREQUAL PUBLIC)
          list(APPEND public_${folder} ${CMAKE_MATCH_1})
        endif()
      endif()
    endforeach()
  endforeach()
  foreach(dep IN LISTS direct_${folder})
    check_rank(${folder} ${dep} "${list_file}: tarvo_${dep}")
  endforeach()
endforeach()

# What each unit may include, then every include of its sources.
foreach(unit IN LISTS units)
  set(lib ${folder_of_${unit}})
  if(is_module_${unit})
    set(allowed ${exported})
    if(DEFINED direct_${lib})
      list(APPEND allowed ${lib})
    endif()
    set(owner "${lib} (module ${unit})")
  else()
    # Itself, its direct dependencies and, through each of them, the PUBLIC ones that
    # CMake hands on.
    set(allowed ${lib} ${direct_${lib}})
    set(queue ${direct_${lib}})
    while(queue)
      list(POP_FRONT queue next)
      foreach(dep IN LISTS public_${next})
        if(NOT dep IN_LIST allowed)
          list(APPEND allowed ${dep})
          list(APPEND queue ${dep})
        endif()
      endforeach()
    endwhile()
    set(owner ${lib})
  endif()

  set(sources)
  foreach(dir IN LISTS dirs_of_${unit})
    file(GLOB_RECURSE found ${ROOT}/${dir}/*.h ${ROOT}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT is_module_${unit})
    foreach(dir IN LISTS module_dirs_${lib})  # a module's own folders are checked as the module
      list(FILTER sources EXCLUDE REGEX "^${ROOT}/${dir}/")
    endforeach()
  endif()

  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[a-z_]+/")
    file(RELATIVE_PATH shown ${ROOT} ${source})
    foreach(line IN LISTS includes)
      string(REGEX MATCH "\"([a-z_]+)/([^\"]*)\"" _ "${line}")
      set(target ${CMAKE_MATCH_1})
      set(header ${CMAKE_MATCH_2})
      if(NOT target IN_LIST libraries OR target STREQUAL lib)
        continue()  # its own, or not one of ours (a generated or third-party path)
      endif()
      if(NOT target IN_LIST allowed)
        if(is_module_${unit})
          list(APPEND failures "${shown}: ${line}  (${owner}: tarvo does not export ${target})")
        else()
          list(APPEND failures "${shown}: ${line}  (${lib} does not declare ${target})")
        endif()
      elseif(header MATCHES "^internal/")
        list(APPEND failures "${shown}: ${line}  (internal to ${target})")
      else()
        check_rank(${lib} ${target} "${shown}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  list(REMOVE_DUPLICATES failures)
  string(REPLACE ";" "\n  " failures "${failures}")
  message(FATAL_ERROR "Includes outside the declared dependencies or against the ranks:\n  ${failures}")
endif()
list(LENGTH units count)
message(STATUS "${count} libraries and modules include only what they declare, each below its rank")
