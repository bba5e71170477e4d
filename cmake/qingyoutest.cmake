# qingyou_add_test(<target> LABEL unit|gui|e2e SOURCES <file>...
#                  [LIBRARIES <lib>...] [DEFINITIONS <def>...] [ENVIRONMENT <VAR=value>]
#                  [PREFIX <prefix>] [TIMEOUT <seconds>] [OWN_MAIN] [HEADLESS] [NO_DISCOVERY]
#                  [TSAN])
#
# Builds a GoogleTest executable and registers each of its tests with CTest.
# Every test gets the label and a timeout (60 s unless TIMEOUT says more).
# OWN_MAIN: the sources bring main(); otherwise gtest_main is linked.
# HEADLESS: every run, the discovery included, goes through scripts/headless.sh
# (a private display and sound server). ENVIRONMENT is one variable: test
# discovery cannot pass a list of them on. NO_DISCOVERY: only the executable;
# the caller adds its runs with qingyou_add_command_test(). TSAN: the tests
# also run in the ThreadSanitizer build, whose tree (QINGYOU_TSAN_TESTS_ONLY)
# registers no others.
# The checks both functions below make of their parsed arguments (arg_*),
# and the default timeout.
macro(_qingyou_check_test_arguments caller required)
  if(NOT arg_LABEL MATCHES "^(unit|gui|e2e|fuzz)$")
    message(FATAL_ERROR "${caller}: LABEL must be unit, gui, e2e or fuzz")
  endif()
  if(NOT arg_${required})
    message(FATAL_ERROR "${caller}: no ${required}")
  endif()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${caller}: unknown ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 60)
  endif()
endmacro()

function(qingyou_add_test target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "OWN_MAIN;HEADLESS;NO_DISCOVERY;TSAN" "LABEL;PREFIX;TIMEOUT;ENVIRONMENT"
                        "SOURCES;LIBRARIES;DEFINITIONS")
  _qingyou_check_test_arguments("qingyou_add_test(${target})" SOURCES)

  add_executable(${target} ${arg_SOURCES})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  if(arg_OWN_MAIN)
    set(gtest GTest::gtest)
  else()
    set(gtest GTest::gtest_main)
  endif()
  target_link_libraries(${target} PRIVATE ${arg_LIBRARIES} ${gtest} qingyou_warnings)
  if(arg_DEFINITIONS)
    target_compile_definitions(${target} PRIVATE ${arg_DEFINITIONS})
  endif()

  if(arg_HEADLESS)
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR
                 ${PROJECT_SOURCE_DIR}/scripts/headless.sh)
  endif()
  if(arg_NO_DISCOVERY OR (QINGYOU_TSAN_TESTS_ONLY AND NOT arg_TSAN))
    return()
  endif()
  gtest_discover_tests(${target}
    TEST_PREFIX "${arg_PREFIX}"
    PROPERTIES LABELS ${arg_LABEL} TIMEOUT ${arg_TIMEOUT} ENVIRONMENT "${arg_ENVIRONMENT}"
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60)
endfunction()

# qingyou_add_command_test(<name> LABEL unit|gui|e2e|fuzz COMMAND <command>...
#                          [TIMEOUT <seconds>] [ENVIRONMENT <VAR=value>...])
#
# A test that is one command rather than a GoogleTest executable: a script,
# one run of a test executable with arguments, or a fuzz target's run. Same
# labels (and "fuzz") and timeout rule.
function(qingyou_add_command_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LABEL;TIMEOUT" "COMMAND;ENVIRONMENT")
  _qingyou_check_test_arguments("qingyou_add_command_test(${name})" COMMAND)
  if(QINGYOU_TSAN_TESTS_ONLY)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${arg_COMMAND})
  set_tests_properties(${name} PROPERTIES LABELS ${arg_LABEL} TIMEOUT ${arg_TIMEOUT})
  if(arg_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
  endif()
endfunction()
