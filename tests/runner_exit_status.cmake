# The script runner as a program: a bad line stops it with status 2 and names
# the line; sizes beyond what the program supports are refused the same way.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/bad.pms "move 1 2\nfrobnicate 3\nmove 4 5\n")
execute_process(COMMAND ${RUNNER} --dir ${CMAKE_CURRENT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/bad.pms
  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(NOT rc EQUAL 2)
  message(FATAL_ERROR "exit status ${rc}, expected 2")
endif()
if(NOT err MATCHES "^line 2: ")
  message(FATAL_ERROR "stderr was: ${err}")
endif()

foreach(size "--screen;16385;100" "--client;100;20000" "--screen;0;10")
  execute_process(COMMAND ${RUNNER} ${size} --dir ${CMAKE_CURRENT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/bad.pms
    RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
  if(NOT rc EQUAL 2 OR NOT err MATCHES "needs a width and a height")
    message(FATAL_ERROR "${size}: exit status ${rc}, stderr ${err}")
  endif()
endforeach()
