# Run by CTest (through the TEST_INCLUDE_FILES that orvalen_tests writes):
# registers one test per GoogleTest suite of a test program.
#
# orvalen_add_test_suites(<program> <working dir> <listing file>
#                         [SEPARATE <suites...>] ENV <environment entries...>)
#
# Each suite (the first name of TEST and TEST_F) runs as one process, with
# --gtest_filter=<suite>.*, under `env` with the given entries. A program's
# start-up (the sanitizer runtime, the libraries, the GL driver) and the leak
# check at its exit cost more CPU than most single tests, so one process a
# suite rather than one a test saves most of that; GoogleTest's output still
# names every test that failed. The listing of the program's tests is kept
# in <listing file> and read again only when the program is newer. The
# tests of a SEPARATE suite each run in a process of their own
# (<program>.<suite>.<test>), for suites whose tests need a fresh process.
function(orvalen_add_test_suites program workdir listing_file)
  cmake_parse_arguments(A "" "" "SEPARATE;ENV" ${ARGN})
  set(env ${A_ENV})
  get_filename_component(name "${program}" NAME)
  if(NOT EXISTS "${program}")
    # A test that fails, so that a program that was not built is not missed.
    add_test("${name}_NOT_BUILT" "${program}")
    return()
  endif()
  if(NOT EXISTS "${listing_file}" OR "${program}" IS_NEWER_THAN "${listing_file}")
    execute_process(COMMAND /usr/bin/env ${env} "${program}" --gtest_list_tests
                    WORKING_DIRECTORY "${workdir}" OUTPUT_VARIABLE listing RESULT_VARIABLE result
                    TIMEOUT 300)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${program} --gtest_list_tests failed (${result}):\n${listing}")
    endif()
    file(WRITE "${listing_file}" "${listing}")
  else()
    file(READ "${listing_file}" listing)
  endif()
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(separate -1)
  foreach(line IN LISTS lines)
    # A suite's line is its name and a dot (a typed suite adds a comment);
    # the tests below it are indented.
    if(line MATCHES "^[^ #][^ ]*\\.( +#.*)?$")
      string(REGEX REPLACE "\\.( +#.*)?$" "" suite "${line}")
      list(FIND A_SEPARATE "${suite}" separate)
      if(separate EQUAL -1)
        add_test("${name}.${suite}" /usr/bin/env ${env} "${program}" "--gtest_filter=${suite}.*")
        set_tests_properties("${name}.${suite}" PROPERTIES WORKING_DIRECTORY "${workdir}")
      endif()
    elseif(line MATCHES "^  ([^ ]+)" AND NOT separate EQUAL -1)
      set(test "${CMAKE_MATCH_1}")
      add_test("${name}.${suite}.${test}" /usr/bin/env ${env} "${program}" "--gtest_filter=${suite}.${test}")
      set_tests_properties("${name}.${suite}.${test}" PROPERTIES WORKING_DIRECTORY "${workdir}")
    endif()
  endforeach()
endfunction()
