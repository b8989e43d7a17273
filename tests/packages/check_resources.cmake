# Regenerates the packages' resource files into WORK_DIR and compares them with those kept in
# RESOURCE_DIR: the Windows build compiles the kept files, the Linux build embeds the
# generator's output, and both must carry the same bytes.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(COMMAND "${GENERATOR}" files "${WORK_DIR}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "resource_gen failed")
endif()
file(GLOB generated RELATIVE "${WORK_DIR}" "${WORK_DIR}/*")
list(LENGTH generated count)
if(count EQUAL 0)
  message(FATAL_ERROR "resource_gen wrote nothing")
endif()
foreach(name ${generated})
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK_DIR}/${name}" "${RESOURCE_DIR}/${name}"
    RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "packages/resources/${name} is not what resource_gen makes: run "
      "'pictavo-resource-gen files packages/resources' and commit the result")
  endif()
endforeach()
message(STATUS "${count} resource files match the generator")
