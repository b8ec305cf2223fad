// What every export that hands out JSON shares, below the exports: no message of today's replies
// can fail to convert, so it is shown on one that can.
#include "api/export_call.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "NvrMsgCivra.pb.h"

namespace pellix::test {
namespace {

TEST(CopyJsonOutTest, AMessageThatCanNotBeWrittenGivesTwoAndTouchesNothing) {
  NvrMsg::GisInfo position;
  position.set_lon(1);
  position.set_lat(std::numeric_limits<double>::quiet_NaN());
  char out[64] = "untouched";
  unsigned size = sizeof out;
  EXPECT_EQ(CopyJsonOut(&position, out, &size), PELLIX_ERR_JSON_CONVERT);
  EXPECT_STREQ(out, "untouched");
  EXPECT_EQ(size, sizeof out);

  position.set_lat(2);
  EXPECT_EQ(CopyJsonOut(&position, out, &size), PELLIX_OK);
  EXPECT_STREQ(out, R"({"lon":1.0,"lat":2.0})");
  EXPECT_EQ(size, std::strlen(out));
}

}  // namespace
}  // namespace pellix::test
