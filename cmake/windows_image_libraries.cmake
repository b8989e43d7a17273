# libpng and libtiff for the Windows programs: cross-built once per build folder from Debian's
# sources (scripts/build-mingw-image-libraries.sh), static, with Debian's zlib for mingw.
set(PICTAVO_IMAGE_LIBRARIES_PREFIX ${CMAKE_BINARY_DIR}/image-libraries/prefix)
# Built again when the script changes: its checksum is the prefix's stamp.
file(SHA256 ${CMAKE_SOURCE_DIR}/scripts/build-mingw-image-libraries.sh PICTAVO_IMAGE_LIBRARIES_STAMP)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/scripts/build-mingw-image-libraries.sh)
set(PICTAVO_IMAGE_LIBRARIES_BUILT "")
if(EXISTS ${PICTAVO_IMAGE_LIBRARIES_PREFIX}/.complete)
  file(STRINGS ${PICTAVO_IMAGE_LIBRARIES_PREFIX}/.complete PICTAVO_IMAGE_LIBRARIES_BUILT LIMIT_COUNT 1)
endif()
if(NOT PICTAVO_IMAGE_LIBRARIES_BUILT STREQUAL PICTAVO_IMAGE_LIBRARIES_STAMP)
  # A toolchain file given by a relative path (as on a second configure, which keeps it as
  # given) is the build folder's, else the source tree's: the script builds elsewhere.
  set(PICTAVO_TOOLCHAIN ${CMAKE_TOOLCHAIN_FILE})
  if(NOT IS_ABSOLUTE ${PICTAVO_TOOLCHAIN})
    if(EXISTS ${CMAKE_BINARY_DIR}/${PICTAVO_TOOLCHAIN})
      set(PICTAVO_TOOLCHAIN ${CMAKE_BINARY_DIR}/${PICTAVO_TOOLCHAIN})
    else()
      set(PICTAVO_TOOLCHAIN ${CMAKE_SOURCE_DIR}/${PICTAVO_TOOLCHAIN})
    endif()
  endif()
  message(STATUS "Cross-building libpng and libtiff into ${PICTAVO_IMAGE_LIBRARIES_PREFIX}")
  execute_process(
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/build-mingw-image-libraries.sh ${PICTAVO_TOOLCHAIN}
      ${PICTAVO_IMAGE_LIBRARIES_PREFIX} ${CMAKE_BINARY_DIR}/image-libraries/work ${PICTAVO_IMAGE_LIBRARIES_STAMP}
    RESULT_VARIABLE PICTAVO_IMAGE_LIBRARIES_RESULT)
  if(NOT PICTAVO_IMAGE_LIBRARIES_RESULT EQUAL 0)
    message(FATAL_ERROR "libpng and libtiff could not be built for Windows "
      "(logs in ${CMAKE_BINARY_DIR}/image-libraries/work)")
  endif()
endif()
# The static zlib of the toolchain's root (libz-mingw-w64-dev), so that no zlib1.dll is needed.
list(GET CMAKE_FIND_ROOT_PATH 0 PICTAVO_MINGW_ROOT)
set(ZLIB_LIBRARY ${PICTAVO_MINGW_ROOT}/lib/libz.a CACHE FILEPATH "zlib for Windows, static")
list(PREPEND CMAKE_FIND_ROOT_PATH ${PICTAVO_IMAGE_LIBRARIES_PREFIX})
