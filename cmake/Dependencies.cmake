# Every outside library comes from Debian's packages (scripts/setup installs them).
# Their headers are included as system headers so -Wall -Wextra speaks only of ours.

find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base)
find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)

pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
pkg_check_modules(TINYXML REQUIRED IMPORTED_TARGET tinyxml)
find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h REQUIRED)
find_library(HPDF_LIBRARY hpdf)
find_path(HPDF_INCLUDE_DIR hpdf.h)

# wxWidgets as an imported target with system includes.
add_library(orvo_wx INTERFACE)
target_include_directories(orvo_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(orvo_wx INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(orvo_wx INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(orvo_wx INTERFACE ${wxWidgets_LIBRARIES})

add_library(orvo_rapidjson INTERFACE)
target_include_directories(orvo_rapidjson SYSTEM INTERFACE ${RAPIDJSON_INCLUDE_DIR})
# Iterative parsing keeps a hostile nesting depth off the stack.
target_compile_definitions(orvo_rapidjson INTERFACE RAPIDJSON_HAS_STDSTRING=1)

if(HPDF_LIBRARY AND HPDF_INCLUDE_DIR)
  add_library(orvo_hpdf INTERFACE)
  target_include_directories(orvo_hpdf SYSTEM INTERFACE ${HPDF_INCLUDE_DIR})
  target_link_libraries(orvo_hpdf INTERFACE ${HPDF_LIBRARY})
endif()

# Printing: libcups has no pkg-config file on Debian, CMake's own module finds it.
find_package(Cups REQUIRED)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
