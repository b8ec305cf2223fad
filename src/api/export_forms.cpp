#include "api/export_forms.h"

#include <cstring>
#include <limits>
#include <string_view>

#include "sdk/runtime/sdk_cpp.h"

namespace pellix {

using NvrMsg::AckMsg;

uint32_t TimeOuts(uint32_t factor) { return g_nReqTimeOut * factor; }

int Request::Send(const char* name, int login_id, const Message* body, AckMsg* ack) const {
  const int result = CSdkCpp::SdkOperateConfig(login_id, id_, body, ack, TimeOuts(timeouts_));
  if (report_) report_(name, result);
  return result;
}

int Ask(const char* name, int login_id, const Request& request, Body body, ReplyReader read) {
  return RunExport(name, login_id != 0 && request.arguments_valid(), [&] {
    const std::unique_ptr<Message> message = body ? body() : nullptr;
    if (body && !message) return ERR_JSON_CONVERT;
    AckMsg ack;
    if (const int result = request.Send(name, login_id, message.get(), &ack)) return result;
    return read ? read(ack) : 0;
  });
}

int Restore(const char* name, int login_id, const Request& request) {
  return Ask(name, login_id, request, {}, {});
}

int Command(const char* name, int login_id, const Request& request, Body body) {
  return Ask(name, login_id, request, body, {});
}

int GetWith(const char* name, int login_id, Request request, Body body, ReplyField field, char* out,
            unsigned* io_len, Bytes bytes) {
  return Ask(name, login_id, request.Requiring(io_len), body,
             [&](const AckMsg& ack) { return CopyJsonOut(field(ack), out, io_len, bytes); });
}

int Get(const char* name, int login_id, const Request& request, ReplyField field, char* out,
        unsigned* io_len, Bytes bytes) {
  return GetWith(name, login_id, request, {}, field, out, io_len, bytes);
}

int GetValue(const char* name, int login_id, Request request, Body body, int* value) {
  return Ask(name, login_id, request.Requiring(value), body, [&](const AckMsg& ack) {
    *value = static_cast<int>(ack.result_data());
    return 0;
  });
}

int UploadBinary(const char* name, int login_id, MessageId id, const char* text, const void* data,
                 int size, uint32_t timeouts) {
  // The header gives the length of its extension in 16 bits.
  const bool text_fits = text && std::strlen(text) <= std::numeric_limits<uint16_t>::max();
  return RunExport(name, login_id != 0 && text_fits && data && size > 0, [&] {
    const std::string_view bytes(static_cast<const char*>(data), static_cast<size_t>(size));
    AckMsg ack;
    return CSdkCpp::SdkSendBinaryDataMsg(login_id, id, bytes, text, &ack, TimeOuts(timeouts));
  });
}

}  // namespace pellix
