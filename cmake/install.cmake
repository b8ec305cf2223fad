# What `cmake --install` lays out. The result can be moved: no file in it names the prefix.
include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

install(TARGETS pellix EXPORT Pellix INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")
# Loaded at run time from beside pellix, so nobody needs its import library.
if(WIN32)
  install(PROGRAMS "$<TARGET_FILE:G711SoundPlay>" TYPE BIN)
else()
  install(TARGETS G711SoundPlay)
endif()
install(DIRECTORY include/pellix TYPE INCLUDE)
install(DIRECTORY src/protocol/ DESTINATION "${CMAKE_INSTALL_DATADIR}/pellix/proto"
        FILES_MATCHING PATTERN "*.proto")

# find_package(Pellix)
set(package_dir "${CMAKE_INSTALL_LIBDIR}/cmake/Pellix")
install(EXPORT Pellix NAMESPACE Pellix:: FILE PellixConfig.cmake DESTINATION "${package_dir}")
write_basic_package_version_file(PellixConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/PellixConfigVersion.cmake" DESTINATION "${package_dir}")

# pkg-config
file(RELATIVE_PATH pc_to_include
     "${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig" "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
configure_file(cmake/pellix.pc.in pellix.pc @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/pellix.pc" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")

# The licences of the code that is linked into the binaries.
install(FILES THIRD_PARTY_NOTICES.md TYPE DOC)
function(pellix_install_licence name file)
  install(FILES "${file}" DESTINATION "${CMAKE_INSTALL_DOCDIR}/licences" RENAME ${name}.txt)
endfunction()
pellix_install_licence(protobuf "${PELLIX_DEPS_SOURCES}/protobuf/LICENSE")
pellix_install_licence(breakpad "${PELLIX_DEPS_SOURCES}/minidump/deps/breakpad/LICENSE")
pellix_install_licence(portaudio "${PELLIX_DEPS_SOURCES}/portaudio/LICENSE.txt")
pellix_install_licence(rapidjson "${PELLIX_RAPIDJSON_DIR}/../share/doc/rapidjson-dev/copyright")
if(WIN32)
  pellix_install_licence(mingw-w64 /usr/share/doc/mingw-w64-common/copyright)
else()
  # This licence comes only as the opening comment of the project's one file.
  file(READ "${PELLIX_DEPS_SOURCES}/minidump/deps/third_party/lss/linux_syscall_support.h" lss)
  string(FIND "${lss}" "*/" comment_length)
  string(SUBSTRING "${lss}" 0 ${comment_length} lss)
  file(WRITE "${PROJECT_BINARY_DIR}/lss_licence.txt" "${lss}*/\n")
  pellix_install_licence(linux-syscall-support "${PROJECT_BINARY_DIR}/lss_licence.txt")
endif()
