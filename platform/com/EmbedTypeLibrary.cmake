# orvo_com_embed_type_library(TARGET DESCRIPTION SYMBOL)
# Embeds a type library description into TARGET as the resource that
# orvo::com::LoadTypeLibrary reads: a header line, the SHA-256 of the
# description, then the description itself. Defines
#   extern const char SYMBOL[];  extern const std::size_t SYMBOLSize;
function(orvo_com_embed_type_library target description symbol)
  get_filename_component(description ${description} ABSOLUTE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${description})
  file(SHA256 ${description} digest)
  file(READ ${description} body_hex HEX)
  string(HEX "ORVO-TYPELIB 1\nsha256 ${digest}\n" header_hex)
  set(all_hex "${header_hex}${body_hex}")
  string(LENGTH "${all_hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${all_hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n  " bytes "${bytes}")
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp)
  file(WRITE ${out}.tmp
    "// Generated from ${description}; edit that file instead.\n"
    "#include <cstddef>\n"
    "extern const char ${symbol}[] = {\n  ${bytes}0x00};\n"
    "extern const std::size_t ${symbol}Size = ${size};\n")
  configure_file(${out}.tmp ${out} COPYONLY)
  target_sources(${target} PRIVATE ${out})
endfunction()
