/* Logs in to a recorder, reads a setting, watches a second of live video and logs out.
 *
 *   PELLIX_PASSWORD=secret pellix_example [--write] <address> <port> <user>
 *
 * It changes nothing on the recorder unless --write is given. */
#include <pellix/pellix.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#define SleepOneSecond() Sleep(1000)
#else
#include <unistd.h>
#define SleepOneSecond() sleep(1)
#endif

enum { kMaxCredential = 96, kMaxBase64 = kMaxCredential / 3 * 4 + 1, kMaxJson = 1024 };

typedef struct {
  long frames;
  long bytes;
} Totals;

static int Succeeded(const char* step, int result) {
  if (result != PELLIX_OK) fprintf(stderr, "%s failed with result %d\n", step, result);
  return result == PELLIX_OK;
}

/* User names and passwords are `bytes` fields, which JSON carries as base64. */
static const char* Base64(const char* text, char out[kMaxBase64]) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const unsigned char* bytes = (const unsigned char*)text;
  const size_t size = strlen(text);
  char* next = out;
  for (size_t at = 0; at < size; at += 3) {
    unsigned long group = 0;
    for (size_t i = 0; i < 3; ++i) group = group << 8 | (at + i < size ? bytes[at + i] : 0);
    for (size_t i = 0; i < 4; ++i)
      *next++ = at + i <= size ? digits[group >> (18 - 6 * i) & 63] : '=';
  }
  *next = '\0';
  return out;
}

static int LogIn(const char* address, int port, const char* user, const char* password,
                 int* login) {
  char user64[kMaxBase64], password64[kMaxBase64], json[kMaxJson];
  snprintf(json, sizeof json,
           "{\"user_info\":{\"user_name\":\"%s\",\"password\":\"%s\"},"
           "\"strNvrIp\":\"%s\",\"nNvrPort\":%d}",
           Base64(user, user64), Base64(password, password64), address, port);
  return Succeeded("Login", Pellix_Login(json, login, NULL, NULL, NULL, NULL));
}

static int PrintNtp(int login) {
  char json[kMaxJson];
  unsigned size = sizeof json;
  if (!Succeeded("Reading NTP", Pellix_GetNvrNtpConfig(login, json, &size, 1))) return 0;
  printf("NTP: %s\n", json);
  return 1;
}

static int ChangeNtp(int login) {
  return Succeeded("Changing NTP", Pellix_SetNvrNtpConfig(login, "{\"update_cycle\":30}")) &&
         PrintNtp(login);
}

/* Runs on a thread of the library. `data` is valid only until it returns. */
static void PELLIX_CALL OnFrame(int link, int flag, const void* data, int size, void* user) {
  Totals* totals = user;
  (void)link, (void)flag, (void)data;
  totals->frames += 1;
  totals->bytes += size;
}

static int WatchPreview(int login) {
  const char* request = "{\"chid\":0,\"rate_type\":0,\"trans_mode\":0,\"rate_size\":0}";
  Totals totals = {0, 0};
  int link = 0;
  const int started = Pellix_VideoTranspondStart(login, OnFrame, request, 0, 0, &totals, &link);
  if (!Succeeded("Starting the preview", started)) return 0;
  SleepOneSecond();
  if (!Succeeded("Stopping the preview", Pellix_VideoTranspondStop(link))) return 0;

  /* No callback runs once the stop has returned, so the totals need no lock. */
  printf("Preview: %ld frames, %ld bytes\n", totals.frames, totals.bytes);
  return totals.frames > 0;
}

int main(int argc, char** argv) {
  const int may_write = argc > 1 && strcmp(argv[1], "--write") == 0;
  char** arguments = argv + 1 + may_write;
  const char* password = getenv("PELLIX_PASSWORD");
  if (argc != 4 + may_write || !password || strlen(password) > kMaxCredential ||
      strlen(arguments[2]) > kMaxCredential) {
    fprintf(stderr, "usage: PELLIX_PASSWORD=... %s [--write] <address> <port> <user>\n", argv[0]);
    return EXIT_FAILURE;
  }

  if (!Succeeded("Starting the library", Pellix_Initate())) return EXIT_FAILURE;
  int login = 0;
  int ok = LogIn(arguments[0], atoi(arguments[1]), arguments[2], password, &login);
  if (ok) {
    printf("Logged in to %s\n", arguments[0]);
    ok = PrintNtp(login) && (!may_write || ChangeNtp(login)) && WatchPreview(login);
    Pellix_Logout(login);
    printf("Logged out\n");
  }
  Pellix_Clear();
  return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
