#include <cstring>
#include <string>

#include "api/export_forms.h"
#include "framework/base/base64.h"
#include "pellix/maintenance.h"
#include "sdk/runtime/registrations.h"

using namespace NvrMsg;
using namespace pellix;

namespace {

template <class Record>
int SetMonitorRecord(const char* name, int login_id, Record* (ReqSetMonitorInfo::*record)(),
                     const char* json) {
  return Command(name, login_id, Request(REQ_SET_MONITOR_PARAM).Requiring(json),
                 Converted<ReqSetMonitorInfo>(
                     [&](auto& body) { return json2pb(*(body.*record)(), json, Bytes::kBase64); }));
}

// The sizes count every byte of the answer, but the copy ends at its first NUL.
int CopyDebugAnswer(const std::string& answer, char* out, unsigned* io_len) {
  if (answer.size() >= *io_len) return CopyOut(answer, nullptr, io_len);
  std::memcpy(out, answer.c_str(), std::strlen(answer.c_str()) + 1);
  *io_len = static_cast<unsigned>(answer.size());
  return 0;
}

void SetDebugLogReceiver(const char* name, const DebugLogReceiver& receiver) {
  RunWithoutRuntime(name, true, [&] {
    Registrations::Get().debug_log.Set(receiver);
    return 0;
  });
}

}  // namespace

int PELLIX_CALL Pellix_GetNvrSysMaintainParam(int loginID, char* out, unsigned* ioLen, int flag) {
  return Get(__func__, loginID, Select(flag, REQ_GET_SYS_MAINTAIN, REQ_GET_SYS_MAINTAIN_ALT),
             ACK_FIELD(sys_maintain_info), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrSysMaintainParam(int loginID, const char* json) {
  return Set<ReqSetNvrSysMaintainParam>(__func__, loginID, REQ_SET_SYS_MAINTAIN, json);
}

int PELLIX_CALL Pellix_RestoreNvrSysMaintainParam(int loginID) {
  return Restore(__func__, loginID, REQ_SET_SYS_MAINTAIN);
}

int PELLIX_CALL Pellix_GetNvrMonitorParam(int loginID, char* out, unsigned* ioLen, int flag) {
  return Get(__func__, loginID, Select(flag, REQ_GET_MONITOR_PARAM, REQ_GET_MONITOR_PARAM_ALT),
             ACK_FIELD(monitor_info), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrMonitorParam(int loginID, const char* json) {
  return Set<ReqSetMonitorInfo>(__func__, loginID, REQ_SET_MONITOR_PARAM, json);
}

int PELLIX_CALL Pellix_RestoreNvrMonitorParam(int loginID) {
  return Restore(__func__, loginID, REQ_RESTORE_EXCEPTION_DETECT);
}

int PELLIX_CALL Pellix_SetMonitorChecker(int loginID, const char* json) {
  return SetMonitorRecord(__func__, loginID, &ReqSetMonitorInfo::mutable_checker, json);
}

int PELLIX_CALL Pellix_SetMonitorMaintain(int loginID, const char* json) {
  return SetMonitorRecord(__func__, loginID, &ReqSetMonitorInfo::mutable_maintain, json);
}

int PELLIX_CALL Pellix_SetMonitorRepair(int loginID, const char* json) {
  return SetMonitorRecord(__func__, loginID, &ReqSetMonitorInfo::mutable_repair, json);
}

int PELLIX_CALL Pellix_GetNvrIntCounterConfig(int loginID, char* out, unsigned* ioLen, int flag) {
  return Get(__func__, loginID,
             Select(flag, REQ_GET_INT_COUNTER_CONFIG, REQ_GET_INT_COUNTER_CONFIG_ALT),
             ACK_FIELD(counter), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrIntCounterConfig(int loginID, int value, int value2) {
  return Command(__func__, loginID, REQ_SET_INT_COUNTER_CONFIG, CommonParam(value, value2));
}

int PELLIX_CALL Pellix_GetNvrIntCounterValue(int loginID, int index, int* value) {
  return GetValue(__func__, loginID, Request(REQ_GET_INT_COUNTER_VALUE).Requiring(index >= 0),
                  CommonParam(index), value);
}

int PELLIX_CALL Pellix_GetNvrSysDebugInfo(int loginID, char* out, unsigned* ioLen, int flag) {
  return Get(__func__, loginID, Select(flag, REQ_GET_SYS_DEBUG_INFO, REQ_GET_SYS_DEBUG_INFO_ALT),
             ACK_FIELD(system_debug), out, ioLen);
}

int PELLIX_CALL Pellix_SetNvrSysDebugInfo(int loginID, const char* json) {
  return Set<ReqSetNvrSysDebugInfo>(__func__, loginID, REQ_SET_SYS_DEBUG_INFO, json);
}

int PELLIX_CALL Pellix_DebugNvrCommand(int loginID, const char* json, char* out, unsigned* ioLen) {
  return Ask(__func__, loginID, Request(REQ_DEBUG_NVR_COMMAND).Requiring(json && ioLen),
             FromJson<ReqDebugNvrCommandMsg>(json, Bytes::kRaw), [&](const AckMsg& ack) {
               if (!out || !ack.has_result_str()) return 0;
               return CopyDebugAnswer(Base64DecodeString(ack.result_str()), out, ioLen);
             });
}

int PELLIX_CALL Pellix_StartSendDebugLog(int loginID, int value, int value2) {
  const bool arguments_valid = loginID != 0 && value != 0;
  if (arguments_valid) SetDebugLogReceiver(__func__, {value, value2});
  return Restore(__func__, loginID, Request(REQ_START_SEND_DEBUG_LOG).Requiring(arguments_valid));
}

int PELLIX_CALL Pellix_StopSendDebugLog(int loginID) {
  SetDebugLogReceiver(__func__, {});
  return Restore(__func__, loginID, REQ_STOP_SEND_DEBUG_LOG);
}

int PELLIX_CALL Pellix_TestExitNvrapp(int loginID) {
  return Restore(__func__, loginID, REQ_TEST_EXIT_NVR_APP);
}
