# Reads ui/manifest.txt, the load order of the page bundles, for the staging step and for
# the list of staged files that the shell embeds. After tarvo_read_ui_manifest(<ui folder>):
#   TARVO_UI_BUNDLES            the bundle names ("main.bundle.js"), in the order listed
#   TARVO_UI_BUNDLE_<name>      the files of one bundle, relative to the ui folder, in order
#   TARVO_UI_BUNDLED            every file named by some bundle
#   TARVO_UI_UNSTAGED_PATTERN   the files that are never copied as they are
# Stops with an error when a bundle names a file that does not exist, names a file twice,
# or a file under sections/ or texts/ is in no bundle.
cmake_policy(SET CMP0057 NEW) # if(... IN_LIST ...) in script mode too
set(TARVO_UI_UNSTAGED_PATTERN "(^|/)README\\.md$|^manifest\\.txt$|^sections/|^texts/")

function(tarvo_read_ui_manifest source)
  file(STRINGS ${source}/manifest.txt lines ENCODING UTF-8)
  set(bundles)
  set(bundled)
  set(current)
  foreach(line IN LISTS lines)
    if(line MATCHES "^#" OR line MATCHES "^[ ]*$")
      continue()
    elseif(line MATCHES "^([^ ]+\\.bundle\\.js)$")
      set(current ${CMAKE_MATCH_1})
      list(APPEND bundles ${current})
      set(members_${current})
    elseif(line MATCHES "^  +([^ ]+)$" AND current)
      set(member ${CMAKE_MATCH_1})
      if(NOT EXISTS ${source}/${member})
        message(FATAL_ERROR "ui/manifest.txt: ${member} does not exist")
      endif()
      if(member IN_LIST bundled)
        message(FATAL_ERROR "ui/manifest.txt: ${member} is listed twice")
      endif()
      list(APPEND members_${current} ${member})
      list(APPEND bundled ${member})
    else()
      message(FATAL_ERROR "ui/manifest.txt: cannot read the line '${line}'")
    endif()
  endforeach()
  file(GLOB_RECURSE grouped RELATIVE ${source} ${source}/sections/* ${source}/texts/*)
  foreach(file IN LISTS grouped)
    if(NOT file MATCHES "(^|/)README\\.md$" AND NOT file IN_LIST bundled)
      message(FATAL_ERROR "ui/manifest.txt: ${file} is in no bundle")
    endif()
  endforeach()
  set(TARVO_UI_BUNDLES ${bundles} PARENT_SCOPE)
  set(TARVO_UI_BUNDLED ${bundled} PARENT_SCOPE)
  foreach(bundle IN LISTS bundles)
    set(TARVO_UI_BUNDLE_${bundle} ${members_${bundle}} PARENT_SCOPE)
  endforeach()
endfunction()
