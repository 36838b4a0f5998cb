# orvel_embed_text(<name> <files> <out_dir>)
# Turns each text file into a C++ string constant at build time, so the program carries its page
# scripts without reading files at run time. For page-scripts/foo/bar.js the constant is
# orvel::embedded::foo_bar_js, declared in <out_dir>/embedded_text.h.
function(orvel_embed_text name files out_dir)
  set(header "${out_dir}/embedded_text.h")
  set(sources "")
  set(decls "")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}/page-scripts" "${file}")
    string(MAKE_C_IDENTIFIER "${rel}" ident)
    set(out "${out_dir}/${ident}.cpp")
    add_custom_command(
      OUTPUT "${out}"
      COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${out} -DIDENT=${ident}
              -P ${CMAKE_SOURCE_DIR}/cmake/EmbedOne.cmake
      DEPENDS "${file}" ${CMAKE_SOURCE_DIR}/cmake/EmbedOne.cmake
      VERBATIM)
    list(APPEND sources "${out}")
    string(APPEND decls "extern const std::string_view ${ident};\n")
  endforeach()
  file(MAKE_DIRECTORY "${out_dir}")
  set(content "#pragma once\n// Generated from page-scripts/ by cmake/EmbedText.cmake.\n#include <string_view>\nnamespace orvel::embedded {\n${decls}}  // namespace orvel::embedded\n")
  if(EXISTS "${header}")
    file(READ "${header}" old)
  else()
    set(old "")
  endif()
  if(NOT old STREQUAL content)
    file(WRITE "${header}" "${content}")
  endif()
  set(${name}_SOURCES ${sources} PARENT_SCOPE)
endfunction()
