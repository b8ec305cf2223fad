# Imported targets for the third-party code, most of which cmake/deps/provide.sh has built:
# deps::protobuf, deps::rapidjson, deps::breakpad and deps::portaudio.

set(PELLIX_DEPS_DIR "${PROJECT_SOURCE_DIR}/.deps" CACHE PATH "The folder that provide.sh filled")
if(NOT "$ENV{PELLIX_DEPS_DIR}" STREQUAL "")
  file(REAL_PATH "$ENV{PELLIX_DEPS_DIR}" deps_dir)
  set_property(CACHE PELLIX_DEPS_DIR PROPERTY VALUE "${deps_dir}")
endif()
set(PELLIX_FLAVOUR linux CACHE STRING "Which build of the dependencies to use")

set(PELLIX_DEPS_SOURCES "${PELLIX_DEPS_DIR}/src")
set(PELLIX_DEPS_PREFIX "${PELLIX_DEPS_DIR}/${PELLIX_FLAVOUR}")
if(NOT EXISTS "${PELLIX_DEPS_PREFIX}/recipe")
  message(FATAL_ERROR "No dependencies in ${PELLIX_DEPS_PREFIX}: "
                      "run `cmake/deps/provide.sh ${PELLIX_FLAVOUR}`, or set PELLIX_DEPS_DIR.")
endif()

# pellix_import(<name> <include folder>...)
function(pellix_import name)
  add_library(deps::${name} STATIC IMPORTED)
  set_target_properties(deps::${name} PROPERTIES
    IMPORTED_LOCATION "${PELLIX_DEPS_PREFIX}/lib/lib${name}.a")
  target_include_directories(deps::${name} INTERFACE ${ARGN})
endfunction()

find_package(Threads REQUIRED)

find_program(PELLIX_PROTOC protoc REQUIRED)
pellix_import(protobuf "${PELLIX_DEPS_SOURCES}/protobuf/src")
target_link_libraries(deps::protobuf INTERFACE Threads::Threads)

pellix_import(breakpad
  "${PELLIX_DEPS_SOURCES}/minidump/deps/breakpad/src" "${PELLIX_DEPS_SOURCES}/minidump/deps")
target_compile_definitions(deps::breakpad INTERFACE __STDC_FORMAT_MACROS)
target_link_libraries(deps::breakpad INTERFACE Threads::Threads)

# RapidJSON is shown through a link, so that a cross compiler sees no other header of the host.
find_path(PELLIX_RAPIDJSON_DIR rapidjson/document.h PATHS /usr/include
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(MAKE_DIRECTORY "${PROJECT_BINARY_DIR}/third_party")
file(CREATE_LINK "${PELLIX_RAPIDJSON_DIR}/rapidjson" "${PROJECT_BINARY_DIR}/third_party/rapidjson"
     SYMBOLIC)
add_library(deps::rapidjson INTERFACE IMPORTED)
target_include_directories(deps::rapidjson INTERFACE "${PROJECT_BINARY_DIR}/third_party")
if(PELLIX_SANITIZED AND CMAKE_CXX_COMPILER_ID STREQUAL Clang)
  target_compile_options(deps::rapidjson INTERFACE
    "-fsanitize-ignorelist=${CMAKE_CURRENT_LIST_DIR}/rapidjson_ignorelist.txt")
endif()

if(WIN32)
  pellix_import(portaudio "${PELLIX_DEPS_SOURCES}/portaudio/include")
  target_link_libraries(deps::portaudio INTERFACE winmm)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PORTAUDIO REQUIRED IMPORTED_TARGET portaudio-2.0)
  add_library(deps::portaudio ALIAS PkgConfig::PORTAUDIO)
endif()
