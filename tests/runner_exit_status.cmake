# A script whose second line is nonsense must stop with status 2 and name the line.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/bad.pms "move 1 2\nfrobnicate 3\nmove 4 5\n")
execute_process(COMMAND ${RUNNER} --dir ${CMAKE_CURRENT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/bad.pms
  RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(NOT rc EQUAL 2)
  message(FATAL_ERROR "exit status ${rc}, expected 2")
endif()
if(NOT err MATCHES "^line 2: ")
  message(FATAL_ERROR "stderr was: ${err}")
endif()
