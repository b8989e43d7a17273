# libpng and libtiff for the Windows programs: cross-built once per build folder from Debian's
# sources (scripts/build-mingw-image-libraries.sh), static, with Debian's zlib for mingw.
set(PICTAVO_IMAGE_LIBRARIES_PREFIX ${CMAKE_BINARY_DIR}/image-libraries/prefix)
if(NOT EXISTS ${PICTAVO_IMAGE_LIBRARIES_PREFIX}/.complete)
  message(STATUS "Cross-building libpng and libtiff into ${PICTAVO_IMAGE_LIBRARIES_PREFIX}")
  execute_process(
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/build-mingw-image-libraries.sh ${CMAKE_TOOLCHAIN_FILE}
      ${PICTAVO_IMAGE_LIBRARIES_PREFIX} ${CMAKE_BINARY_DIR}/image-libraries/work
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
