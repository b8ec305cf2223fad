// A program that loads the library at run time: how it may leave, and where talk audio is found.

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/temp_folder.h"
#include "support/test_recorder.h"

namespace pellix::test {
namespace {

namespace fs = std::filesystem;

// The program, the library and the working directory each get a folder of their own.
class LoadingTest : public ::testing::Test {
 protected:
  LoadingTest() {
    recorder_.On(REQ_START_PREVIEW_STREAM, StreamLiveVideo);
    // GCC 12's leak checker misjudges the thread-local storage of a loaded library, and crashes.
    SetEnvironment("ASAN_OPTIONS", "intercept_tls_get_addr=0");
  }

  fs::path CopyTo(const std::string& subfolder, const fs::path& file) {
    fs::create_directory(folder_.path() / subfolder);
    const fs::path copy = folder_.path() / subfolder / file.filename();
    fs::copy_file(file, copy);
    return copy;
  }

  int RunHost(const std::string& scenario) {
    fs::create_directory(folder_.path() / "work");
    return RunProcess({host_.string(), library_.string(), folder_.PathOf("work"),
                       std::to_string(recorder_.port()), scenario});
  }

  TempFolder folder_;
  TestRecorder recorder_;
  const fs::path host_ = CopyTo("program", LOADING_HOST_FILE);
  const fs::path library_ = CopyTo("library", PELLIX_LIBRARY_FILE);
};

TEST_F(LoadingTest, MayLeaveInAnyWayWithAStreamRunning) {
  for (const char* scenario : {"exit", "exit-in-callback", "unload", "clear-and-unload"}) {
    EXPECT_EQ(RunHost(scenario), 0) << scenario;
  }
}

TEST_F(LoadingTest, FindsTheAudioLibraryBesideItself) {
  CopyTo("library", AUDIO_DOUBLE_FILE);
  EXPECT_EQ(RunHost("talk"), 0);
}

TEST_F(LoadingTest, FindsTheAudioLibraryWhereTheProgramsOwnAre) {
  CopyTo("program", AUDIO_DOUBLE_FILE);
  // Windows looks there unasked.
  SetEnvironment("LD_LIBRARY_PATH", folder_.PathOf("program"));
  EXPECT_EQ(RunHost("talk"), 0);
}

TEST_F(LoadingTest, ATalkFailsWhenTheAudioLibraryIsOnlyInTheWorkingDirectory) {
  CopyTo("work", AUDIO_DOUBLE_FILE);
  EXPECT_EQ(RunHost("talk-fails"), 0);
  EXPECT_EQ(recorder_.Received(REQ_STOP_NET_TALK).size(),
            recorder_.Received(REQ_START_NET_TALK).size());
}

}  // namespace
}  // namespace pellix::test
