#include "json/json_convert.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "NvrConfig.pb.h"
#include "NvrMsg.pb.h"
#include "NvrMsgCivra.pb.h"
#include "support/fill_message.h"

namespace pellix {
namespace {

using namespace std::string_literals;
using namespace NvrMsg;

constexpr char kRefused[] = "refused";

// The text as it comes back from a message of type T.
template <class T>
std::string Through(const std::string& json, Bytes bytes = Bytes::kBase64) {
  T message;
  return json2pb(message, json.c_str(), bytes) ? pb2json(message, bytes) : kRefused;
}

template <class T>
void ExpectRefused(std::initializer_list<const char*> texts) {
  for (const char* text : texts) EXPECT_EQ(Through<T>(text), kRefused) << text;
}

TEST(JsonTest, EveryMessageTypeSurvivesARoundTrip) {
  for (const auto* file : {LoginInfo::descriptor()->file(), CivraMsg::descriptor()->file(),
                           AckMsg::descriptor()->file()}) {
    for (int i = 0; i < file->message_type_count(); ++i) {
      const Message* prototype =
          google::protobuf::MessageFactory::generated_factory()->GetPrototype(
              file->message_type(i));
      SCOPED_TRACE(prototype->GetTypeName());
      const std::unique_ptr<Message> filled(prototype->New());
      FillMessage(*filled);
      for (const Bytes bytes : {Bytes::kRaw, Bytes::kBase64}) {
        const std::unique_ptr<Message> copy(prototype->New());
        ASSERT_TRUE(json2pb(*copy, pb2json(*filled, bytes).c_str(), bytes));
        EXPECT_TRUE(copy->SerializeAsString() == filled->SerializeAsString());
      }
    }
  }
}

TEST(JsonTest, WritesSetFieldsCompactlyByNumber) {
  EXPECT_EQ(Through<ReqCommonParam>(R"( { "data3": -1, "data2": 0, "data": 3 } )"),
            R"({"data":3,"data2":0,"data3":-1})");
  EXPECT_EQ(Through<ReqExtentHeader>(R"({"ext_header_type":[]})"), "{}");
  EXPECT_EQ(Through<NvrServerUriList>(R"({"ipc_list":[]})"), "{}");
}

TEST(JsonTest, RefusesWhatIsNotOneCompleteObject) {
  ExpectRefused<ReqCommonParam>({"", "{", "[1]", "5", "{}", R"({"data":1} x)", R"({"data":1,})"});
  ExpectRefused<ReqExtentHeader>({R"({"seg_info":{"msg_id":1}})", R"({"seg_info":null})",
                                  R"({"seg_info":[]})", R"({"ext_header_type":1})"});
  ReqExtentHeader message;
  EXPECT_FALSE(json2pb(message, nullptr, Bytes::kRaw));
}

TEST(JsonTest, UnknownKeysPassOnlyAtTheTopLevel) {
  EXPECT_EQ(Through<ReqCommonParam>(R"({"x":{"y":[null]},"data":1})"), R"({"data":1})");
  const std::string segment =
      R"({"seg_info":{"msg_id":1,"total_data_length":2,"cur_data_index":3,"segment_count":4,)"
      R"("cur_segment_index":5)";
  EXPECT_EQ(Through<ReqExtentHeader>(segment + "}}"), segment + "}}");
  EXPECT_EQ(Through<ReqExtentHeader>(segment + R"(,"x":1}})"), kRefused);
  // A key that occurs twice goes on filling the same field.
  EXPECT_EQ(Through<ReqExtentHeader>(segment + R"(,"msg_id":9},"seg_info":{"msg_id":1}})"),
            segment + "}}");
}

TEST(JsonTest, IntegersWrapButMustBeIntegers) {
  EXPECT_EQ(
      Through<ReqCommonParam>(R"({"data":4294967297,"data2":-1,"data3":18446744073709551615})"),
      R"({"data":1,"data2":4294967295,"data3":-1})");
  ExpectRefused<ReqCommonParam>({R"({"data":1.5})", R"({"data":1e2})", R"({"data":"1"})",
                                 R"({"data":true})", R"({"data":null})", R"({"data":[1]})",
                                 R"({"data":18446744073709551616})"});
}

TEST(JsonTest, EnumsGoByNumberOrName) {
  const auto* value = PacketHeaderExtType_descriptor()->value(1);
  const std::string number = std::to_string(value->number());
  EXPECT_EQ(Through<ReqExtentHeader>(R"({"ext_header_type":[)" + number +
                                     R"(],"ext_header_type":[")" + value->name() + R"("]})"),
            R"({"ext_header_type":[)" + number + "," + number + "]}");
  ExpectRefused<ReqExtentHeader>({R"({"ext_header_type":[999]})", R"({"ext_header_type":["x"]})",
                                  R"({"ext_header_type":[true]})"});
}

TEST(JsonTest, RealsAreExactAndFinite) {
  EXPECT_EQ(Through<GisInfo>(R"({"lon":116.39747213547894,"lat":-3,"alt":1E-2})"),
            R"({"lon":116.39747213547894,"lat":-3.0,"alt":0.01})");
  EXPECT_EQ(Through<DeviceNodeInfo>(R"({"longitude":0.5,"latitude":0.1})"),
            R"({"longitude":0.5,"latitude":0.10000000149011612})");
  EXPECT_EQ(Through<GisInfo>(R"({"lon":1e-400,"lat":-0.00000000000001e-2147483639})"),
            R"({"lon":0.0,"lat":-0.0})");
  ExpectRefused<GisInfo>(
      {R"({"lon":"1"})", R"({"lon":1e999})", R"({"lon":-1e+999})", R"({"lon":NaN})"});
  GisInfo message;
  message.set_alt(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(pb2json(message, Bytes::kRaw), "");
}

TEST(JsonTest, OnlyTheLiteralTrueIsTrue) {
  EXPECT_EQ(Through<CarInfoMsg>(R"({"enable":true})"), R"({"enable":true})");
  EXPECT_EQ(Through<CarInfoMsg>(R"({"enable":1})"), R"({"enable":false})");
}

TEST(JsonTest, StringsEndAtANulUnlessTheyTravelAsBase64) {
  LoginInfo message;
  message.set_user_name("a\0b"s);
  message.set_password("");
  message.set_login_key("\"\\\n\x01/\xFF\0b"s);
  const std::string rest = R"(","password":"","login_key":"\"\\\n\u0001/)"
                           "\xFF\"}";
  EXPECT_EQ(pb2json(message, Bytes::kRaw), R"({"user_name":"a)" + rest);
  const std::string base64 = R"({"user_name":"YQBi)" + rest;
  EXPECT_EQ(pb2json(message, Bytes::kBase64), base64);
  EXPECT_EQ(Through<LoginInfo>(base64), base64);

  ASSERT_TRUE(json2pb(message, R"({"user_name":"\u00e9\u0000b"})", Bytes::kRaw));
  EXPECT_EQ(message.user_name(), "\xC3\xA9");
}

TEST(JsonTest, BadBase64IsRefusedRatherThanStoredEmpty) {
  ExpectRefused<LoginInfo>({R"({"user_name":"","password":"admin"})",
                            R"({"user_name":"","password":"12 4"})",
                            R"({"user_name":"","password":1234})"});
}

TEST(JsonTest, DeepNestingIsRefusedEvenUnderAnUnknownKey) {
  constexpr size_t kDepth = 100'000;
  std::string objects;
  for (size_t i = 0; i < kDepth; ++i) objects += R"({"x":)";
  const std::string open(kDepth, '[');
  for (const std::string& text : {open, R"({"x":)" + open + std::string(kDepth, ']') + "}",
                                  objects + "1" + std::string(kDepth, '}')}) {
    EXPECT_EQ(Through<ReqExtentHeader>(text), kRefused);
  }
}

TEST(JsonTest, WritesFlatObjects) {
  EXPECT_EQ(JsonObjectWriter().Finish(), "{}");
  EXPECT_EQ(JsonObjectWriter().Add("a", -1).Add("b", "{\"").Add("c", std::string_view()).Finish(),
            R"({"a":-1,"b":"{\"","c":""})");
}

}  // namespace
}  // namespace pellix
