# The layers read top-down: no file includes a header of a layer above its own, and no target
# links one.
#   platform < protocol < twain (the engine) < component < design, packages, apps
#   dsm (the manager and its sources) stands on platform and protocol only; its sources stand
#   on the sources' core (dsm/source_kit), never on each other or on the manager.
# Run as: cmake -DSOURCE_DIR=<tree> -DLINKS_FILE=<build>/layer_links.txt -P check_layers.cmake
#
# A rule "<folder>:<above>,...": the files and targets of <folder> and its sub-folders may not
# reach into any <above> folder or its sub-folders. "<folder>/*" means the files of <folder>
# itself, without its sub-folders. An <above> of "@<target>" names one target that may not be
# linked.
set(PICTAVO_LAYER_RULES
  "platform:protocol,twain,component,design,dsm,apps,packages"
  "platform/linux:platform/windows"
  "platform/windows:platform/linux"
  "protocol:twain,component,design,dsm,apps,packages"
  "twain:component,design,dsm,apps,packages"
  "component:design,dsm,apps,packages"
  "design:dsm,apps,packages"
  "packages:dsm,apps"
  "dsm:twain,component,design,apps,packages"
  # The manager carries the virtual scanner built in; every other source is a module of its own.
  "dsm/*:dsm/sane,dsm/virtual_scanner_ds,dsm/source_kit"
  "dsm/source_kit:dsm/virtual_scanner,dsm/sane,dsm/virtual_scanner_ds,@pictavo-dsm,@twain_32"
  "dsm/virtual_scanner:dsm/sane,dsm/virtual_scanner_ds,@pictavo-dsm,@twain_32"
  "dsm/sane:dsm/virtual_scanner,dsm/virtual_scanner_ds,@pictavo-dsm,@twain_32"
  "dsm/virtual_scanner_ds:dsm/sane,@pictavo-dsm,@twain_32")
cmake_minimum_required(VERSION 3.25)

# Whether `folder` is `rule_folder` (with "/*": exactly; else it or one of its sub-folders).
function(pictavo_folder_in folder rule_folder out)
  if(rule_folder MATCHES "/\\*$")
    string(REGEX REPLACE "/\\*$" "" rule_folder "${rule_folder}")
    if(folder STREQUAL rule_folder)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  elseif(folder STREQUAL rule_folder OR folder MATCHES "^${rule_folder}/")
    set(${out} TRUE PARENT_SCOPE)
    return()
  endif()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

if(NOT EXISTS "${LINKS_FILE}")
  message(FATAL_ERROR "No link edges to check: ${LINKS_FILE} is missing (written when the build is configured)")
endif()
file(STRINGS "${LINKS_FILE}" edges)
if(NOT edges)
  message(FATAL_ERROR "No link edges to check: ${LINKS_FILE} is empty")
endif()

set(violations "")
foreach(rule ${PICTAVO_LAYER_RULES})
  string(REPLACE ":" ";" parts "${rule}")
  list(GET parts 0 layer)
  list(GET parts 1 above)
  string(REPLACE "," ";" above "${above}")
  set(above_folders ${above})
  list(FILTER above_folders EXCLUDE REGEX "^@")
  set(above_targets ${above})
  list(FILTER above_targets INCLUDE REGEX "^@")
  list(TRANSFORM above_targets REPLACE "^@" "")

  # Includes.
  if(above_folders)
    string(REPLACE ";" "|" pattern "${above_folders}")
    string(REGEX REPLACE "/\\*$" "" layer_dir "${layer}")
    if(layer MATCHES "/\\*$")
      file(GLOB files "${SOURCE_DIR}/${layer_dir}/*.h" "${SOURCE_DIR}/${layer_dir}/*.cpp")
    else()
      file(GLOB_RECURSE files "${SOURCE_DIR}/${layer_dir}/*.h" "${SOURCE_DIR}/${layer_dir}/*.cpp")
    endif()
    foreach(file ${files})
      file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"(${pattern})/")
      foreach(line ${lines})
        file(RELATIVE_PATH relative "${SOURCE_DIR}" "${file}")
        string(APPEND violations "  ${relative}: ${line}\n")
      endforeach()
    endforeach()
  endif()

  # Link edges: "<folder>|<target>|<linked folder>|<linked target>".
  foreach(edge ${edges})
    string(REPLACE "|" ";" edge_parts "${edge}")
    list(GET edge_parts 0 folder)
    list(GET edge_parts 1 target)
    list(GET edge_parts 2 linked_folder)
    list(GET edge_parts 3 linked_target)
    pictavo_folder_in("${folder}" "${layer}" applies)
    if(NOT applies)
      continue()
    endif()
    set(upward FALSE)
    foreach(above_folder ${above_folders})
      pictavo_folder_in("${linked_folder}" "${above_folder}" hit)
      if(hit)
        set(upward TRUE)
      endif()
    endforeach()
    if(linked_target IN_LIST above_targets)
      set(upward TRUE)
    endif()
    if(upward)
      string(APPEND violations "  ${target} (${folder}) links ${linked_target} (${linked_folder})\n")
    endif()
  endforeach()
endforeach()
if(violations)
  message(FATAL_ERROR "Reaches from a lower layer into a higher one, or between sources:\n${violations}")
endif()
