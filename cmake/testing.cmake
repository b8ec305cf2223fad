include(GoogleTest)
find_package(GTest CONFIG REQUIRED PATHS "${PELLIX_DEPS_PREFIX}"
             NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)

# Only the 64-bit Windows build runs its programs, under Wine; the 32-bit one is inspected.
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  # One Wine server for the whole CTest run: starting it takes far longer than a test.
  set(wine "${CMAKE_CURRENT_LIST_DIR}/wine.sh")
  set(wine_prefix "${PROJECT_BINARY_DIR}/wine")
  set(CMAKE_CROSSCOMPILING_EMULATOR "${wine}" "${wine_prefix}")
  file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/CTestCustom.cmake" @ONLY CONTENT [[
set(CTEST_CUSTOM_PRE_TEST "\"@wine@\" \"@wine_prefix@\" --start")
set(CTEST_CUSTOM_POST_TEST "\"@wine@\" \"@wine_prefix@\" --stop")
]])
endif()

# pellix_add_test(<name> SOURCES <file>... [LIBS <target>...] [TIMEOUT <s>] [LINUX_ONLY] [NETNS])
# A GoogleTest program; CTest runs each case in its own process, labelled <name>.
#   LINUX_ONLY  Left out of the Windows builds.
#   NETNS       Each case gets a network namespace, for multicast and fixed ports. Linux only.
function(pellix_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "LINUX_ONLY;NETNS" TIMEOUT "SOURCES;LIBS")
  if(WIN32 AND (arg_LINUX_ONLY OR arg_NETNS))
    return()
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 120)
  endif()

  add_executable(${name} ${arg_SOURCES})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  # Wine reports every loopback sender of a datagram as 127.0.0.1.
  target_compile_definitions(${name} PRIVATE "PELLIX_TEST_SHARED_LOOPBACK=$<BOOL:${WIN32}>")
  target_link_libraries(${name} PRIVATE ${arg_LIBS} GTest::gmock_main)
  if(arg_NETNS)
    set_target_properties(${name} PROPERTIES
      CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/netns.sh")
  endif()
  gtest_discover_tests(${name} NO_PRETTY_VALUES DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES TIMEOUT ${arg_TIMEOUT} LABELS ${name})
endfunction()
