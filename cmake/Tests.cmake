# classement_add_gtests(target): registers a googletest executable with CTest, each with a timeout.
# On Linux every test case is a CTest test of its own. In the Windows build each executable runs
# once, whole, under Wine: a Wine process costs about 0.3 s to start, too much a case.
function(classement_add_gtests target)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${target} COMMAND ${target} --gtest_brief=1)
    set_tests_properties(${target} PROPERTIES TIMEOUT 600)
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endfunction()
