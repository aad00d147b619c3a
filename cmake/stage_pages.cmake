# Script mode: cmake -DSOURCE=<ui folder> -DOUTPUT=<staged folder> -P stage_pages.cmake
# Builds the page folder that is embedded and served: every file of SOURCE except the
# README.md files, the manifest and the files of sections/ and texts/ is copied as it is,
# and every bundle of SOURCE/manifest.txt becomes one script, its files joined in the
# order listed. A text file texts/<lang>.json is joined as the assignment of its object to
# window.tarvoTextFiles.<lang>.
include(${CMAKE_CURRENT_LIST_DIR}/ui_manifest.cmake)
tarvo_read_ui_manifest(${SOURCE})
file(REMOVE_RECURSE ${OUTPUT})
file(MAKE_DIRECTORY ${OUTPUT})
file(GLOB_RECURSE files RELATIVE ${SOURCE} ${SOURCE}/*)
foreach(relative IN LISTS files)
  if(relative MATCHES "${TARVO_UI_UNSTAGED_PATTERN}")
    continue()
  endif()
  get_filename_component(folder ${OUTPUT}/${relative} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${SOURCE}/${relative} ${OUTPUT}/${relative})
endforeach()
foreach(bundle IN LISTS TARVO_UI_BUNDLES)
  set(text "// Generated from ui/manifest.txt at build time; edit the listed files, not this one.\n")
  foreach(member IN LISTS TARVO_UI_BUNDLE_${bundle})
    file(READ ${SOURCE}/${member} body)
    if(member MATCHES "^texts/([a-z][a-z-]*)\\.json$")
      string(APPEND text "\n// ---- ${member}\nwindow.tarvoTextFiles = window.tarvoTextFiles || {};\n"
                         "window.tarvoTextFiles['${CMAKE_MATCH_1}'] = ${body};\n")
    else()
      string(APPEND text "\n// ---- ${member}\n${body}")
    endif()
  endforeach()
  file(WRITE ${OUTPUT}/${bundle} "${text}")
endforeach()
