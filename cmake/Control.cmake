# orvo_add_control(NAME
#     [LOGIC lib LOGIC_LIBS ...]      the engine: logic/*.cpp, linking no toolkit
#     CONTROL lib [CONTROL_LIBS ...]  the control classes: *.cpp and ui/*.cpp
#     TYPE_LIBRARY file SYMBOL name   the description embedded in the control library
#     ENTRY file VERSION_SCRIPT file) the shared object's entry points and exports
# Makes a control's static libraries (tests drive them directly) and its
# shared object NAME.so that containers load; only the entry points named
# in the version script leave it, and it may leave no symbol undefined.
function(orvo_add_control name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LOGIC;CONTROL;TYPE_LIBRARY;SYMBOL;ENTRY;VERSION_SCRIPT"
    "LOGIC_LIBS;CONTROL_LIBS")
  foreach(required CONTROL TYPE_LIBRARY SYMBOL ENTRY VERSION_SCRIPT)
    if(NOT arg_${required})
      message(FATAL_ERROR "orvo_add_control(${name}): ${required} is missing")
    endif()
  endforeach()
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  set(hidden -fvisibility=hidden -fvisibility-inlines-hidden)

  if(arg_LOGIC)
    file(GLOB logic_sources CONFIGURE_DEPENDS ${dir}/logic/*.cpp)
    add_library(${arg_LOGIC} STATIC ${logic_sources})
    target_include_directories(${arg_LOGIC} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${arg_LOGIC} PUBLIC ${arg_LOGIC_LIBS})
    target_compile_options(${arg_LOGIC} PRIVATE ${hidden})
  endif()

  file(GLOB control_sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/ui/*.cpp)
  list(REMOVE_ITEM control_sources ${dir}/${arg_ENTRY})
  add_library(${arg_CONTROL} STATIC ${control_sources})
  target_include_directories(${arg_CONTROL} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${arg_CONTROL} PUBLIC ${arg_LOGIC} ${arg_CONTROL_LIBS})
  target_compile_options(${arg_CONTROL} PRIVATE ${hidden})
  orvo_com_embed_type_library(${arg_CONTROL} ${dir}/${arg_TYPE_LIBRARY} ${arg_SYMBOL})

  set(script ${dir}/${arg_VERSION_SCRIPT})
  add_library(${name} SHARED ${dir}/${arg_ENTRY})
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${name}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON LINK_DEPENDS ${script})
  target_link_libraries(${name} PRIVATE ${arg_CONTROL})
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,--version-script=${script} -Wl,--no-undefined)
endfunction()
