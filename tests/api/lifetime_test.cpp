// Starting and ending the library, its log and its error texts.

#include <gmock/gmock.h>

#include "api/in_new_process.h"
#include "api/stream_fixture.h"

namespace pellix::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

void ExpectNotRunning(int login, int link) {
  const TestRecorder recorder;
  int id = 0;
  EXPECT_NE(Pellix_Login(recorder.LoginJson().c_str(), &id, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(id, 0);
  Sink sink;
  for (const StreamKind* kind :
       {&kPreview, &kNoHeadPreview, &kFilePlayback, &kTimePlayback, &kTalk}) {
    EXPECT_EQ(kind->start(login, sink, &id), PELLIX_ERR_NO_CONNECTION) << kind->name;
    EXPECT_EQ(kind->stop(link), PELLIX_ERR_NO_CONNECTION) << kind->name;
  }
  EXPECT_EQ(GetNtp(login).result, PELLIX_ERR_NO_CONNECTION);
  EXPECT_EQ(Pellix_SetNvrNtpConfig(login, "{}"), PELLIX_ERR_NO_CONNECTION);
  EXPECT_EQ(Pellix_IPCImageUpload(login, "text", "x", 1), PELLIX_ERR_NO_CONNECTION);
  EXPECT_EQ(Pellix_NewDataLink(login, &id), PELLIX_ERR_NO_CONNECTION);
  EXPECT_EQ(Pellix_PlayBackCtrl(link, R"({"code":1})"), PELLIX_ERR_NO_CONNECTION);
  EXPECT_EQ(Pellix_SetFilePlayBackPos(link, 0, 0), PELLIX_ERR_NO_CONNECTION);
  EXPECT_EQ(Pellix_Logout(login), PELLIX_ERR_NO_CONNECTION);
  EXPECT_EQ(Pellix_PlayBackGetPos(link), 0);

  EXPECT_EQ(Pellix_FreeDataLink(link), PELLIX_OK);
  EXPECT_EQ(Pellix_InitLog(nullptr, -1, -1), PELLIX_OK);
  EXPECT_EQ(Pellix_ExceptionCallBack(0, 0, 0, nullptr, nullptr), PELLIX_OK);
  EXPECT_EQ(Pellix_SetVideoNoQrxHeadFrameCallBack(nullptr), PELLIX_OK);
  EXPECT_EQ(Pellix_ListenStop(), PELLIX_OK);
  EXPECT_EQ(Pellix_Clear(), PELLIX_OK);
}

// The files of the folder whose names begin that way, joined.
std::string ReadLogs(const TempFolder& folder, const std::string& prefix) {
  std::string text;
  for (const auto& file : std::filesystem::directory_iterator(folder.path())) {
    if (file.path().filename().string().rfind(prefix, 0) == 0) text += ReadFile(file.path());
  }
  return text;
}

TEST(LifetimeTest, CallsBeforeTheStartFailAndDoNotSpoilIt) {
  InNewProcess([] {
    ExpectNotRunning(1, 0x10001);
    static std::atomic<int> status{0};
    Pellix_ExceptionCallBack(
        0, 0, 0, [](int code, int, int, void*) { status = code; }, nullptr);

    StartLibraryOnce();
    TestRecorder recorder;
    const int login = LogInTo(recorder);
    EXPECT_EQ(login, 1);
    recorder.Link(login)->HangUp();
    EXPECT_TRUE(WaitUntil([] { return status == PELLIX_STATUS_NVR_DISCONNECTED; }));
    Pellix_Clear();
  });
}

TEST(LifetimeTest, ASecondStartChangesNothing) {
  InNewProcess([] {
    const TempFolder folder;
    const TestRecorder recorder;
    StartLibraryOnce();
    Pellix_InitLog(folder.PathOf("kept-").c_str(), -1, 3);
    const int login = LogInTo(recorder);

    EXPECT_EQ(Pellix_Initate(), PELLIX_ERR_START_FAILED);
    EXPECT_EQ(GetNtp(login), Ok(kInitialNtpJson));
    Pellix_Clear();
    EXPECT_THAT(ReadLogs(folder, "kept-"), HasSubstr("execute cmd loginid=1 msgId=10170 ret=0"));
  });
}

TEST(LifetimeTest, ClearEndsEverythingForGood) {
  InNewProcess([] {
    TestRecorder recorder;
    recorder.On(REQ_START_PREVIEW_STREAM, StreamLiveVideo);
    StartLibraryOnce();
    const int login = LogInTo(recorder);
    Sink sink;
    int link = 0;
    EXPECT_EQ(Pellix_NewDataLink(login, &link), PELLIX_OK);
    EXPECT_EQ(kFilePlayback.start(login, sink, &link), PELLIX_OK);
    EXPECT_EQ(kPreview.start(login, sink, &link), PELLIX_OK);
    sink.WaitFor(1);

    EXPECT_EQ(Pellix_Clear(), PELLIX_OK);
    const size_t delivered = sink.calls().size();
    EXPECT_TRUE(WaitUntil([&] { return recorder.OpenLinks().empty(); }));
    EXPECT_EQ(Pellix_Initate(), PELLIX_ERR_START_FAILED);
    ExpectNotRunning(login, link);
    EXPECT_EQ(sink.calls().size(), delivered);
    EXPECT_EQ(sink.ends(), 0);
  });
}

TEST(LifetimeTest, AProgramMayExitWithAStreamRunning) {
  InNewProcess([] {
    // Never destroyed, so that the frames keep coming while the process ends.
    static auto& recorder = *new TestRecorder;
    static auto& sink = *new Sink;
    recorder.OutliveEveryLink();
    recorder.On(REQ_START_PREVIEW_STREAM, StreamLiveVideo);
    StartLibraryOnce();
    int link = 0;
    EXPECT_EQ(kPreview.start(LogInTo(recorder), sink, &link), PELLIX_OK);
    sink.WaitFor(1);
  });
}

TEST(LifetimeTest, TheStartReplacesTheLogPrefixAndKeepsTheLevels) {
  InNewProcess([] {
    const TempFolder folder;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    Pellix_InitLog("lost-", -1, 1);
    ASSERT_EQ(Pellix_Initate(), PELLIX_OK);
    Pellix_SetReqTimeOut(kDeadline.count());
    const TestRecorder recorder;
    GetNtp(LogInTo(recorder));
    GetNtp(0);
    Pellix_Clear();
    std::filesystem::current_path(previous);

    const std::string log = ReadLogs(folder, "sdk");
    EXPECT_THAT(log, HasSubstr("[8-1]"));
    EXPECT_THAT(log, HasSubstr("<Pellix_GetNvrNtpConfig("));
    EXPECT_THAT(log, HasSubstr(")> error:last error:3002\r\n"));
    EXPECT_THAT(log, Not(HasSubstr("[8-3]")));
    EXPECT_EQ(ReadLogs(folder, "lost-"), "");
  });
}

TEST(LifetimeTest, NoSecretReachesTheFullestLog) {
  InNewProcess([] {
    const TempFolder folder;
    TestRecorder recorder;
    StartLibraryOnce();
    Pellix_InitLog(folder.PathOf("all-").c_str(), -1, 8);
    const int login = LogInTo(recorder);
    Sink sink;
    int id = 0;
    EXPECT_EQ(Pellix_NewDataLink(login, &id), PELLIX_OK);
    for (const StreamKind* kind : {&kPreview, &kNoHeadPreview, &kFilePlayback, &kTimePlayback}) {
      EXPECT_EQ(kind->start(login, sink, &id), PELLIX_OK);
      EXPECT_EQ(kind->stop(id), PELLIX_OK);
    }
    recorder.OnAnyOther([](const Request& request) { request.ReplyBytes(request.body); });
    recorder.On(REQ_TCP_DATA_LINK,
                [&](const Request& request) { recorder.AnswerNormally(request); });
    EXPECT_NE(kTalk.start(login, sink, &id), PELLIX_OK);
    for (const std::string& json : {recorder.LoginJson(), recorder.LoginJson() + "}"}) {
      EXPECT_NE(Pellix_Login(json.c_str(), &id, nullptr, nullptr, nullptr, nullptr), PELLIX_OK);
    }
    Pellix_Clear();

    const std::string log = ReadLogs(folder, "all-");
    EXPECT_THAT(log, HasSubstr("[8-4]"));
    for (const std::string& secret : Bodies{kPassword, Base64(kPassword), kLoginKey}) {
      EXPECT_THAT(log, Not(HasSubstr(secret)));
    }
  });
}

TEST(LifetimeTest, ErrorTexts) {
  const struct {
    int code;
    unsigned size;
    int result;
    const char* text;
  } kCases[] = {{1981, 10, 0, "No Error!"},
                {0, 16, 0, "Unknown Error !"},
                {6002, 16, 0, "Unknown Error !"},
                {1981, 9, 34, ""},
                {1981, 0, 22, "untouched"}};
  for (const auto& [code, size, result, text] : kCases) {
    char buffer[16] = "untouched";
    EXPECT_EQ(Pellix_GetErrMsg(code, buffer, size), result);
    EXPECT_STREQ(buffer, text);
  }
  EXPECT_EQ(Pellix_GetErrMsg(1981, nullptr, 16), 22);
}

TEST(LifetimeTest, FreeBufferTakesNull) {
  void* none = nullptr;
  EXPECT_EQ(Pellix_FreeBuffer(&none), PELLIX_OK);
  EXPECT_EQ(Pellix_FreeBuffer(nullptr), PELLIX_OK);
}

}  // namespace
}  // namespace pellix::test
