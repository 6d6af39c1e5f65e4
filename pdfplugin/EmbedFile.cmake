# penvoss_embed_file(TARGET FILE SYMBOL): FILE's bytes as
#   extern const unsigned char SYMBOL[];  extern const std::size_t SYMBOLSize;
function(penvoss_embed_file target file symbol)
  get_filename_component(file ${file} ABSOLUTE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp)
  file(WRITE ${out}.tmp
    "// Generated from ${file}.\n#include <cstddef>\n"
    "extern const unsigned char ${symbol}[] = {${bytes}};\n"
    "extern const std::size_t ${symbol}Size = ${size};\n")
  configure_file(${out}.tmp ${out} COPYONLY)
  target_sources(${target} PRIVATE ${out})
endfunction()
