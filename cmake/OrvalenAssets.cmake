# orvalen_encipher_asset(<source> <destination>)
#
# Enciphers <source> (relative to the calling folder) into
# ${CMAKE_BINARY_DIR}/bin/<destination>, the program folder, as part of the
# `orvalen_assets` target that the program depends on.
add_custom_target(orvalen_assets ALL)

function(orvalen_encipher_asset source destination)
  set(in ${CMAKE_CURRENT_SOURCE_DIR}/${source})
  set(out ${CMAKE_BINARY_DIR}/bin/${destination})
  get_filename_component(out_dir ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND orvalen-encipher ${in} ${out}
    DEPENDS ${in} orvalen-encipher
    COMMENT "Enciphering ${destination}")
  string(MAKE_C_IDENTIFIER "asset_${destination}" name)
  add_custom_target(${name} DEPENDS ${out})
  add_dependencies(orvalen_assets ${name})
endfunction()
