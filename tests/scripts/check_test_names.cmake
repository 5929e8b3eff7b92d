# Every test of the build has a name that says what it tests and stays the same from one build
# to the next: a parameter printed as its memory ("40-byte object <A8-3B ...>") changes on
# every link, and a run that selects tests by name then silently skips them.
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${BUILD} -N
                OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "ctest -N failed: ${result}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(bad "")
foreach(line IN LISTS lines)
  if(line MATCHES "byte object")
    string(APPEND bad "\n${line}")
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "test names that change with every build:${bad}")
endif()
