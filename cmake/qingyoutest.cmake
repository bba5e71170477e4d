# qingyou_add_test(<target> LABEL unit|gui|e2e|fuzz SOURCES <file>...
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
#
# LABEL fuzz: <target> is a fuzz target named <name>_fuzz, whose sources
# define LLVMFuzzerTestOneInput; its seeds are corpus/<name> and its
# dictionary <name>.dict beside its CMakeLists.txt. Built with libFuzzer (the
# fuzz preset, QINGYOU_BUILD_FUZZ) it is the test fuzz.<name>, which fuzzes
# from its seeds for QINGYOU_FUZZ_SECONDS; built anywhere else it gets a main
# that replays its seeds (fuzz/replaymain.cpp) and is the unit test
# fuzz.<name>.ReplaysItsSeeds, so every tree compiles it and checks its
# properties on the seeds.

# What the ThreadSanitizer trees build (their build presets name this target):
# the executables of the tests marked TSAN, the only tests those trees
# register.
add_custom_target(qingyou_tsan_tests)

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

# The fuzz branch of qingyou_add_test, in its scope.
macro(_qingyou_add_fuzz_target)
  if(NOT target MATCHES "_fuzz$")
    message(FATAL_ERROR "qingyou_add_test(${target}): a fuzz target's name ends in _fuzz")
  endif()
  string(REGEX REPLACE "_fuzz$" "" fuzz_name ${target})
  set(fuzz_seeds ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${fuzz_name})
  if(NOT IS_DIRECTORY ${fuzz_seeds} OR NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${fuzz_name}.dict)
    message(FATAL_ERROR "qingyou_add_test(${target}): corpus/${fuzz_name}/ and ${fuzz_name}.dict are needed")
  endif()
  if(QINGYOU_BUILD_FUZZ)
    add_executable(${target} ${arg_SOURCES})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${target} ${arg_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/replaymain.cpp)
  endif()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${arg_LIBRARIES} qingyou_warnings)
  if(QINGYOU_BUILD_FUZZ)
    # New inputs go to the build tree; the seeds in the source tree are only read.
    set(fuzz_corpus ${CMAKE_CURRENT_BINARY_DIR}/corpus/${fuzz_name})
    file(MAKE_DIRECTORY ${fuzz_corpus} ${CMAKE_CURRENT_BINARY_DIR}/artifacts)
    qingyou_add_command_test(fuzz.${fuzz_name} LABEL fuzz TIMEOUT 300
      COMMAND ${target} -max_total_time=${QINGYOU_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048
              -print_final_stats=1 -dict=${CMAKE_CURRENT_SOURCE_DIR}/${fuzz_name}.dict
              -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/artifacts/${fuzz_name}-
              ${fuzz_corpus} ${fuzz_seeds})
  else()
    qingyou_add_command_test(fuzz.${fuzz_name}.ReplaysItsSeeds LABEL unit TIMEOUT ${arg_TIMEOUT}
      COMMAND ${target} ${fuzz_seeds})
  endif()
endmacro()

function(qingyou_add_test target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "OWN_MAIN;HEADLESS;NO_DISCOVERY;TSAN" "LABEL;PREFIX;TIMEOUT;ENVIRONMENT"
                        "SOURCES;LIBRARIES;DEFINITIONS")
  _qingyou_check_test_arguments("qingyou_add_test(${target})" SOURCES)
  if(arg_LABEL STREQUAL "fuzz")
    _qingyou_add_fuzz_target()
    return()
  endif()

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
  qingyou_test_precompiled_headers(${target})

  if(arg_TSAN)
    add_dependencies(qingyou_tsan_tests ${target})
  endif()
  if(arg_HEADLESS)
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR
                 ${PROJECT_SOURCE_DIR}/scripts/headless.sh)
  endif()
  if(arg_NO_DISCOVERY OR (QINGYOU_TSAN_TESTS_ONLY AND NOT arg_TSAN))
    return()
  endif()
  # A test on its own display starts an engine or a window system: a few
  # seconds. Said as its cost, a tree with no timings yet starts those first
  # and the quick ones fill the end of a parallel run.
  set(cost 0)
  if(arg_HEADLESS)
    set(cost 4)
  endif()
  gtest_discover_tests(${target}
    TEST_PREFIX "${arg_PREFIX}"
    PROPERTIES LABELS ${arg_LABEL} TIMEOUT ${arg_TIMEOUT} ENVIRONMENT "${arg_ENVIRONMENT}"
               COST ${cost}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60)
