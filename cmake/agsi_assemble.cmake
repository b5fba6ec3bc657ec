# agsi_assemble(<source.asm> <output.hex>): assembles a program with our
# agsi-asm at build time (with its listing and symbol map beside the HEX
# file, for whoever reads a failing test).
function(agsi_assemble source output)
  get_filename_component(dir ${output} DIRECTORY)
  get_filename_component(stem ${output} NAME_WE)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND agsi-asm -o ${output} -l ${dir}/${stem}.lst -m ${dir}/${stem}.map ${source}
    DEPENDS ${source} agsi-asm
    COMMENT "Assembling ${stem}.asm"
    VERBATIM)
endfunction()
