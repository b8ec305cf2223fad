// The rule that keeps the files which a peer names inside the working directory.
#pragma once

#include <optional>
#include <string>

namespace pellix {

// The local path for a peer's `name`. Nothing when the name is empty or absolute, holds a NUL, a
// drive letter, a parent folder or a Windows device, or leads through a symbolic link. The rule is
// the same on every system, and takes both kinds of slash for separators.
std::optional<std::string> ConfinedPath(const std::string& name);

// A path that no other transfer uses, in the folder of a confined `path`.
std::string TemporaryPathBeside(const std::string& path);

}  // namespace pellix
