# orvalen_module(<target> [LINK libs...] [TEST_LINK libs...] [EXCLUDE subfolders...])
#
# Makes one static library of every .cpp below the calling folder, except
# tests (*_test.cpp), program entry points (main.cpp) and the EXCLUDE
# subfolders, which are libraries of their own. Tests beside the
# code become one GoogleTest program, <target>_tests, registered with CTest.
# A folder without sources yet becomes an interface library so that the
# folders above it can already link to it.
set(ORVALEN_TEST_ENVIRONMENT
    "SDL_VIDEODRIVER=offscreen"
    "SDL_AUDIODRIVER=dummy"
    # Mesa writes its shader cache from a thread of its own; one still ending
    # as a test exits can crash LeakSanitizer's tracer.
    "MESA_SHADER_CACHE_DISABLE=true"
    "ORVALEN_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    "ORVALEN_FIXTURES=${CMAKE_SOURCE_DIR}/tests/fixtures"
    "ORVALEN_BINARY_DIR=${CMAKE_BINARY_DIR}"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

function(orvalen_module target)
  cmake_parse_arguments(M "" "" "LINK;TEST_LINK;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER srcs EXCLUDE REGEX "(_test\\.cpp|/main\\.cpp)$")
  foreach(sub ${M_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${sub}/")
  endforeach()
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${M_LINK})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${M_LINK})
  endif()
  orvalen_tests(${target} ${CMAKE_CURRENT_SOURCE_DIR} "${M_EXCLUDE}" ${M_TEST_LINK})
endfunction()

# orvalen_tests(<target> <dir> <excluded subfolders> [extra libs...]): the
# *_test.cpp files below <dir>, outside the excluded subfolders.
function(orvalen_tests target dir excluded)
  if(NOT ORVALEN_TESTS)
    return()
  endif()
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  foreach(sub ${excluded})
    list(FILTER tests EXCLUDE REGEX "^${dir}/${sub}/")
  endforeach()
  if(NOT tests)
    return()
  endif()
  add_executable(${target}_tests ${tests})
  target_link_libraries(${target}_tests PRIVATE ${target} ${ARGN} GTest::gmock GTest::gtest_main Threads::Threads)
  # Most of the build's time goes into the test files: GoogleTest's and
  # GoogleMock's headers are parsed once per test program, not per file.
  target_precompile_headers(${target}_tests PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  if(ORVALEN_SANITIZE)
    # The code under test keeps the build's -O1; the test files themselves
    # (assertions, fixtures, small reference loops) compile in about two
    # thirds of the time at -Og and still run at a usable speed.
    target_compile_options(${target}_tests PRIVATE -Og)
  endif()
  # The environment goes through `env` in front of the test program:
  # gtest_discover_tests splits a list-valued ENVIRONMENT property into
  # separate properties, which dropped every entry after the first.
  set_target_properties(${target}_tests PROPERTIES
    CROSSCOMPILING_EMULATOR "/usr/bin/env;${ORVALEN_TEST_ENVIRONMENT}")
  gtest_discover_tests(${target}_tests
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# orvalen_suggest_override(<target>): g++ warns of an overriding member of
# the library or its tests that does not say `override`.
function(orvalen_suggest_override target)
  foreach(t ${target} ${target}_tests)
    if(TARGET ${t})
      target_compile_options(${t} PRIVATE $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU>>:-Wsuggest-override>)
    endif()
  endforeach()
endfunction()
