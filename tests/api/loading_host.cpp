// loading_host <library> <working directory> <port> <scenario>
// The program of loading_test.cpp. It loads the library, starts a preview and plays the scenario.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "pellix/pellix.h"
#include "support/test_recorder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

using namespace pellix::test;

#ifdef _WIN32
void* Load(const char* path) { return LoadLibraryA(path); }
void Unload(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }
void* Find(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
#else
void* Load(const char* path) { return dlopen(path, RTLD_NOW); }
void Unload(void* library) { dlclose(library); }
void* Find(void* library, const char* name) { return dlsym(library, name); }
#endif

#define EXPORTED(function) reinterpret_cast<decltype(&function)>(Find(library, #function))

std::atomic<int> g_frames{0};
std::atomic<bool> g_exit_in_callback{false};

void PELLIX_CALL OnFrame(int, int, const void*, int, void*) {
  ++g_frames;
  if (g_exit_in_callback) std::exit(EXIT_SUCCESS);
}

void Require(bool condition, const char* step) {
  if (condition) return;
  std::fprintf(stderr, "loading_host: %s failed\n", step);
  std::_Exit(EXIT_FAILURE);
}

int StartPreview(void* library, int port) {
  Require(EXPORTED(Pellix_Initate)() == PELLIX_OK, "the start");
  EXPORTED(Pellix_SetReqTimeOut)(kDeadline.count());
  const std::string json = LoginJson("127.0.0.1", port);
  const char* preview = R"({"chid":0,"rate_type":0,"trans_mode":0,"rate_size":0})";
  int login = 0;
  int link = 0;
  EXPORTED(Pellix_Login)(json.c_str(), &login, nullptr, nullptr, nullptr, nullptr);
  EXPORTED(Pellix_VideoTranspondStart)(login, OnFrame, preview, 0, 0, nullptr, &link);
  Require(link != 0 && WaitUntil([] { return g_frames > 0; }), "the preview");
  return login;
}

}  // namespace

int main(int argc, char** argv) {
  Require(argc == 5, "reading the arguments");
  const std::string scenario = argv[4];
  std::filesystem::current_path(argv[2]);
  void* library = Load(argv[1]);
  Require(library != nullptr, "loading");
  const int login = StartPreview(library, std::atoi(argv[3]));

  if (scenario == "talk" || scenario == "talk-fails") {
    int talk = 0;
    const int result = EXPORTED(Pellix_TalkStart)(login, 0, 0, nullptr, &talk, &talk);
    Require(result == (scenario == "talk" ? PELLIX_OK : PELLIX_ERR_TALK_RECORD_FAILED), "the talk");
  } else if (scenario == "exit-in-callback") {
    g_exit_in_callback = true;
    std::this_thread::sleep_for(kDeadline);
    Require(false, "exiting");
  } else if (scenario != "exit") {
    if (scenario == "clear-and-unload") EXPORTED(Pellix_Clear)();
    Unload(library);
    // A few ticks, in which a worker that was left behind would run into unmapped code.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  return EXIT_SUCCESS;
}
