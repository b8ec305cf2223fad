#include <algorithm>
#include <cstdint>
#include <deque>
#include <iterator>
#include <memory>
#include <utility>

#include "api/export_forms.h"
#include "pellix/queries.h"
#include "sdk/session/login_state.h"

using namespace NvrMsg;
using namespace pellix;

namespace {

constexpr uint32_t kFileSearchTimeOuts = 6;
constexpr uint32_t kFileExistsTimeOuts = 2;

// Names one of a login's three result sets.
template <class Entry>
using SetOf = ResultSet<Entry>& (LoginState::*)();

template <class Entry>
std::deque<Entry> MoveOut(google::protobuf::RepeatedPtrField<Entry>* list) {
  return {std::make_move_iterator(list->begin()), std::make_move_iterator(list->end())};
}

std::deque<FileInfo> FilesOf(const char* name, AckMsg& ack) {
  if (!ack.has_record_file_list()) {
    LOG_AS(name, kLogError,
           " error:REQ_SEARCH_RECORD_FILE_LIST ret: failed, no record_file_list info %d", 0);
  }
  auto* const files = ack.mutable_record_file_list()->mutable_file_list();
  std::stable_sort(
      files->pointer_begin(), files->pointer_end(),
      [](const FileInfo* a, const FileInfo* b) { return a->start_time() < b->start_time(); });
  return MoveOut(files);
}

std::deque<NvrSysLog> LogsOf(const char* name, AckMsg& ack) {
  if (!ack.has_nvr_log_list()) {
    LOG_AS(name, kLogError, " error:REQ_GET_NVR_SYSLOG_LIST ret: failed, no log info %d", 0);
  }
  return MoveOut(ack.mutable_nvr_log_list()->mutable_log_list());
}

std::deque<NvrAlarmLog> AlarmLogsOf(const char* name, AckMsg& ack) {
  if (!ack.has_alarm_log_list()) {
    LOG_AS(name, kLogInfo, ":REQ_GET_NVR_ALARM_LOG_LIST ret: failed, no log info %d", 0);
  }
  return MoveOut(ack.mutable_alarm_log_list()->mutable_log_list());
}

template <class Condition, class Entry>
int Search(const char* name, int login_id, const Request& request, const char* json,
           SetOf<Entry> set_of, std::deque<Entry> (*entries_of)(const char* name, AckMsg&),
           int* count) {
  return RunExport(name, login_id != 0 && json && count, [&] {
    const std::shared_ptr<LoginState> state = StateOf(login_id);
    ResultSet<Entry>& set = (*state.*set_of)();
    // First of all, so that a failed search can't be mistaken for the one before.
    set.Clear();

    Condition condition;
    if (!json2pb(condition, json, Bytes::kBase64)) return ERR_JSON_CONVERT;
    AckMsg ack;
    if (const int result = request.Send(name, login_id, &condition, &ack)) return result;

    std::deque<Entry> entries = entries_of(name, ack);
    *count = static_cast<int>(entries.size());
    set.Replace(std::move(entries));
    return 0;
  });
}

template <class Entry>
int Next(const char* name, bool arguments_valid, int login_id, SetOf<Entry> set_of,
         int result_when_empty, char* out, unsigned* io_len) {
  return RunExport(name, arguments_valid, [&] {
    int result = result_when_empty;
    (*StateOf(login_id).*set_of)().OfferFirst([&](const Entry& entry) {
      result = CopyJsonOut(&entry, out, io_len);
      // An entry that does not convert goes too, or it would block those behind it.
      return result != ERR_BUFFER_TOO_SMALL;
    });
    return result == ERR_JSON_CONVERT ? Outcome(result) : Outcome::Unlogged(result);
  });
}

template <class Entry>
int Close(const char* name, int login_id, SetOf<Entry> set_of) {
  return RunExport(name, true, [&] {
    (*StateOf(login_id).*set_of)().Clear();
    return 0;
  });
}

}  // namespace

int PELLIX_CALL Pellix_QueryFileCount(int loginID, const char* json, int* count) {
  return GetValue(__func__, loginID,
                  Request(REQ_QUERY_RECORD_FILE_COUNT).Waiting(kFileSearchTimeOuts).Requiring(json),
                  FromJson<FileSearchCondtion>(json), count);
}

int PELLIX_CALL Pellix_SearchFileExisted(int loginID, const char* json, int* result) {
  return GetValue(
      __func__, loginID,
      Request(REQ_SEARCH_RECORD_FILE_EXISTED).Waiting(kFileExistsTimeOuts).Requiring(json),
      FromJson<FileSearchCondtion>(json), result);
}

int PELLIX_CALL Pellix_SearchFile(int loginID, const char* json, int* count) {
  return Search<FileSearchCondtion>(
      __func__, loginID, Request(REQ_SEARCH_RECORD_FILE_LIST).Waiting(kFileSearchTimeOuts), json,
      &LoginState::files, FilesOf, count);
}

int PELLIX_CALL Pellix_SearchNextFile(int loginID, char* out, unsigned* ioLen) {
  if (loginID == 0 || !ioLen) return ERR_NEXT_FILE_ARG;
  return Next(__func__, true, loginID, &LoginState::files, ERR_NO_MORE_FILES, out, ioLen);
}

int PELLIX_CALL Pellix_SearchFileClose(int loginID) {
  return Close(__func__, loginID, &LoginState::files);
}

int PELLIX_CALL Pellix_QueryNVRLog(int loginID, const char* json, int* count) {
  return Search<ReqGetNvrSyslogList>(__func__, loginID, REQ_GET_NVR_SYSLOG_LIST, json,
                                     &LoginState::logs, LogsOf, count);
}

int PELLIX_CALL Pellix_QueryNextLog(int loginID, char* out, unsigned* ioLen) {
  return Next(__func__, loginID != 0 && ioLen, loginID, &LoginState::logs, ERR_ACK_NO_DATA, out,
              ioLen);
}

int PELLIX_CALL Pellix_QueryLogClose(int loginID) {
  return Close(__func__, loginID, &LoginState::logs);
}

int PELLIX_CALL Pellix_QueryAlarmLog(int loginID, const char* json, int* count) {
  return Search<AlarmLogSearchCondtion>(__func__, loginID, REQ_GET_NVR_ALARM_LOG_LIST, json,
                                        &LoginState::alarm_logs, AlarmLogsOf, count);
}

int PELLIX_CALL Pellix_QueryNextAlarmLog(int loginID, char* out, unsigned* ioLen) {
  return Next(__func__, loginID != 0 && out && ioLen, loginID, &LoginState::alarm_logs,
              ERR_ACK_NO_DATA, out, ioLen);
}

int PELLIX_CALL Pellix_QueryAlarmLogClose(int loginID) {
  return Close(__func__, loginID, &LoginState::alarm_logs);
}

int PELLIX_CALL Pellix_GetNvrSysloglist(int loginID, const char* json, char* out, unsigned* ioLen) {
  return JsonGet<ReqGetNvrSyslogList>(__func__, loginID,
                                      Request(REQ_GET_NVR_SYSLOG_LIST).Requiring(out), json,
                                      ACK_FIELD(nvr_log_list), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrSyslogInfo(int loginID, const char* json) {
  return Set<ReqSetNvrSyslog>(__func__, loginID, REQ_SET_NVR_SYSLOG, json);
}
