# The layer check on small trees of its own: it finds an include between two sources' folders
# and a link edge from a lower layer into a higher one, passes what the layers allow, and
# refuses to pass without link edges to read.
# Run as: cmake -DCHECK=<check_layers.cmake> -DWORK_DIR=<scratch folder> -P check_layers_self_test.cmake
cmake_minimum_required(VERSION 3.25)

function(run_check tree links out_rc out_text)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -DLINKS_FILE=${links} -P ${CHECK}
    RESULT_VARIABLE rc OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_rc} ${rc} PARENT_SCOPE)
  set(${out_text} "${output}" PARENT_SCOPE)
endfunction()

# Fails with the message unless the condition (a list: "rc;EQUAL;0") holds.
function(expect condition message)
  if(NOT (${condition}))
    message(FATAL_ERROR "${message}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(tree ${WORK_DIR}/tree)
file(WRITE ${tree}/protocol/record.h "#include \"platform/win32.h\"\n")
file(WRITE ${tree}/dsm/source_kit/core.h "#include \"protocol/record.h\"\n")
file(WRITE ${tree}/dsm/sane/source.cpp "#include \"dsm/source_kit/core.h\"\n")
file(WRITE ${tree}/dsm/manager.cpp "#include \"dsm/virtual_scanner/scanner.h\"\n")
file(WRITE ${WORK_DIR}/allowed.txt
  "protocol|pictavo-protocol|platform|pictavo-platform\n"
  "dsm/sane|pictavo-sane|dsm/source_kit|pictavo-source-kit\n"
  "dsm/sane|pictavo-sane|dsm|pictavo-dsm-common\n")

run_check(${tree} ${WORK_DIR}/allowed.txt rc text)
expect("rc;EQUAL;0" "A tree within its layers was refused:\n${text}")

# One source reaching into another, three levels down, and upward link edges.
file(WRITE ${tree}/dsm/sane/deep/inner/reader.cpp "  #  include \"dsm/virtual_scanner/scanner.h\"\n")
file(WRITE ${tree}/dsm/source_kit/prompt.cpp "#include \"dsm/sane/sane_source.h\"\n")
file(COPY_FILE ${WORK_DIR}/allowed.txt ${WORK_DIR}/upward.txt)
file(APPEND ${WORK_DIR}/upward.txt
  "protocol|pictavo-protocol|twain|pictavo-twain\n"
  "dsm/sane|pictavo-sane|dsm|pictavo-dsm\n")
run_check(${tree} ${WORK_DIR}/upward.txt rc text)
expect("NOT;rc;EQUAL;0" "Reaches between sources and upward links passed")
foreach(found "dsm/sane/deep/inner/reader.cpp" "dsm/source_kit/prompt.cpp"
              "pictavo-protocol (protocol) links pictavo-twain (twain)" "pictavo-sane (dsm/sane) links pictavo-dsm (dsm)")
  string(FIND "${text}" "${found}" at)
  expect("NOT;at;EQUAL;-1" "Not reported: ${found}\n${text}")
endforeach()
foreach(allowed "protocol/record.h" "dsm/manager.cpp" "links pictavo-source-kit" "links pictavo-dsm-common")
  string(FIND "${text}" "${allowed}" at)
  expect("at;EQUAL;-1" "Reported although the layers allow it: ${allowed}\n${text}")
endforeach()

# Without edges nothing is known about the links: that is no pass.
file(WRITE ${WORK_DIR}/empty.txt "")
file(REMOVE_RECURSE ${tree}/dsm/sane/deep ${tree}/dsm/source_kit/prompt.cpp)
run_check(${tree} ${WORK_DIR}/empty.txt rc text)
expect("NOT;rc;EQUAL;0" "An empty list of link edges passed")
run_check(${tree} ${WORK_DIR}/missing.txt rc text)
expect("NOT;rc;EQUAL;0" "A missing list of link edges passed")
file(REMOVE_RECURSE ${WORK_DIR})
