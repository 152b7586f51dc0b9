# Fails when a test's name, as ctest lists it, is not short and stable: a
# dump of a parameter's bytes (a discovery without NO_PRETTY_VALUES), a
# bare index (a parameterised test without a name generator), or a name too
# long to read on one line.
#   cmake -DBUILD_DIR=<build> -P check_test_names.cmake
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${BUILD_DIR} -N
                OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ctest -N failed in ${BUILD_DIR}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(bad "")
set(count 0)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^ *Test +#[0-9]+: (.*)$")
    continue()
  endif()
  set(name "${CMAKE_MATCH_1}")
  math(EXPR count "${count} + 1")
  string(LENGTH "${name}" length)
  if(name MATCHES "GetParam|#" OR name MATCHES "/[0-9]+$" OR length GREATER 100)
    string(APPEND bad "  ${name}\n")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "ctest -N listed no tests in ${BUILD_DIR}")
endif()
if(NOT bad STREQUAL "")
  message(FATAL_ERROR "test names that are not short, stable words (give the "
                      "parameterised test a name generator, and its discovery "
                      "NO_PRETTY_VALUES):\n${bad}")
endif()
