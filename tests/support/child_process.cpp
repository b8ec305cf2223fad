#include "support/child_process.h"

#include <cstdlib>

#ifdef _WIN32
#include <process.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace pellix::test {
namespace {

std::vector<char*> Pointers(std::vector<std::string>& arguments) {
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

#ifdef _WIN32

int RunProcess(const std::vector<std::string>& command) {
  // Windows passes the arguments as one line.
  std::vector<std::string> quoted;
  for (const std::string& argument : command) quoted.push_back('"' + argument + '"');
  return static_cast<int>(_spawnvp(_P_WAIT, command.front().c_str(), Pointers(quoted).data()));
}

void SetEnvironment(const std::string& name, const std::string& value) {
  _putenv_s(name.c_str(), value.c_str());
}

#else

int RunProcess(const std::vector<std::string>& command) {
  constexpr int kShellCodeNotStarted = 127;
  constexpr int kShellCodeSignalBase = 128;
  std::vector<std::string> arguments = command;
  const std::vector<char*> argv = Pointers(arguments);
  pid_t child = 0;
  int status = 0;
  if (posix_spawnp(&child, argv.front(), nullptr, nullptr, argv.data(), environ) != 0 ||
      waitpid(child, &status, 0) != child) {
    return kShellCodeNotStarted;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : kShellCodeSignalBase + WTERMSIG(status);
}

void SetEnvironment(const std::string& name, const std::string& value) {
  setenv(name.c_str(), value.c_str(), 1);
}

#endif

}  // namespace pellix::test
