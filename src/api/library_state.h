// Where the library stands between its load and its unload.
#pragma once

namespace pellix {

// Held for the length of every exported call but Pellix_Initate and Pellix_Clear. While one exists
// nothing that the call may use is taken away.
class ExportScope {
 public:
  ExportScope() noexcept;
  ExportScope(const ExportScope&) = delete;
  ExportScope& operator=(const ExportScope&) = delete;
  ~ExportScope();

  // Between Pellix_Initate and Pellix_Clear. Only then may a call touch the runtime or a message.
  bool running() const { return running_; }

  // False while the library is being torn down: the call may then touch no singleton at all, not
  // even the logger.
  bool usable() const { return usable_; }

 private:
  bool running_;
  bool usable_;
};

// The work of Pellix_Initate and Pellix_Clear.
int StartLibrary() noexcept;
void ClearLibrary() noexcept;

}  // namespace pellix
