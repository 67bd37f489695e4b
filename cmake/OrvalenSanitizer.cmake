# orvalen_sanitizer_options(): builds the sanitizer's default options
# (tests/support/SanitizerOptions.cpp) into every executable defined so far
# in this folder and below it. Call it last in the top-level CMakeLists.txt.
function(orvalen_sanitizer_options)
  _orvalen_sanitizer_options_in(${CMAKE_SOURCE_DIR})
endfunction()

function(_orvalen_sanitizer_options_in dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/SanitizerOptions.cpp)
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _orvalen_sanitizer_options_in(${sub})
  endforeach()
endfunction()
