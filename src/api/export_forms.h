// The shapes of the exports that send one request and read its reply.
//
// An export describes its request and what it wants of the reply, and a form does the steps: check
// the arguments, make the body, send and wait, hand the answer out. The descriptions are lambdas
// that the form borrows, so they must be written inside the call.
#pragma once

#include <cstdint>
#include <memory>

#include "NvrMsg.pb.h"
#include "api/export_call.h"
#include "framework/base/file_log.h"
#include "protocol/message_ids.h"

namespace pellix {

// Makes the body of a request; null when the caller's JSON does not convert.
using Body = FunctionRef<std::unique_ptr<Message>()>;

// Picks what a Get hands out; null when the reply lacks it.
using ReplyField = FunctionRef<const Message*(const NvrMsg::AckMsg&)>;

// Takes a successful reply and gives the export's result.
using ReplyReader = FunctionRef<int(const NvrMsg::AckMsg&)>;

// Writes an export's own log line about a request, whatever its result.
using Report = FunctionRef<void(const char* name, int result)>;

#define ACK_FIELD(field) \
  [](const NvrMsg::AckMsg& ack) { return ack.has_##field() ? &ack.field() : nullptr; }

// The arguments after the format may use `result`.
#define REPORT(level, ...) [&](const char* name, int result) { LOG_AS(name, level, __VA_ARGS__); }

// The request time-out times `factor`, in milliseconds.
uint32_t TimeOuts(uint32_t factor);

// A message id, and how its export departs from the form.
class Request {
 public:
  Request(MessageId id) : id_(id) {}

  Request& Waiting(uint32_t timeouts) {
    timeouts_ = timeouts;
    return *this;
  }

  Request& Reporting(Report report) {
    report_ = report;
    return *this;
  }

  // A further check of the arguments.
  Request& Requiring(bool condition) {
    arguments_valid_ = arguments_valid_ && condition;
    return *this;
  }

  bool arguments_valid() const { return arguments_valid_; }

  // `body` may be null.
  int Send(const char* name, int login_id, const Message* body, NvrMsg::AckMsg* ack) const;

 private:
  MessageId id_;
  uint32_t timeouts_ = 1;
  Report report_;
  bool arguments_valid_ = true;
};

// Only the low byte of the flag counts.
constexpr MessageId Select(int flag, MessageId id, MessageId alternative) {
  return static_cast<uint8_t>(flag) != 0 ? id : alternative;
}

// Bodies.

// A message that `fill` completes; `fill` returns false when the caller's JSON does not convert.
template <class Type, class Fill>
auto Converted(Fill fill) {
  return [fill]() -> std::unique_ptr<Message> {
    auto body = std::make_unique<Type>();
    if (!fill(*body)) return nullptr;
    return body;
  };
}

// The same for a `fill` that can't fail.
template <class Type, class Fill>
auto Built(Fill fill) {
  return Converted<Type>([fill](Type& body) {
    fill(body);
    return true;
  });
}

template <class Type>
auto FromJson(const char* json, Bytes bytes = Bytes::kBase64) {
  return Converted<Type>([=](Type& body) { return json2pb(body, json, bytes); });
}

inline auto CommonParam(int data) {
  return Built<NvrMsg::ReqCommonParam>([=](auto& body) { body.set_data(data); });
}

inline auto CommonParam(int data, int data2) {
  return Built<NvrMsg::ReqCommonParam>([=](auto& body) {
    body.set_data(data);
    body.set_data2(data2);
  });
}

inline auto ChannelParam(int channel) {
  return Built<NvrMsg::ReqChannelParam>([=](auto& body) { body.set_chid(channel); });
}

inline auto AlarmParam(int channel) {
  return Built<NvrMsg::ReqAlarmParam>([=](auto& body) { body.set_alarm_id(channel); });
}

// Forms. Each rejects a `login_id` of 0, and a null `json`, `io_len` or `value`.

// The general one, on which the others rest. `body` and `read` may be empty.
int Ask(const char* name, int login_id, const Request& request, Body body, ReplyReader read);

// Sends no body, and reads only the result.
int Restore(const char* name, int login_id, const Request& request);

int Command(const char* name, int login_id, const Request& request, Body body);

template <class Type>
int Set(const char* name, int login_id, Request request, const char* json,
        Bytes bytes = Bytes::kBase64) {
  return Command(name, login_id, request.Requiring(json), FromJson<Type>(json, bytes));
}

int GetWith(const char* name, int login_id, Request request, Body body, ReplyField field, char* out,
            unsigned* io_len, Bytes bytes = Bytes::kBase64);

int Get(const char* name, int login_id, const Request& request, ReplyField field, char* out,
        unsigned* io_len, Bytes bytes = Bytes::kBase64);

template <class Type>
int JsonGet(const char* name, int login_id, Request request, const char* json, ReplyField field,
            char* out, unsigned* io_len, Bytes bytes = Bytes::kBase64) {
  return GetWith(name, login_id, request.Requiring(json), FromJson<Type>(json, bytes), field, out,
                 io_len, bytes);
}

// Hands out the reply's `result_data`. `body` may be empty.
int GetValue(const char* name, int login_id, Request request, Body body, int* value);

// Sends `data` as the body, and `text` as the extension of the packet header.
int UploadBinary(const char* name, int login_id, MessageId id, const char* text, const void* data,
                 int size, uint32_t timeouts);

}  // namespace pellix
