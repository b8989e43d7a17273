# Installs the build into a fresh prefix and uses it as someone else would:
#  - the tree holds the programs, the libraries, the manager and the public headers only, and
#    every installed header compiles on its own with nothing but include/ on the path;
#  - the README's example program is built against it through find_package(Pictavo) and through
#    plain pkg-config + g++, and each build, run with no environment of ours, acquires a page
#    from the virtual scanner through the installed manager;
#  - the installed pictavo-scan lists the sources (also a module put into lib/twain_32/) and
#    scans a page with no environment variables set.
#   BUILD_DIR, README, WORK_DIR, CONSUMER_DIR, CMAKE_GENERATOR, CXX_COMPILER, CXX_FLAGS,
#   SOURCE_MODULE (a built source module, "Pictavo Test Source"), LSAN_SUPPRESSIONS (sanitized
#   builds: what SANE's own libraries leak)
set(prefix "${WORK_DIR}/prefix")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/home")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(failed)
    message(FATAL_ERROR "failed (${failed}): ${ARGN}\n${out}${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
  set(run_errors "${err}" PARENT_SCOPE)
endfunction()

# Runs a program as a user would, from the folder `dir`: no LD_LIBRARY_PATH, no variable of
# ours, a home of its own (so no configuration of the machine's user is read). The installed
# SANE module is given a SANE configuration without backends, so that the run does not depend
# on the scanners of the machine that runs the test.
file(MAKE_DIRECTORY "${WORK_DIR}/sane")
set(clean_environment "HOME=${WORK_DIR}/home" "PATH=/usr/bin:/bin" "SANE_CONFIG_DIR=${WORK_DIR}/sane")
if(LSAN_SUPPRESSIONS)
  list(APPEND clean_environment "LSAN_OPTIONS=suppressions=${LSAN_SUPPRESSIONS}")
endif()
function(run_clean dir)
  execute_process(COMMAND env -i ${clean_environment} ${ARGN}
    WORKING_DIRECTORY "${dir}" RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(failed)
    message(FATAL_ERROR "failed (${failed}) in ${dir}: ${ARGN}\n${out}${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")

# ---- The tree ---------------------------------------------------------------------------
foreach(file bin/pictavo-scan share/man/man1/pictavo-scan.1 lib/libPPictavo.so lib/libpictavo-platform.so lib/libtwain_32.so
    include/pictavo/component/pictavo.h include/pictavo/dsm/source_interface.h)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "the installed tree lacks ${file}")
  endif()
endforeach()
file(GLOB top_level RELATIVE "${prefix}/include" "${prefix}/include/*")
if(NOT top_level STREQUAL "pictavo")
  message(FATAL_ERROR "include/ must hold only pictavo/, holds: ${top_level}")
endif()
file(GLOB_RECURSE headers RELATIVE "${prefix}/include" "${prefix}/include/*.h")
foreach(header ${headers})
  if(header MATCHES "internal|/design/|/ide/|/apps/|/tests/")
    message(FATAL_ERROR "an internal header is installed: ${header}")
  endif()
  file(WRITE "${WORK_DIR}/headers/${header}.cpp" "#include <${header}>\n")
  run("${CXX_COMPILER}" -std=c++20 -fsyntax-only -Wall -Wextra -Werror "-I${prefix}/include"
    "${WORK_DIR}/headers/${header}.cpp")
endforeach()

# ---- The README's example ----------------------------------------------------------------
file(READ "${README}" readme)
string(FIND "${readme}" "## Using the component" section)
string(SUBSTRING "${readme}" ${section} -1 readme)
string(REGEX MATCH "```cpp\n(.*)" example "${readme}")
string(FIND "${CMAKE_MATCH_1}" "```" block_end)
string(SUBSTRING "${CMAKE_MATCH_1}" 0 ${block_end} example)
if(NOT example MATCHES "int main\\(")
  message(FATAL_ERROR "the README's example is no complete program:\n${example}")
endif()
set(example_source "${WORK_DIR}/scan_page.cpp")
file(WRITE "${example_source}" "${example}")

# A run acquires one page: the virtual scanner's default page, a grey BMP.
function(expect_page program)
  set(dir "${WORK_DIR}/run-${program}")
  file(MAKE_DIRECTORY "${dir}")
  run_clean("${dir}" "${WORK_DIR}/${program}")
  if(NOT EXISTS "${dir}/page.bmp")
    message(FATAL_ERROR "${program} wrote no page.bmp")
  endif()
  file(READ "${dir}/page.bmp" magic LIMIT 2 HEX)
  file(SIZE "${dir}/page.bmp" size)
  if(NOT magic STREQUAL "424d" OR size LESS 10000)  # "BM"
    message(FATAL_ERROR "${program} wrote no whole page: '${magic}', ${size} bytes")
  endif()
  # One resolution on both axes: the page keeps the proportions of the virtual scanner's bed
  # (8.5 by 11.69 inches), within a row or column of rounding.
  file(READ "${dir}/page.bmp" dimensions OFFSET 18 LIMIT 8 HEX)
  foreach(field width height)
    string(SUBSTRING "${dimensions}" 0 8 bytes)
    string(SUBSTRING "${dimensions}" 8 -1 dimensions)
    string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" bytes "${bytes}")
    math(EXPR ${field} "0x${bytes}")
  endforeach()
  if(height LESS 0)
    math(EXPR height "-(${height})")
  endif()
  math(EXPR skew "${width} * 1169 - ${height} * 850")
  if(skew GREATER 2019 OR skew LESS -2019)
    message(FATAL_ERROR "${program} wrote a page of ${width} x ${height}: not one resolution on both axes")
  endif()
endfunction()

# find_package: the package carries the include folder and C++20.
run("${CMAKE_COMMAND}" -S "${CONSUMER_DIR}" -B "${WORK_DIR}/cmake-build" -G "${CMAKE_GENERATOR}"
  "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
  "-DCONSUMER_SOURCE=${example_source}")
run("${CMAKE_COMMAND}" --build "${WORK_DIR}/cmake-build")
file(COPY "${WORK_DIR}/cmake-build/consumer" DESTINATION "${WORK_DIR}")
file(RENAME "${WORK_DIR}/consumer" "${WORK_DIR}/cmake-consumer")
expect_page(cmake-consumer)

# pkg-config: the flags alone build it (no -std of our own).
find_program(PKG_CONFIG pkg-config REQUIRED)
set(ENV{PKG_CONFIG_PATH} "${prefix}/lib/pkgconfig")
run("${PKG_CONFIG}" --cflags --libs pictavo)
string(STRIP "${run_output}" flags)
if(NOT flags MATCHES "-std=c\\+\\+20")
  message(FATAL_ERROR "pkg-config's flags lack C++20: ${flags}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
separate_arguments(extra UNIX_COMMAND "${CXX_FLAGS}")
run("${PKG_CONFIG}" --variable=libdir pictavo)
string(STRIP "${run_output}" libdir)
run("${CXX_COMPILER}" ${extra} "${example_source}" ${flags} "-Wl,-rpath,${libdir}" -o "${WORK_DIR}/pkg-config-consumer")
expect_page(pkg-config-consumer)

# ---- The installed pictavo-scan ------------------------------------------------------------
run_clean("${WORK_DIR}" "${prefix}/bin/pictavo-scan" --list)
if(NOT run_output MATCHES "Pictavo Virtual Scanner")
  message(FATAL_ERROR "the installed pictavo-scan lists no virtual scanner:\n${run_output}")
endif()
file(COPY "${SOURCE_MODULE}" DESTINATION "${prefix}/lib/twain_32")
run_clean("${WORK_DIR}" "${prefix}/bin/pictavo-scan" --list)
if(NOT run_output MATCHES "Pictavo Test Source")
  message(FATAL_ERROR "a module in lib/twain_32/ is not found by the installed manager:\n${run_output}")
endif()
get_filename_component(module_name "${SOURCE_MODULE}" NAME)
file(REMOVE "${prefix}/lib/twain_32/${module_name}")
run_clean("${WORK_DIR}" "${prefix}/bin/pictavo-scan" --source "Pictavo Virtual Scanner" --out "${WORK_DIR}/scan-%d.png")
if(NOT EXISTS "${WORK_DIR}/scan-1.png")
  message(FATAL_ERROR "the installed pictavo-scan wrote no scan-1.png")
endif()
message(STATUS "the installed tree builds the README's program both ways; it and pictavo-scan acquire")
