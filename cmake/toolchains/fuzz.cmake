# Everything reports coverage; only a fuzzer's executable links with -fsanitize=fuzzer.
include("${CMAKE_CURRENT_LIST_DIR}/asan.cmake")
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
string(APPEND CMAKE_C_FLAGS_INIT " -fsanitize=fuzzer-no-link")
string(APPEND CMAKE_CXX_FLAGS_INIT " -fsanitize=fuzzer-no-link")
