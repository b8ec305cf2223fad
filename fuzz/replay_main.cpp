// Runs a fuzz target without libFuzzer.
//
//   replay_<target> [file...]           runs the seeds, then the files
//   replay_<target> --write-seeds <folder>
#include <filesystem>
#include <fstream>

#include "fuzz/target.h"
#include "support/temp_folder.h"

using namespace pellix;

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  std::vector<std::string> inputs = fuzz::Seeds();

  if (arguments.size() == 2 && arguments[0] == "--write-seeds") {
    for (size_t i = 0; i < inputs.size(); ++i) {
      std::ofstream(arguments[1] + "/seed-" + std::to_string(i), std::ios::binary) << inputs[i];
    }
    return 0;
  }

  // All are read first, since a target may change the working directory.
  for (const std::string& path : arguments) {
    fuzz::Check(std::filesystem::is_regular_file(path), "each argument names a file");
    inputs.push_back(test::ReadFile(path));
  }
  for (const std::string& input : inputs) {
    // A block of the exact size, as libFuzzer gives, so that a read past its end shows.
    const std::vector<uint8_t> bytes(input.begin(), input.end());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  std::fprintf(stderr, "Replayed %zu inputs.\n", inputs.size());
  return 0;
}
