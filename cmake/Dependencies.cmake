# Every outside library comes from Debian's packages (scripts/setup installs them),
# each found here once and REQUIRED, so a missing one stops the configuration
# with its name rather than a build at its link.
# Their headers are included as system headers so -Wall -Wextra speaks only of ours.

find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base)
find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
find_package(CURL REQUIRED)
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
find_package(GIF REQUIRED)
find_package(X11 REQUIRED)

pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(GSF REQUIRED IMPORTED_TARGET libgsf-1)
pkg_check_modules(GOBJECT REQUIRED IMPORTED_TARGET gobject-2.0)
pkg_check_modules(LEPTONICA REQUIRED IMPORTED_TARGET lept)
pkg_check_modules(SANE REQUIRED IMPORTED_TARGET sane-backends)
pkg_check_modules(QPDF REQUIRED IMPORTED_TARGET libqpdf)
include(${CMAKE_CURRENT_LIST_DIR}/QpdfJson.cmake)
find_library(HPDF_LIBRARY hpdf REQUIRED)
find_path(HPDF_INCLUDE_DIR hpdf.h REQUIRED)

# wxWidgets as an imported target with system includes.
add_library(orvo_wx INTERFACE)
target_include_directories(orvo_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(orvo_wx INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(orvo_wx INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(orvo_wx INTERFACE ${wxWidgets_LIBRARIES})

add_library(orvo_rapidjson INTERFACE)
target_include_directories(orvo_rapidjson SYSTEM INTERFACE ${RAPIDJSON_INCLUDE_DIR})
target_compile_definitions(orvo_rapidjson INTERFACE RAPIDJSON_HAS_STDSTRING=1)

add_library(orvo_hpdf INTERFACE)
target_include_directories(orvo_hpdf SYSTEM INTERFACE ${HPDF_INCLUDE_DIR})
target_link_libraries(orvo_hpdf INTERFACE ${HPDF_LIBRARY})

# Printing: libcups has no pkg-config file on Debian, CMake's own module finds it.
find_package(Cups REQUIRED)

# The libraries a program opens itself when a feature first needs them
# (SANE, libcups, libgsf, OpenSSL for imbrel's type-library digest) are opened by the name the loader knows them by,
# read here from the very file the build found, so the program opens the
# version it was compiled against. Sets ${out} to that name, e.g.
# "libsane.so.1"; `name` is the library's link name ("sane" for libsane).
function(orvo_library_soname out name)
  set(file "")
  foreach(candidate ${ARGN})
    get_filename_component(base ${candidate} NAME)
    if(base MATCHES "^lib${name}\\.so")
      set(file ${candidate})
      break()
    endif()
  endforeach()
  if(NOT file)
    message(FATAL_ERROR "lib${name}: no shared library among ${ARGN}")
  endif()
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${file} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
  if(failed OR NOT dynamic MATCHES "SONAME +([^ \n]+)")
    message(FATAL_ERROR "lib${name}: no SONAME in ${file}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
orvo_library_soname(ORVO_SANE_SONAME sane ${SANE_LINK_LIBRARIES})
orvo_library_soname(ORVO_CUPS_SONAME cups ${CUPS_LIBRARIES})
orvo_library_soname(ORVO_GSF_SONAME gsf-1 ${GSF_LINK_LIBRARIES})
orvo_library_soname(ORVO_CRYPTO_SONAME crypto ${OPENSSL_CRYPTO_LIBRARY})
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
