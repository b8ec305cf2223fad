// The searches whose results are handed out one entry at a time.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "api/export_fixture.h"
#include "support/fill_message.h"

namespace pellix::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr char kFileCondition[] = R"({"chid":1,"start_time":2,"end_time":3,"file_type":4})";
constexpr char kFileConditionText[] = "chid: 1 start_time: 2 end_time: 3 file_type: 4";

struct Kind {
  std::string search_name;
  decltype(&Pellix_SearchFile) search;
  std::string next_name;
  decltype(&Pellix_SearchNextFile) next;
  decltype(&Pellix_SearchFileClose) close;
  int msg_id;
  const google::protobuf::Message& (*condition)();
  // Adds an entry to the reply and returns its JSON.
  std::string (*add)(NvrMsg::AckMsg& reply, int id);
  int result_when_empty;
  int result_for_bad_argument;
  int result_for_null_out;
  std::string line_without_list;
};

void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.search_name; }

template <class Type>
const google::protobuf::Message& Filled() {
  static const Type message = [] {
    Type filled;
    FillMessage(filled);
    return filled;
  }();
  return message;
}

std::string AddFile(NvrMsg::AckMsg& reply, int id, uint32_t start_time) {
  NvrMsg::FileInfo& file = *reply.mutable_record_file_list()->add_file_list();
  FillMessage(file);
  file.set_file_id(id);
  file.set_start_time(start_time);
  return JsonOf(file);
}

template <class Entry>
std::string FillLog(Entry* entry, int id) {
  FillMessage(*entry);
  entry->set_id(id);
  return JsonOf(*entry);
}

std::vector<Kind> Kinds() {
  return {
      {"Pellix_SearchFile", Pellix_SearchFile, "Pellix_SearchNextFile", Pellix_SearchNextFile,
       Pellix_SearchFileClose, 10016, Filled<NvrMsg::FileSearchCondtion>,
       [](NvrMsg::AckMsg& reply, int id) { return AddFile(reply, id, 0); }, 3, 4, 16,
       " error:REQ_SEARCH_RECORD_FILE_LIST ret: failed, no record_file_list info 0"},
      {"Pellix_QueryNVRLog", Pellix_QueryNVRLog, "Pellix_QueryNextLog", Pellix_QueryNextLog,
       Pellix_QueryLogClose, 10018, Filled<NvrMsg::ReqGetNvrSyslogList>,
       [](NvrMsg::AckMsg& reply, int id) {
         return FillLog(reply.mutable_nvr_log_list()->add_log_list(), id);
       },
       3004, 3002, 16, " error:REQ_GET_NVR_SYSLOG_LIST ret: failed, no log info 0"},
      {"Pellix_QueryAlarmLog", Pellix_QueryAlarmLog, "Pellix_QueryNextAlarmLog",
       Pellix_QueryNextAlarmLog, Pellix_QueryAlarmLogClose, 10480,
       Filled<NvrMsg::AlarmLogSearchCondtion>,
       [](NvrMsg::AckMsg& reply, int id) {
         return FillLog(reply.mutable_alarm_log_list()->add_log_list(), id);
       },
       3004, 3002, 3002, ":REQ_GET_NVR_ALARM_LOG_LIST ret: failed, no log info 0"},
  };
}

TextResult Next(const Kind& kind, int login_id) {
  return GetText([&](char* out, unsigned* size) { return kind.next(login_id, out, size); });
}

// Takes entries until the set reports that it is empty.
std::vector<std::string> Drain(const Kind& kind, int login_id) {
  std::vector<std::string> entries;
  TextResult got = Next(kind, login_id);
  for (; got.result == PELLIX_OK; got = Next(kind, login_id)) entries.push_back(got.text);
  EXPECT_EQ(got.result, kind.result_when_empty);
  return entries;
}

class ResultSetsTest : public ExportTest {
 protected:
  int Search(const Kind& kind, int* count) {
    return kind.search(login_id_, JsonOf(kind.condition()).c_str(), count);
  }

  // Fills a set with entries of these ids, and returns their JSON.
  std::vector<std::string> Store(const Kind& kind, const std::vector<int>& ids) {
    NvrMsg::AckMsg reply = Ack();
    std::vector<std::string> entries;
    for (const int id : ids) entries.push_back(kind.add(reply, id));
    recorder_.Answer(kind.msg_id, reply);
    int count = -1;
    EXPECT_EQ(Search(kind, &count), PELLIX_OK);
    EXPECT_EQ(count, static_cast<int>(ids.size()));
    return entries;
  }
};

class ResultSetTest : public ResultSetsTest, public ::testing::WithParamInterface<Kind> {
 protected:
  const Kind& kind_ = GetParam();
};

INSTANTIATE_TEST_SUITE_P(, ResultSetTest, ::testing::ValuesIn(Kinds()));

TEST_P(ResultSetTest, ASearchReplacesTheSetWithItsEntriesInOrder) {
  Store(kind_, {9});
  EXPECT_EQ(recorder_.Take(kind_.msg_id).body, kind_.condition().SerializeAsString());
  const std::vector<std::string> entries = Store(kind_, {3, 1, 2});
  EXPECT_EQ(Drain(kind_, login_id_), entries);
  EXPECT_THAT(TakeLog(kind_.next_name), IsEmpty());
}

