#include <gmock/gmock.h>

#include <filesystem>
#include <set>

#include "api/export_fixture.h"
#include "support/fill_message.h"

namespace pellix::test {
namespace {

using testing::IsEmpty;

constexpr int kUnknownLogin = 0x7777;
constexpr unsigned kLargeBuffer = 4 * 1024 * 1024;

class ConfigBackupTest : public ApiTest {
 protected:
  ConfigBackupTest() {
    FillMessage(config_);
    recorder_.Answer(REQ_EXPORT_NVR_CONFIG, config_);
  }

  static TextResult Export(int id) {
    return GetText(
        [&](char* out, unsigned* size) { return Pellix_ConfigExport(id, out, *size, size); },
        kLargeBuffer);
  }

  NvrMsg::NvrConfigList config_;
};

TEST_F(ConfigBackupTest, AWholeConfigurationSurvivesExportAndImport) {
  const TextResult backup = Export(login_id_);
  ASSERT_TRUE(backup == Ok(JsonOf(config_))) << backup.result;
  // Nothing of the first answer is left to merge with the second.
  EXPECT_TRUE(Export(login_id_) == backup);
  EXPECT_EQ(recorder_.Take(REQ_EXPORT_NVR_CONFIG).body, "");

  EXPECT_EQ(Pellix_ConfigImport(login_id_, backup.text.c_str()), PELLIX_OK);
  EXPECT_TRUE(recorder_.Take(REQ_IMPORT_NVR_CONFIG).body == config_.SerializeAsString());
}

TEST_F(ConfigBackupTest, TheExportTellsTheSizeThatItNeeds) {
  const auto length = static_cast<unsigned>(JsonOf(config_).size());
  std::string out(length + 1, '?');
  unsigned size = 0;
  EXPECT_EQ(Pellix_ConfigExport(login_id_, nullptr, length + 1, &size),
            PELLIX_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(Pellix_ConfigExport(login_id_, out.data(), length, &size), PELLIX_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, length + 1);
  EXPECT_EQ(Pellix_ConfigExport(login_id_, out.data(), length + 1, &size), PELLIX_OK);
  EXPECT_EQ(size, length);
  EXPECT_EQ(Pellix_ConfigExport(kUnknownLogin, out.data(), length + 1, &size),
            PELLIX_ERR_NO_CONNECTION);
  EXPECT_EQ(size, 0u);
}

TEST_F(ConfigBackupTest, AFailedExportIsNoBackup) {
  ASSERT_EQ(Export(login_id_).result, PELLIX_OK);
  recorder_.On(REQ_EXPORT_NVR_CONFIG, [](const Request& request) { request.ReplyBytes("\xFF"); });
  EXPECT_EQ(Export(login_id_).result, PELLIX_ERR_PARSE_FAILED);
  recorder_.On(REQ_EXPORT_NVR_CONFIG, [](const Request& request) {
    request.link->Send(ACK_MSG_RESULT, request.seq, Ack(kRefusal));
  });
  EXPECT_EQ(Export(login_id_).result, kRefusal);
  recorder_.HangUpOn(REQ_EXPORT_NVR_CONFIG);
  EXPECT_NE(Export(login_id_).result, PELLIX_OK);
}

TEST_F(ConfigBackupTest, AnImportNeedsEverySettingAndHasOneCodeForItsFailures) {
  const std::set<std::string> kDescriptive = {"cap_list", "model_info", "uri_list", "nvr_version"};
  for (int i = 0; i < config_.GetDescriptor()->field_count(); ++i) {
    const auto* section = config_.GetDescriptor()->field(i);
    NvrMsg::NvrConfigList partial = config_;
    partial.GetReflection()->ClearField(&partial, section);
    EXPECT_EQ(Pellix_ConfigImport(login_id_, JsonOf(partial).c_str()),
              kDescriptive.count(section->name()) ? PELLIX_OK : PELLIX_ERR_PARAM_ERROR)
        << section->name();
  }
  EXPECT_EQ(Pellix_ConfigImport(login_id_, "{"), PELLIX_ERR_JSON_CONVERT);
  EXPECT_EQ(recorder_.Received(REQ_IMPORT_NVR_CONFIG).size(), kDescriptive.size());

  recorder_.Refuse(REQ_IMPORT_NVR_CONFIG, kRefusal);
  for (const int id : {login_id_, kUnknownLogin}) {
    EXPECT_EQ(Pellix_ConfigImport(id, JsonOf(config_).c_str()), PELLIX_ERR_JSON_CONVERT);
  }
}

TEST_F(ConfigBackupTest, ASectionIsFetchedAlone) {
  const struct {
    int(PELLIX_CALL* get)(int, char*, unsigned*);
    int msg_id;
    const google::protobuf::Message& section;
  } kCases[] = {{Pellix_GetNvrAlarmConfig, REQ_EXPORT_ALARM_CONFIG, config_.alarm_param()},
                {Pellix_GetVideoChannelDetectConfig, REQ_EXPORT_VIDEO_DETECT_CONFIG,
                 config_.video_channel_detect_config()}};
  for (const auto& test : kCases) {
    const auto get = [&](int id) {
      return GetText([&](char* out, unsigned* size) { return test.get(id, out, size); },
                     kLargeBuffer);
    };
    recorder_.Answer(test.msg_id, config_);
    EXPECT_TRUE(get(login_id_) == Ok(JsonOf(test.section)));

    NvrMsg::NvrConfigList other;
    *other.mutable_network_param() = config_.network_param();
    recorder_.Answer(test.msg_id, other);
    EXPECT_EQ(get(login_id_).result, PELLIX_ERR_ACK_NO_DATA);
    EXPECT_EQ(get(kUnknownLogin).result, PELLIX_ERR_NO_CONNECTION);
  }
}

class SmallFileTest : public ExportTest {
 protected:
  static constexpr size_t kLimit = 10 * 1024 * 1024;

  // Also hands the buffer back.
  static TextResult Fetch(const std::function<int(void** data, int* size)>& download) {
    void* data = nullptr;
    int size = 0;
    const int result = download(&data, &size);
    const TextResult got{result, data ? std::string(static_cast<char*>(data), size) : ""};
    Pellix_FreeBuffer(&data);
    return got;
  }
  TextResult FetchByPath() {
    return Fetch([&](void** data, int* size) {
      return Pellix_DownloadSmallFile(login_id_, "/mnt/a.jpg", data, size);
    });
  }
  TextResult FetchCommon() {
    return Fetch([&](void** data, int* size) {
      return Pellix_CommonSmallFileDownload(login_id_, 3, "a.jpg", data, size);
    });
  }
  void Serve(const std::string& bytes) {
    for (const int id : {REQ_DOWNLOAD_SMALL_FILE, REQ_COMMON_SMALL_FILE_DOWNLOAD}) {
      recorder_.On(id, [bytes](const Request& request) { request.ReplyBytes(bytes); });
    }
  }
};

TEST_F(SmallFileTest, AFileOfUpToTenMegabytesIsHandedOver) {
  for (const size_t size : {size_t{1}, kLimit, kLimit + 1, size_t{0}, size_t{300}}) {
    const std::string bytes = Pattern(size);
    Serve(bytes);
    const TextResult expected =
        size == 0 || size > kLimit ? TextResult{PELLIX_ERR_WAIT_TIMEOUT, ""} : Ok(bytes);
    EXPECT_TRUE(FetchByPath() == expected) << size;
    EXPECT_TRUE(FetchCommon() == expected) << size;
  }
  EXPECT_EQ(TakeBody<NvrMsg::NvrFilePathName>(REQ_DOWNLOAD_SMALL_FILE),
            R"(file_path_name: "/mnt/a.jpg")");
  EXPECT_EQ(TakeBody<NvrMsg::ReqCommonFileDownloadStart>(REQ_COMMON_SMALL_FILE_DOWNLOAD),
            R"(dir_type: 3 file_name: "a.jpg")");
}

TEST_F(SmallFileTest, ALateFileIsNotTakenForTheNextOne) {
  recorder_.Ignore(REQ_DOWNLOAD_SMALL_FILE);
  {
    const ShortTimeout short_timeout;
    EXPECT_EQ(FetchByPath().result, PELLIX_ERR_WAIT_TIMEOUT);
  }
  const Request late = recorder_.Take(REQ_DOWNLOAD_SMALL_FILE);
  for (const int answer : {0, kRefusal}) {
    recorder_.On(REQ_DOWNLOAD_SMALL_FILE, [late, answer](const Request& request) {
      late.ReplyBytes("late");
      request.link->Send(ACK_MSG_RESULT, request.seq, Ack(answer));
    });
    EXPECT_EQ(FetchByPath(), (TextResult{answer == 0 ? PELLIX_ERR_ACK_NO_DATA : answer, ""}));
  }
}

TEST_F(SmallFileTest, CallersThatShareALoginGetTheirOwnFiles) {
  recorder_.On(REQ_DOWNLOAD_SMALL_FILE, [](const Request& request) {
    request.ReplyBytes(request.As<NvrMsg::NvrFilePathName>().file_path_name());
  });
  const auto fetch_often = [&](const char* path) {
    for (int i = 0; i < 100; ++i) {
      ASSERT_EQ(Fetch([&](void** data, int* size) {
                  return Pellix_DownloadSmallFile(login_id_, path, data, size);
                }),
                Ok(path));
    }
  };
  std::thread other(fetch_often, "theirs");
  fetch_often("mine");
  other.join();
}

class CommonFileDownloadTest : public ExportTest {
 protected:
  // The flag and the data of each callback.
  using Calls = std::vector<std::pair<int, std::string>>;

  void SetUp() override {
    ExportTest::SetUp();
    ASSERT_EQ(Pellix_NewDataLink(login_id_, &link_id_), PELLIX_OK);
    link_ = recorder_.Link(link_id_);
  }

  static void PELLIX_CALL OnData(int link_id, int flag, const void* data, int size, void* user) {
    auto& test = *static_cast<CommonFileDownloadTest*>(user);
    EXPECT_EQ(link_id, test.link_id_);
    EXPECT_EQ(size == 0, flag == PELLIX_DATA_FILE_SIZE || flag == PELLIX_DATA_FILE_END);
    const size_t length = flag == PELLIX_DATA_FILE_SIZE ? sizeof(uint64_t) : size;
    const std::lock_guard lock(test.mutex_);
    test.calls_.emplace_back(flag, data ? std::string(static_cast<const char*>(data), length) : "");
  }
  int Download(PellixDataCallback callback = OnData) {
    return Pellix_CommonFileDownload(link_id_, R"({"dir_type":2,"file_name":"a.db"})", callback,
                                     this);
  }
  // Waits until the library has handled all that was sent on the link.
  Calls TakeCalls() {
    link_->Send(REQ_HEART_BEAT, 1);
    recorder_.Take(ACK_HEART_BEAT);
    const std::lock_guard lock(mutex_);
    return std::exchange(calls_, {});
  }

  int link_id_ = 0;
  LinkPtr link_;

 private:
  std::mutex mutex_;
  Calls calls_;
};

TEST_F(CommonFileDownloadTest, TheCallbackGetsTheSizeTheDataAndTheEndOfEachFile) {
  recorder_.Answer(REQ_COMMON_FILE_DOWNLOAD_START, AckWith("result_data: 6 result_data2: 1"));
  for (int file = 0; file < 2; ++file) {
    ASSERT_EQ(Download(), PELLIX_OK);
    link_->Send(DATA_COMMON_FILE_DOWNLOAD, 1, "one");
    link_->Send(DATA_COMMON_FILE_DOWNLOAD, 2, "two");
    link_->Send(NOTIFY_COMMON_FILE_DOWNLOAD_END, 3);
    EXPECT_EQ(TakeCalls(), (Calls{{PELLIX_DATA_FILE_SIZE, LittleEndian(0x100000006, 8)},
                                  {PELLIX_DATA_FIRST, "one"},
                                  {PELLIX_DATA_NEXT, "two"},
                                  {PELLIX_DATA_FILE_END, ""}}));
  }
  EXPECT_EQ(TakeBody<NvrMsg::ReqCommonFileDownloadStart>(REQ_COMMON_FILE_DOWNLOAD_START),
            R"(dir_type: 2 file_name: "a.db")");
  EXPECT_EQ(Pellix_FreeDataLink(link_id_), PELLIX_OK);
  EXPECT_TRUE(link_->WaitClosed());
  EXPECT_TRUE(WaitUntil([&] { return Download() == PELLIX_ERR_NO_CONNECTION; }));
}

TEST_F(CommonFileDownloadTest, ARefusalAnnouncesNoFileAndLeavesTheLinkForAnother) {
  recorder_.Refuse(REQ_COMMON_FILE_DOWNLOAD_START, kRefusal);
  EXPECT_EQ(Download(), kRefusal);
  EXPECT_THAT(TakeCalls(), IsEmpty());

  ASSERT_EQ(Pellix_DownloadCompressCommonFileList(
                link_id_, R"({"dir_type":2,"file_name_list":["a","b"]})", OnData, this),
            PELLIX_OK);
  EXPECT_EQ(TakeBody<NvrMsg::ReqCompressCommonFile>(REQ_DOWNLOAD_COMPRESS_COMMON_FILE),
            R"(dir_type: 2 file_name_list: "a" file_name_list: "b")");
  link_->Send(DATA_COMMON_FILE_DOWNLOAD, 1, "zip");
  EXPECT_EQ(TakeCalls(), (Calls{{PELLIX_DATA_FIRST, "zip"}}));
}

TEST_F(CommonFileDownloadTest, ALateAnswerClosesTheLinkAndCallsNobody) {
  recorder_.Ignore(REQ_COMMON_FILE_DOWNLOAD_START);
  {
    const ShortTimeout short_timeout;
    EXPECT_EQ(Download([](int, int, const void*, int, void*) { ADD_FAILURE(); }),
              PELLIX_ERR_WAIT_TIMEOUT);
  }
  recorder_.Take(REQ_COMMON_FILE_DOWNLOAD_START).Reply(AckWith("result_data: 6"));
  link_->Send(DATA_COMMON_FILE_DOWNLOAD, 1, "one");
  EXPECT_TRUE(link_->WaitClosed());
}

TEST_F(CommonFileDownloadTest, WhatNoCallbackWaitsForClosesItsLinkOnly) {
  for (const int msg_id : {DATA_COMMON_FILE_DOWNLOAD, NOTIFY_COMMON_FILE_DOWNLOAD_END,
                           NOTIFY_EXPORT_DATABASE, NOTIFY_IMPORT_DATABASE}) {
    int id = 0;
    ASSERT_EQ(Pellix_NewDataLink(login_id_, &id), PELLIX_OK);
    const LinkPtr link = recorder_.Link(id);
    link->Send(msg_id, 1, Ack());
    EXPECT_TRUE(link->WaitClosed()) << msg_id;
  }
  EXPECT_EQ(GetNtp(login_id_), Ok(kInitialNtpJson));
}

class ImportPersonTest : public ExportTest {
 protected:
  int Import(const std::vector<std::string>& pictures) {
    std::string paths;
    for (const std::string& path : pictures) {
      paths += paths.empty() ? "\"" : ",\"";
      for (const char c : path) paths += c == '\\' ? "\\\\" : std::string(1, c);
      paths += '"';
    }
    const std::string json = R"({"face_user_info":{"user_id":57,"user_name":")" + Base64("Ann") +
                             R"(","card_id":"c9"},"pic_path":[)" + paths + "]}";
    return Pellix_ImportAIUserInfo(login_id_, json.c_str());
  }
};

