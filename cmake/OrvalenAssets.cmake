# orvalen_encipher_asset(<source> <destination>)
#
# Enciphers <source> (relative to the calling folder) into
# ${CMAKE_BINARY_DIR}/bin/<destination>, the program folder, as part of the
# `orvalen_assets` target that the program depends on.
add_custom_target(orvalen_assets ALL)

function(orvalen_encipher_asset source destination)
  orvalen_generated_asset(${CMAKE_CURRENT_SOURCE_DIR}/${source} ${destination})
endfunction()

# orvalen_generated_asset(<file> <destination>)
#
# The same for a file given by its absolute path, such as the output of a
# custom command in the calling folder.
function(orvalen_generated_asset file destination)
  set(out ${CMAKE_BINARY_DIR}/bin/${destination})
  get_filename_component(out_dir ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND orvalen-encipher ${file} ${out}
    DEPENDS ${file} orvalen-encipher
    COMMENT "Enciphering ${destination}")
  string(MAKE_C_IDENTIFIER "asset_${destination}" name)
  add_custom_target(${name} DEPENDS ${out})
  add_dependencies(orvalen_assets ${name})
endfunction()

# orvalen_embed_text(<target> <file> <symbol>)
#
# Compiles the text of <file> into <target> as `extern const char
# <symbol>[]` (zero-terminated), for assets the program holds itself.
function(orvalen_embed_text target file symbol)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${out} -DSYMBOL=${symbol}
            -P ${CMAKE_SOURCE_DIR}/cmake/OrvalenEmbedText.cmake
    DEPENDS ${file} ${CMAKE_SOURCE_DIR}/cmake/OrvalenEmbedText.cmake
    COMMENT "Embedding ${file}")
  target_sources(${target} PRIVATE ${out})
endfunction()