TEST_P(ResultSetTest, AnEntryStaysUntilItHasBeenHandedOut) {
  const std::vector<std::string> entries = Store(kind_, {1, 2});
  std::string buffer(entries[0].size() + 1, '?');
  auto size = static_cast<unsigned>(entries[0].size());
  EXPECT_EQ(kind_.next(login_id_, buffer.data(), &size), PELLIX_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, buffer.size());
  EXPECT_THAT(TakeLog(kind_.next_name), IsEmpty());

  EXPECT_EQ(kind_.next(login_id_, nullptr, &size), kind_.result_for_null_out);
  EXPECT_EQ(kind_.next(login_id_, buffer.data(), nullptr), kind_.result_for_bad_argument);
  EXPECT_EQ(kind_.next(0, buffer.data(), &size), kind_.result_for_bad_argument);
  int count = 0;
  EXPECT_EQ(kind_.search(login_id_, nullptr, &count), PELLIX_ERR_INVALID_ARG);
  EXPECT_EQ(Search(kind_, nullptr), PELLIX_ERR_INVALID_ARG);
  EXPECT_EQ(Drain(kind_, login_id_), entries);
}

TEST_P(ResultSetTest, AFailedSearchACloseAndALogoutEachEmptyTheSet) {
  int count = -1;
  Store(kind_, {1});
  EXPECT_EQ(kind_.search(login_id_, "{", &count), PELLIX_ERR_JSON_CONVERT);
  EXPECT_THAT(Drain(kind_, login_id_), IsEmpty());

  Store(kind_, {1});
  recorder_.Refuse(kind_.msg_id, kRefusal);
  EXPECT_EQ(Search(kind_, &count), kRefusal);
  EXPECT_EQ(count, -1);
  EXPECT_THAT(Drain(kind_, login_id_), IsEmpty());

  Store(kind_, {1});
  EXPECT_EQ(kind_.close(login_id_), PELLIX_OK);
  EXPECT_THAT(Drain(kind_, login_id_), IsEmpty());

  Store(kind_, {1});
  EXPECT_EQ(Pellix_Logout(login_id_), PELLIX_OK);
  EXPECT_THAT(Drain(kind_, login_id_), IsEmpty());
  EXPECT_EQ(kind_.close(login_id_), PELLIX_OK);
  EXPECT_EQ(Search(kind_, &count), PELLIX_ERR_NO_CONNECTION);
}

TEST_P(ResultSetTest, AReplyWithoutAListIsAnEmptyResultAndALogLine) {
  Store(kind_, {});
  EXPECT_THAT(TakeLog(kind_.search_name), ElementsAre(kind_.line_without_list));
}

TEST_F(ResultSetsTest, EachLoginAndEachKindHasASetOfItsOwn) {
  const std::vector<Kind> kinds = Kinds();
  const int other_login = Login("other");
  std::vector<std::vector<std::string>> stored;
  for (const Kind& kind : kinds) stored.push_back(Store(kind, {1}));
  for (size_t i = 0; i < kinds.size(); ++i) {
    EXPECT_THAT(Drain(kinds[i], other_login), IsEmpty());
    EXPECT_EQ(Drain(kinds[i], login_id_), stored[i]);
    EXPECT_EQ(kinds[i].close(login_id_), PELLIX_OK);
  }
}

TEST_F(ResultSetsTest, FilesComeByStartTimeAndThenInTheRecordersOrder) {
  // Enough equal times to upset a sort that is not stable, and one that is negative as an int.
  constexpr int kFiles = 60;
  constexpr uint32_t kTimes[] = {0x80000000, 100, 200};
  NvrMsg::AckMsg reply = Ack();
  std::vector<std::string> by_time[3];
  for (int i = 0; i < kFiles; ++i)
    by_time[i % 3].push_back(AddFile(reply, kFiles - i, kTimes[i % 3]));
  recorder_.Answer(10016, reply);

  int count = 0;
  ASSERT_EQ(Pellix_SearchFile(login_id_, kFileCondition, &count), PELLIX_OK);
  std::vector<std::string> expected;
  for (const int time : {1, 2, 0})
    expected.insert(expected.end(), by_time[time].begin(), by_time[time].end());
  EXPECT_EQ(Drain(Kinds().front(), login_id_), expected);
}

TEST_F(ResultSetsTest, CountAndExistenceAreSingleNumbers) {
  for (const auto& [query, msg_id] :
       {std::pair(&Pellix_QueryFileCount, 10510), std::pair(&Pellix_SearchFileExisted, 10512)}) {
    int value = 0;
    recorder_.Answer(msg_id, AckWith("result_data: 12"));
    EXPECT_EQ(query(login_id_, nullptr, &value), PELLIX_ERR_INVALID_ARG);
    EXPECT_EQ(query(login_id_, "{}", &value), PELLIX_ERR_JSON_CONVERT);
    EXPECT_EQ(query(login_id_, kFileCondition, &value), PELLIX_OK);
    EXPECT_EQ(value, 12);
    EXPECT_EQ(TakeBody<NvrMsg::FileSearchCondtion>(msg_id), kFileConditionText);
  }
}

}  // namespace
}  // namespace pellix::test