TEST_F(ImportPersonTest, ThePersonIsAddedAndEachPictureSentUnderItsBareName) {
  // A folder on Windows, part of the file's name elsewhere.
  std::filesystem::create_directory(folder_.path() / "sub");
  EXPECT_EQ(Import({folder_.Write("a.jpg", Pattern(70000)), folder_.Write("sub\\b.jpg", "b")}),
            PELLIX_OK);
  EXPECT_EQ(TakeBody<NvrMsg::AIFaceUserInfo>(REQ_ADD_AI_USER_INFO),
            R"(user_id: 0 user_name: "Ann" card_id: "c9")");
  for (const auto& [name, bytes] :
       std::map<std::string, std::string>{{"a.jpg", Pattern(70000)}, {"b.jpg", "b"}}) {
    const Request picture = recorder_.Take(REQ_AI_USER_PIC_UPLOAD);
    EXPECT_EQ(picture.ext,
              R"({"card_id":"c9","pic_info":{"pic_index":0,"pic_path":")" + name + R"("}})");
    EXPECT_TRUE(picture.body == bytes);
  }
}

TEST_F(ImportPersonTest, ItStopsAtTheFirstFailure) {
  const std::string picture = folder_.Write("a.jpg", "a");
  EXPECT_EQ(Import({folder_.PathOf("missing"), picture}), PELLIX_ERR_UPGRADE_FILE_INFO_FAILED);
  EXPECT_EQ(Import({folder_.path().string(), picture}), PELLIX_ERR_UPGRADE_FILE_INFO_FAILED);
  recorder_.Refuse(REQ_AI_USER_PIC_UPLOAD, kRefusal);
  EXPECT_EQ(Import({picture, picture}), kRefusal);
  recorder_.Refuse(REQ_ADD_AI_USER_INFO, kRefusal + 1);
  EXPECT_EQ(Import({picture}), kRefusal + 1);
  EXPECT_EQ(recorder_.Received(REQ_AI_USER_PIC_UPLOAD).size(), 1u);
}

}  // namespace
}  // namespace pellix::test
