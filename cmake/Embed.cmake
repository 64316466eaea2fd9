# embed_file(target NAME file): compiles the file's bytes into `target` as
#   namespace ql::embedded { extern const std::string_view NAME; }
# The assembler's .incbin reads the file at build time, so a large picture costs nothing at
# configure time and a change to the file rebuilds only this object.
function(embed_file target name file)
  get_filename_component(file "${file}" ABSOLUTE)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/embed_${name}.cpp")
  # PE/COFF has no section stack: read-only data goes to .rdata and the text section is
  # restored by name.
  if(WIN32)
    set(section_begin [[.section .rdata,\"dr\"]])
    set(section_end [[.text]])
  else()
    set(section_begin [[.section .rodata,\"a\"]])
    set(section_end [[.previous]])
  endif()
  file(WRITE "${out}.in" "#include <string_view>
extern \"C\" const char ql_embed_${name}_begin[];
extern \"C\" const char ql_embed_${name}_end[];
__asm__(\"${section_begin}\\n\"
        \".balign 16\\n\"
        \".globl ql_embed_${name}_begin\\n\"
        \"ql_embed_${name}_begin:\\n\"
        \".incbin \\\"${file}\\\"\\n\"
        \".globl ql_embed_${name}_end\\n\"
        \"ql_embed_${name}_end:\\n\"
        \".byte 0\\n\"
        \"${section_end}\\n\");
namespace ql::embedded {
extern const std::string_view ${name}(ql_embed_${name}_begin,
                                      static_cast<std::size_t>(ql_embed_${name}_end - ql_embed_${name}_begin));
}
")
  configure_file("${out}.in" "${out}" COPYONLY)
  target_sources(${target} PRIVATE "${out}")
  set_source_files_properties("${out}" TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS "${file}")
endfunction()
