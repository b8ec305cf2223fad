// The input of the link targets: a script for the application, the recorder and the clock.
//
// Steps are set apart by a separator and not by lengths, so that a change to one leaves the others
// as they are. A step is an Action and its arguments, a byte each. While a call waits the script
// goes on, up to the next call: reaching that, or the end, makes the waiting one time out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/links/application.h"
#include "fuzz/links/packets.h"

namespace pellix::fuzz {

constexpr std::string_view kStepSeparator = "\xA5\x5A";

enum class Action : uint8_t {
  kSend,            // LinkChoice, the packet's kind, SendFlags, the edits.
  kAnswer,          // SendFlags, the edits. Sends what the latest request asks for.
  kSendBytes,       // LinkChoice, the bytes.
  kHangUp,          // LinkChoice.
  kCall,            // Call.
  kCallInCallback,  // Call.
  kWait,            // The log2 of some milliseconds; how often they pass, less one.
  kCount,
};

// Higher values count the links in the order in which they were opened.
enum LinkChoice : uint8_t { kNewestLink, kAskingLink, kCommandLink };

// Without a flag, a packet goes whole and under the seq of its link's latest request.
enum SendFlags : uint8_t {
  kNextSeq = 1,    // The seq is the next of the link's data.
  kGivenSeq = 2,   // The seq is a number in front of the edits.
  kRawBody = 4,    // In place of edits: the extension as a text, then the body.
  kSegmented = 8,  // In three segments.
  kSplit = 16,     // In two writes, with the worker reading in between.
  kBurst = 32,     // Many times in one write, with rising seqs.
  kLogged = 64,    // With every log level on.
  kLarge = 128,    // The body is padded until it outgrows the receive buffer. Not in a burst.
};

// Logs in, plays the script, logs out, and checks that the library has let go of everything.
void RunScript(std::string_view script);

// For writing scripts.
namespace step {

template <class... Arguments>
std::string Step(Action action, const std::string& tail, Arguments... arguments) {
  return std::string{static_cast<char>(action), static_cast<char>(arguments)...} + tail +
         std::string(kStepSeparator);
}
inline std::string Send(int msg_id, int flags = 0, const std::string& edits = {},
                        LinkChoice link = kNewestLink) {
  return Step(Action::kSend, edits, link, KindOf(msg_id), flags);
}
inline std::string Answer(int flags = 0, const std::string& edits = {}) {
  return Step(Action::kAnswer, edits, flags);
}
inline std::string Make(Call call) { return Step(Action::kCall, {}, call); }
inline std::string Ask(Call call) { return Make(call) + Answer(); }
inline std::string InCallback(Call call) { return Step(Action::kCallInCallback, {}, call); }
inline std::string HangUp() { return Step(Action::kHangUp, {}, kNewestLink); }
// Long enough for a few ticks, for a transfer to be given up, and for a peer to count as dead.
inline std::string Moment() { return Step(Action::kWait, {}, 7, 2); }
inline std::string Pause() { return Step(Action::kWait, {}, 11, 10); }
inline std::string Silence() { return Step(Action::kWait, {}, 16, 1); }

}  // namespace step
}  // namespace pellix::fuzz
