# Cross-compiling for Windows with Debian's mingw-w64, for the target PICTAVO_MINGW_TRIPLET
# (i686-w64-mingw32 or x86_64-w64-mingw32), set by the toolchain file that includes this.
set(CMAKE_SYSTEM_NAME Windows)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR ${PICTAVO_MINGW_TRIPLET})
# The POSIX thread model (winpthread, linked statically like the rest of the runtime): its
# C++ library has std::mutex and std::thread, which GoogleTest needs.
set(CMAKE_C_COMPILER ${PICTAVO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PICTAVO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${PICTAVO_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${PICTAVO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
