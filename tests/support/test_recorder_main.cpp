// test_recorder <command...>
// Runs the command against a recorder that lives just as long: its address, port and user are
// appended to the arguments, the password is in PELLIX_PASSWORD, and the exit code is the
// command's.

#include <cstdio>
#include <cstdlib>

#include "support/child_process.h"
#include "support/test_recorder.h"

int main(int argc, char** argv) {
  using namespace pellix;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <command...>\n", argv[0]);
    return EXIT_FAILURE;
  }
  test::SetEnvironment("PELLIX_PASSWORD", test::kPassword);
  test::TestRecorder recorder;
  recorder.On(REQ_START_PREVIEW_STREAM, test::StreamLiveVideo);

  std::vector<std::string> command(argv + 1, argv + argc);
  command.insert(command.end(), {recorder.ip(), std::to_string(recorder.port()), test::kUser});
  return test::RunProcess(command);
}
