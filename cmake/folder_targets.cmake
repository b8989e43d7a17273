# pictavo_glob_sources(<var>): the .cpp files of the calling folder, for this platform. A file
# named <name>_windows.cpp replaces <name>.cpp on Windows and is left out elsewhere. Globbed
# with CONFIGURE_DEPENDS, so a file added to the folder is built without editing its CMakeLists.
function(pictavo_glob_sources var)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(windows_sources ${sources})
  list(FILTER windows_sources INCLUDE REGEX "_windows\\.cpp$")
  foreach(windows_source ${windows_sources})
    if(WIN32)
      string(REGEX REPLACE "_windows\\.cpp$" ".cpp" replaced ${windows_source})
      list(REMOVE_ITEM sources ${replaced})
    else()
      list(REMOVE_ITEM sources ${windows_source})
    endif()
  endforeach()
  set(${var} ${sources} PARENT_SCOPE)
endfunction()

# pictavo_unit_layer(<target> <linked>...): a layer of the unit both packages carry (twain/,
# component/, design/), as an object library of the calling folder's sources, standing on the
# targets named. It takes the platform's headers; on Windows the platform's unwinding member
# comes with the package that links the platform (its interface sources), so the layer carries
# no copy of its own.
function(pictavo_unit_layer target)
  pictavo_glob_sources(sources)
  add_library(${target} OBJECT ${sources})
  target_link_libraries(${target} PUBLIC ${ARGN})
  if(PICTAVO_LINUX)
    target_link_libraries(${target} PUBLIC pictavo-platform)
  endif()
endfunction()
