# How our own code is compiled and linked, and where the results go.

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/lib")
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/lib")

add_compile_options(-Wall -Wextra -Wshadow -ffunction-sections)
add_compile_definitions(_FILE_OFFSET_BITS=64)
add_link_options(LINKER:--gc-sections)

if(WIN32)
  set(CMAKE_SHARED_LIBRARY_PREFIX "")
  set(CMAKE_SHARED_MODULE_PREFIX "")
  # MinGW's own printf understands the same formats as Linux's.
  add_compile_definitions(__USE_MINGW_ANSI_STDIO=1)
  # The generated code has more sections than a plain object file can count.
  add_compile_options(-Wa,-mbig-obj)
  # Nothing we build needs a compiler's DLL beside it.
  add_link_options(-static)
else()
  add_compile_options(-fdata-sections)
  # A sanitizer's runtime comes with the executable, so its symbols have to stay undefined.
  if(NOT PELLIX_SANITIZED)
    add_link_options(LINKER:--no-undefined)
  endif()
endif()

# With the build folder kept out of the hash, all build folders share one cache.
find_program(PELLIX_CCACHE ccache)
if(PELLIX_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_CXX_COMPILER_LAUNCHER
      env "CCACHE_BASEDIR=${PROJECT_BINARY_DIR}" CCACHE_NOHASHDIR=1 "${PELLIX_CCACHE}")
endif()

# pellix_add_library(<name> <STATIC|OBJECT|SHARED|MODULE> <source>...)
# A library whose code, like that of its users, includes from src/ and include/.
function(pellix_add_library name type)
  add_library(${name} ${type} ${ARGN})
  target_include_directories(${name} PUBLIC
    "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/include")
endfunction()
