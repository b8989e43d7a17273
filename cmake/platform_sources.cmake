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
