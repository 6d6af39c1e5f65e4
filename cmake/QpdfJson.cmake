# qpdf 11.3's JSON.hh defines JSON_array, which holds a vector of JSON,
# inside the class JSON itself. As C++20, clang instantiates the vector's
# constexpr destructor there, while JSON is still incomplete, and stops.
# Later qpdf releases define JSON_array after the class; the same move is
# made here on a copy of the header that is found before the installed one.
# Nothing else changes (its members, their order and every name stay), so
# the library's binary interface is the one it was built with. A header
# without that definition is used as it is.
set(_json_header "${QPDF_INCLUDEDIR}/qpdf/JSON.hh")
set(_json_start "    struct JSON_array: public JSON_value\n")
set(_json_end "        std::vector<JSON> elements;\n    };\n")
set(_class_end "\n};\n")
if(EXISTS "${_json_header}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_json_header}")
  file(READ "${_json_header}" _json)
  string(FIND "${_json}" "${_json_start}" _start)
  string(FIND "${_json}" "${_json_end}" _end)
  string(FIND "${_json}" "${_class_end}" _close REVERSE)
  if(_start GREATER -1 AND _end GREATER _start AND _close GREATER _end)
    string(LENGTH "${_json_end}" _end_length)
    math(EXPR _after "${_end} + ${_end_length}")
    math(EXPR _block_length "${_after} - ${_start}")
    string(SUBSTRING "${_json}" 0 ${_start} _head)
    string(SUBSTRING "${_json}" ${_start} ${_block_length} _block)
    math(EXPR _middle_length "${_close} - ${_after}")
    string(SUBSTRING "${_json}" ${_after} ${_middle_length} _middle)
    string(SUBSTRING "${_json}" ${_close} -1 _tail)
    string(REPLACE "struct JSON_array: public JSON_value" "struct JSON::JSON_array: public JSON::JSON_value"
      _block "${_block}")
    string(LENGTH "${_class_end}" _class_end_length)
    string(SUBSTRING "${_tail}" 0 ${_class_end_length} _closing)
    string(SUBSTRING "${_tail}" ${_class_end_length} -1 _rest)
    set(_dir "${CMAKE_BINARY_DIR}/qpdf_json")
    file(WRITE "${_dir}/JSON.hh.new"
      "${_head}    struct JSON_array;\n${_middle}${_closing}\n${_block}${_rest}")
    # Rewritten only when it changes, so a new configuration rebuilds nothing.
    configure_file("${_dir}/JSON.hh.new" "${_dir}/qpdf/JSON.hh" COPYONLY)
    target_include_directories(PkgConfig::QPDF SYSTEM BEFORE INTERFACE "${_dir}")
  endif()
endif()
