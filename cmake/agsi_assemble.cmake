# agsi_assemble(<source.asm> <output.hex>): assembles a program with our
# agsi-asm at build time (with its listing and symbol map beside the HEX
# file, for whoever reads a failing test). The program is assembled again
# when a file it may INCLUDE beside it (*.inc) changes.
function(agsi_assemble source output)
  get_filename_component(dir ${output} DIRECTORY)
  get_filename_component(stem ${output} NAME_WE)
  get_filename_component(source_dir ${source} DIRECTORY)
  file(GLOB includes CONFIGURE_DEPENDS ${source_dir}/*.inc)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND agsi-asm -o ${output} -l ${dir}/${stem}.lst -m ${dir}/${stem}.map ${source}
    DEPENDS ${source} ${includes} agsi-asm
    COMMENT "Assembling ${stem}.asm"
    VERBATIM)
endfunction()
