set(CMAKE_C_FLAGS_INIT "-fsanitize=thread")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")