endfunction()

# qingyou_add_command_test(<name> LABEL unit|gui|e2e|fuzz COMMAND <command>...
#                          [TIMEOUT <seconds>] [COST <seconds>] [ENVIRONMENT <VAR=value>...])
#
# A test that is one command rather than a GoogleTest executable: a script,
# one run of a test executable with arguments, or a fuzz target's run. Same
# labels (and "fuzz") and timeout rule. COST: about how long it runs on a
# quiet machine, for a long one: a tree with no timings of its own yet starts
# it among the first instead of in the tail of a parallel run.
function(qingyou_add_command_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LABEL;TIMEOUT;COST" "COMMAND;ENVIRONMENT")
  _qingyou_check_test_arguments("qingyou_add_command_test(${name})" COMMAND)
  if(QINGYOU_TSAN_TESTS_ONLY)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${arg_COMMAND})
  set_tests_properties(${name} PROPERTIES LABELS ${arg_LABEL} TIMEOUT ${arg_TIMEOUT})
  if(arg_COST)
    set_tests_properties(${name} PROPERTIES COST ${arg_COST})
  endif()
  if(arg_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
  endif()
endfunction()

# qingyou_test_precompiled_headers(<target>)
#
# Nearly every test source parses GoogleTest and, in the window tests, QtTest
# and QtWidgets: more than half of each one's compile time. Those headers are
# compiled once per tree and reused by the tests: a test without Qt reuses
# qingyou_test_pch (tests/support); one with QtWidgets, QtTest and the Qt
# defaults reuses a small target of its folder's own, made here for the first
# of them (QtTest is compiled with the folder's QT_TESTCASE_BUILDDIR and
# _SOURCEDIR). Any other test compiles its headers itself. A reused header
# must have been made with the same compile options and the same definitions
# of the macros it looks at; the compiler checks that (-Winvalid-pch, an
# error where warnings are), so a test whose flags differ says so at once.
function(qingyou_test_precompiled_headers target)
  _qingyou_usage_closure(${target} used)
  if(NOT "Qt6::Core" IN_LIST used)
    if(TARGET qingyou_test_pch)
      target_precompile_headers(${target} REUSE_FROM qingyou_test_pch)
    endif()
    return()
  endif()
  foreach(needed Qt6::Widgets Qt6::Test qingyou_qt_defaults)
    if(NOT needed IN_LIST used)
      return()
    endif()
  endforeach()
  # Nor any other Qt module: QtTest looks at which ones a target uses (with
  # QT_NETWORK_LIB it brings its network part), D-Bus aside.
  _qingyou_usage_closure_of("Qt6::Widgets;Qt6::Test;Qt6::DBus" allowed)
  foreach(item IN LISTS used)
    if(item MATCHES "^Qt6::" AND NOT item IN_LIST allowed)
      return()
    endif()
  endforeach()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(MAKE_C_IDENTIFIER "${folder}" folder)
  set(donor qingyou_test_pch_qt_${folder})
  if(NOT TARGET ${donor})
    add_library(${donor} OBJECT ${PROJECT_SOURCE_DIR}/tests/support/precompiledheaders.cpp)
    target_link_libraries(${donor} PRIVATE GTest::gtest Qt6::Widgets Qt6::Test qingyou_warnings
                                           qingyou_qt_defaults)
    target_precompile_headers(${donor} PRIVATE
      <gtest/gtest.h> <QApplication> <QTest> <QWidget> <QWindow> <QLineEdit> <QPushButton>
      <QPointer> <QTimer> <QUrl> <QProcess> <QString> <string> <vector> <memory> <functional>
      <chrono> <thread>)
  endif()
  target_precompile_headers(${target} REUSE_FROM ${donor})
endfunction()

# The targets whose usage requirements (definitions, options) reach <target>'s
# compile: what it links and, from there, what each links publicly.
function(_qingyou_usage_closure target out)
  get_target_property(links ${target} LINK_LIBRARIES)
  _qingyou_usage_closure_of("${links}" seen)
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The same, from a list of linked targets.
function(_qingyou_usage_closure_of links out)
  set(pending ${links})
  set(seen)
  while(pending)
    list(POP_FRONT pending item)
    if(NOT TARGET "${item}" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      list(APPEND pending ${aliased})
    endif()
    get_target_property(interface ${item} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND pending ${interface})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()
