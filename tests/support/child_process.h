#pragma once

#include <string>
#include <vector>

namespace pellix::test {

// Runs a program to its end and returns its exit code; not 0 when it crashed or did not start.
int RunProcess(const std::vector<std::string>& command);

// For the programs started from now on.
void SetEnvironment(const std::string& name, const std::string& value);

}  // namespace pellix::test
