# Installs the build into a fresh prefix, then builds and runs a small consumer against it,
# once through find_package(Pictavo) and once through pkg-config.
#   BUILD_DIR, CONSUMER_DIR, WORK_DIR, CMAKE_GENERATOR, CXX_COMPILER, CXX_FLAGS
set(prefix "${WORK_DIR}/prefix")
file(REMOVE_RECURSE "${WORK_DIR}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(failed)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

function(expect_identity program)
  run(${program})
  if(NOT run_output STREQUAL "Vardel TSolvaneComponents TPictavo\n")
    message(FATAL_ERROR "${program} printed '${run_output}'")
  endif()
endfunction()

run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")

# find_package
run("${CMAKE_COMMAND}" -S "${CONSUMER_DIR}" -B "${WORK_DIR}/cmake-build" -G "${CMAKE_GENERATOR}"
  "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}")
run("${CMAKE_COMMAND}" --build "${WORK_DIR}/cmake-build")
expect_identity("${WORK_DIR}/cmake-build/consumer")

# pkg-config
find_program(PKG_CONFIG pkg-config REQUIRED)
file(GLOB_RECURSE pc_files "${prefix}/*/pictavo.pc")
list(LENGTH pc_files pc_count)
if(NOT pc_count EQUAL 1)
  message(FATAL_ERROR "expected one installed pictavo.pc, found: ${pc_files}")
endif()
get_filename_component(pc_dir "${pc_files}" DIRECTORY)
set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
run("${PKG_CONFIG}" --cflags --libs pictavo)
string(STRIP "${run_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
separate_arguments(extra UNIX_COMMAND "${CXX_FLAGS}")
run("${PKG_CONFIG}" --variable=libdir pictavo)
string(STRIP "${run_output}" libdir)
run("${CXX_COMPILER}" -std=c++20 ${extra} "${CONSUMER_DIR}/main.cpp" ${flags} "-Wl,-rpath,${libdir}"
  -o "${WORK_DIR}/pkg-config-consumer")
expect_identity("${WORK_DIR}/pkg-config-consumer")
message(STATUS "find_package(Pictavo) and pkg-config pictavo both build and run a consumer")
