# The layers read top-down: no file includes a header of a layer above its own.
#   platform < protocol < twain (the engine) < component < design, apps
#   dsm (the manager and its sources) stands on platform and protocol only.
# Run as: cmake -DSOURCE_DIR=<tree> -P check_layers.cmake
set(PICTAVO_LAYER_RULES
  "platform:protocol,twain,component,design,dsm,apps,packages"
  "protocol:twain,component,design,dsm,apps,packages"
  "twain:component,design,dsm,apps,packages"
  "component:design,dsm,apps,packages"
  "dsm:twain,component,design,apps,packages")
set(violations "")
foreach(rule ${PICTAVO_LAYER_RULES})
  string(REPLACE ":" ";" parts "${rule}")
  list(GET parts 0 layer)
  list(GET parts 1 above)
  string(REPLACE "," "|" above "${above}")
  file(GLOB_RECURSE files "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(file ${files})
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"(${above})/")
    foreach(line ${lines})
      file(RELATIVE_PATH relative "${SOURCE_DIR}" "${file}")
      string(APPEND violations "  ${relative}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
if(violations)
  message(FATAL_ERROR "Includes from a lower layer into a higher one:\n${violations}")
endif()
