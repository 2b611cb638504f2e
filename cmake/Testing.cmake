# Every test runs under a time limit, so that a test that hangs fails instead of stalling the
# suite. Tests are declared through these two helpers, which give each test the default limit
# unless the call names a larger one; the test every_test_has_a_time_limit (tests/) checks that no
# test escaped them.
set(CLASSEMENT_TEST_TIMEOUT 120 CACHE STRING "Default time limit of one test, in seconds")

# classement_add_test(NAME name COMMAND command... [TIMEOUT seconds] [ENVIRONMENT var=value...])
function(classement_add_test)
  cmake_parse_arguments(arg "" "NAME;TIMEOUT" "COMMAND;ENVIRONMENT" ${ARGN})
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT ${CLASSEMENT_TEST_TIMEOUT})
  endif()
  add_test(NAME ${arg_NAME} COMMAND ${arg_COMMAND})
  set_tests_properties(${arg_NAME} PROPERTIES TIMEOUT ${arg_TIMEOUT})
  if(arg_ENVIRONMENT)
    set_tests_properties(${arg_NAME} PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
  endif()
endfunction()

# Every GoogleTest case of `target` as a test of its own, each with the time limit. A row of a
# parameterised test is named by its suite's name generator alone (NO_PRETTY_VALUES): the dump of
# its bytes that ctest would add otherwise changes from build to build.
# classement_discover_tests(target [TIMEOUT seconds])
# In the Windows build the executable runs once, whole, under Wine (a Wine process costs about
# 0.3 s to start, too much a case), with the time limit of all its cases together.
function(classement_discover_tests target)
  cmake_parse_arguments(arg "" "TIMEOUT" "" ${ARGN})
  if(CMAKE_CROSSCOMPILING)
    if(NOT arg_TIMEOUT OR arg_TIMEOUT LESS 600)
      set(arg_TIMEOUT 600)
    endif()
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
    set_tests_properties(${target} PROPERTIES TIMEOUT ${arg_TIMEOUT})
    return()
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT ${CLASSEMENT_TEST_TIMEOUT})
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT ${arg_TIMEOUT})
endfunction()
