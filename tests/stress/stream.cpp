/*
 * Starts, seeks and stops streams of a random kind from kKinds and checks what their callbacks
 * deliver. Start hands the library a StreamContext as user data; labelled frames go through
 * Receive, which checks label and order, and then through React, which runs the stream's reaction.
 * The context owns a reference to its Stream, so both live until Release deletes the context, and
 * a callback that comes later trips the alive check. The end callbacks are matched with the starts
 * in g_ends.
 */
#include "stress/stream.h"

#include <pellix/pellix.h>

#include <map>
#include <mutex>
#include <string>

#include "stress/dice.h"
#include "stress/frames.h"
#include "stress/referee.h"
#include "stress/sound_card.h"

namespace pellix::stress {
namespace {

constexpr size_t kMediaHeaderSize = 16;
constexpr int kRecorderAudioFlag = 1;
constexpr std::chrono::seconds kPreviewStopWait{5};
constexpr std::chrono::seconds kStartByTimeWait{40};

const Count kFrames("frames_checked");
const Count kCaptures("capture_callbacks");
const Count kEnds("end_callbacks");
const Count kRefusedStarts("starts_refused");
const Count kSeeks("seeks_and_controls");
const Count kStops("stops");
const Count kFreedContexts("contexts_freed");

// Set once before the library is cleared and never reset; it turns Release into a no-op.
std::atomic<bool> g_clearing{false};

// Starts less end callbacks, by link id. An end callback may come before its start has returned,
// and after its context has been freed.
class EndLedger {
 public:
  // If the end comes first, the balance goes to -1 and the start brings it back to 0, which erases
  // the entry. A second end callback would leave -1 behind, and a missing one leaves +1, so an
  // empty map means that all is matched.
  void Add(int link_id, int amount) {
    const std::lock_guard lock(mutex_);
    if ((balances_[link_id] += amount) == 0) balances_.erase(link_id);
  }
  bool IsBalanced() {
    const std::lock_guard lock(mutex_);
    return balances_.empty();
  }

 private:
  std::mutex mutex_;
  std::map<int, int> balances_;
};
// Never destroyed, so that a library thread which is still running at exit can use it.
EndLedger& g_ends = *new EndLedger;

std::string_view Bytes(const void* data, size_t size) {
  return {static_cast<const char*>(data), size};
}

}  // namespace

// The callbacks' user data. It is really freed, so that the sanitizers see a late callback.
struct StreamContext {
  static void OnData(int link_id, int /*flag*/, const void* data, int size, void* user) {
    Require(static_cast<size_t>(size) >= kMediaHeaderSize, "a frame lacks its header");
    Receive(user, link_id, Bytes(data, size).substr(kMediaHeaderSize));
  }
  // One function serves all links here, so the stream's context has to come out of the frame
  // itself.
  static void OnFrame(const StreamFrameInfo* frame) {
    Receive(frame->userData, frame->linkID, Bytes(frame->payload, frame->payloadLength));
  }
  static void OnNoHead(int link_id, const void* data, int size, int, int, int, int, void* user) {
    Receive(user, link_id, Bytes(data, size));
  }
  // The flag tells the direction. A block from the microphone bears no label, so it is only
  // compared with the constant text, and no sequence is checked.
  static void OnTalk(int link_id, const void* data, int size, unsigned char flag, void* user) {
    if (flag == kRecorderAudioFlag) return Receive(user, link_id, Bytes(data, size));
    ++kCaptures;
    Require(Bytes(data, size) == kCapturedBlock, "a captured block is corrupt");
    static_cast<StreamContext*>(user)->React(link_id);
  }
  // Does not touch the user data, which may be gone by now; the link id is enough for the ledger.
  // The occasional stop from inside the callback is judged, but it releases nothing: that stays
  // with Stop.
  static void OnEnd(int link_id, int /*reserved*/, void* /*user*/) {
    ++kEnds;
    g_ends.Add(link_id, -1);
    if (OneIn(4)) {
      const TimedCall call("a stop in the end callback", 3 * kTimeOut);
      call.Judge(Pellix_PlayBackStop(link_id));
    }
  }

  // The order of the checks matters: the context must be alive before its stream is read, and a
  // stray datagram must be dropped before its foreign token and number are held against this
  // stream.
  static void Receive(void* user, int link_id, std::string_view payload) {
    auto& self = *static_cast<StreamContext*>(user);
    self.RequireAlive();
    const FrameLabel label = CheckPayload(payload);
    if (!label.lossless && label.link_id != static_cast<uint32_t>(link_id)) {
      // The recorder streamed on to a closed UDP link, whose port the system has since given to
      // this one. Only the address is fixed on a UDP link, and a recorder need not name the link in
      // its packets, so nothing tells such a datagram from this link's own.
      return;
    }
    Require(label.token == self.stream->token_, "a frame reached another stream's callback");
    Require(label.seq > self.last_seq, "a frame came twice or out of order");
    // After frame 4, a TCP link must bring 5 unless there was a seek. A UDP link may bring 7, but
    // never 4 or 3 again. Numbering starts at 1 and last_seq at 0, so the first TCP frame cannot
    // go missing unnoticed either.
    Require(label.seq == self.last_seq + 1 || !label.lossless || self.stream->sought_,
            "a frame was lost on TCP");
    self.last_seq = label.seq;
    ++kFrames;
    self.React(link_id);
  }

  // The reaction may release the stream, which deletes this context. The local reference keeps the
  // Stream alive until the end of the function.
  void React(int link_id) const {
    RequireAlive();
    const std::shared_ptr<Stream> kept = stream;
    // A callback may run before the start has returned, so the first one to come stores the id,
    // and the stream can be stopped from then on.
    const int known_id = kept->id_.exchange(link_id);
    Require(known_id == 0 || known_id == link_id, "a callback came with another link's id");
    // Gives a stop the chance to find the callback in progress.
    if (OneIn(20)) PauseUpTo(10ms);
    kept->reaction_(*kept);
    // If this thread released the stream in the reaction, `this` is gone and must not be read. If
    // another thread did, the library let its stop return while this callback was running, and the
    // check reports it.
    if (kept->released_by_.load() != std::this_thread::get_id()) RequireAlive();
  }

  void RequireAlive() const {
    Require(self == this, "a callback ran after its stop or logout had returned");
  }

  // Makes a cycle with Stream::context_, which Release breaks.
  std::shared_ptr<Stream> stream;
  // Neither atomic nor locked: the data callbacks of one stream have to come one at a time.
  uint32_t last_seq = 0;
  const StreamContext* volatile self = this;  // For builds without a sanitizer.
};

// `start` returns the library's result, or the token if the stream was refused. `start_waits` goes
// to the watchdog as the time the call may spend waiting.
struct StreamKind {
  const char* name;
  Count started;
  std::chrono::milliseconds start_waits;
  int (*start)(int login_id, int token, void* user, int* link_id);
  int (*stop)(int link_id);
  // True of the kinds whose start passes OnEnd, downloads among them, so these are the ones
  // entered in the end ledger.
  bool is_playback() const { return stop == Pellix_PlayBackStop || stop == Pellix_DownloadStop; }
};

namespace {

using Context = StreamContext;

// The token travels as rate_size, where the recorder's start handler picks it up. The other kinds
// use file_id, end_time or the channel in the same way.
std::string PreviewJson(int token) {
  return R"({"chid":1,"rate_type":0,"trans_mode":0,"rate_size":)" + std::to_string(token) + "}";
}

std::string FileJson(int token) {
  return R"({"disk_no":0,"partition_no":0,"file_id":)" + std::to_string(token) + "}";
}

int StartPreview(int login_id, int token, void* user, int* link_id) {
  return Pellix_VideoTranspondStart(login_id, Context::OnData, PreviewJson(token).c_str(), 0, 0,
                                    user, link_id);
}

int StartNoHeadPreview(int login_id, int token, void* user, int* link_id) {
  return Pellix_VideoTranspondStartWithoutQorxhead(login_id, Context::OnNoHead,
                                                   PreviewJson(token).c_str(), 0, 0, user, link_id);
}

int StartFilePlayback(int login_id, int token, void* user, int* link_id) {
  return Pellix_PlayBackStartByFile(login_id, FileJson(token).c_str(), Context::OnData,
                                    Context::OnEnd, 0, 0, user, link_id);
}

int StartTimePlayback(int login_id, int token, void* user, int* link_id) {
  const std::string json =
      R"({"chid":1,"stream_type":0,"start_time":0,"end_time":)" + std::to_string(token) + "}";
  uint64_t size = 0;
  const int result = Pellix_PlayBackStartByTime(login_id, json.c_str(), Context::OnData,
                                                Context::OnEnd, 0, 0, user, &size, link_id);
  Require(result != PELLIX_OK || size == static_cast<uint64_t>(token),
          "a playback's size is wrong");
  return result;
}

int StartDownload(int login_id, int token, void* user, int* link_id) {
  return Pellix_DownloadStart(login_id, FileJson(token).c_str(), Context::OnData, Context::OnEnd, 0,
                              user, 0, link_id);
}

// Audio that does not start is one more way of being refused.
int StartTalk(int login_id, int token, void* user, int* link_id) {
  const int result =
      Pellix_TalkStart(login_id, token, kRecorderAudioFlag, Context::OnTalk, user, link_id);
  // Returning the token makes Judge accept the result and Start count it as a refusal.
  return result == PELLIX_ERR_TALK_RECORD_FAILED || result == PELLIX_ERR_TALK_PLAY_FAILED ? token
                                                                                          : result;
}

// Each row also registers a count, so the rounds go on until every kind has started at least once,
// or the overtime runs out.
const StreamKind kKinds[] = {
    {"a preview", Count("previews"), 2 * kTimeOut, StartPreview, Pellix_VideoTranspondStop},
    {"a no-head preview", Count("no_head_previews"), kTimeOut, StartNoHeadPreview,
     Pellix_VideoTranspondStop},
    {"a file playback", Count("file_playbacks"), kTimeOut, StartFilePlayback, Pellix_PlayBackStop},
    {"a time playback", Count("time_playbacks"), kStartByTimeWait, StartTimePlayback,
     Pellix_PlayBackStop},
    {"a download", Count("downloads"), 2 * kTimeOut, StartDownload, Pellix_DownloadStop},
    {"a talk", Count("talks"), 2 * kTimeOut, StartTalk, Pellix_TalkStop},
};

}  // namespace

Stream::Stream(Reaction reaction)
    : kind_(kKinds[Below(std::size(kKinds))]), token_(NewToken()), reaction_(std::move(reaction)) {}

// The context holds a second reference, so the stream outlives the caller's pointer. Without a
// Release it is never freed.
std::shared_ptr<Stream> Stream::Create(Reaction reaction) {
  const std::shared_ptr<Stream> stream(new Stream(std::move(reaction)));
  stream->context_ = new StreamContext{stream};
  return stream;
}

void Stream::Start(int login_id) {
  // A logout may have come first.
  void* const user = context_;
  if (!user) return;
  const TimedCall call(kind_.name, kind_.start_waits);
  int id = 0;
  const int result = call.Judge(kind_.start(login_id, token_, user, &id), token_);
  // The id must be set on success and left at 0 on failure, or a later stop would miss the link or
  // name a wrong one.
  Require((result == PELLIX_OK) == (id != 0), "a start's id does not fit its result");
  if (result != PELLIX_OK) {
    if (result == token_) ++kRefusedStarts;
    // After a failure that took as long as the time-out, a callback may still be running, so the
    // context stays allocated.
    if (!call.OutlastedTimeOut()) Release();
    return;
  }
  ++kind_.started;
  // The end callback may have run already, in which case this settles its -1.
  if (kind_.is_playback()) g_ends.Add(id, 1);
  id_ = id;
}

void Stream::Seek() {
  const int id = id_;
  if (id == 0 || !kind_.is_playback()) return;
  // Set before the request goes out, since frames may jump before its answer is back.
  sought_ = true;
  const int token = NewToken();
  const std::string control = R"({"code":0,"param2":)" + std::to_string(token) + "}";
  const TimedCall call("a seek", 2 * kTimeOut);
  // A third each: one in three is a control, and the remaining two thirds are split in half.
  const int result = OneIn(3)   ? Pellix_PlayBackCtrl(id, control.c_str())
                     : OneIn(2) ? Pellix_SetFilePlayBackPos(id, token, 0)
                                : Pellix_SetTimePlayBackPos(id, token, 0);
  if (call.Judge(result, token) == PELLIX_OK) ++kSeeks;
  Pellix_PlayBackGetPos(id);
}

// Without an id there is nothing to stop yet. A repeated stop is allowed: the library's failure is
// judged like any other, and Release finds nothing left to free.
void Stream::Stop() {
  const int id = id_;
  if (id == 0) return;
  const TimedCall call("a stop", 2 * kPreviewStopWait);
  if (call.Judge(kind_.stop(id)) == PELLIX_OK) ++kStops;
  if (!call.OutlastedTimeOut()) Release();
}

void Stream::Release() {
  if (g_clearing) return;
  // The exchange lets just one of several callers have the context. It is deleted when the
  // function returns, and the Stream may go with it, so no member may be used after that.
  const std::unique_ptr<StreamContext> context(context_.exchange(nullptr));
  if (!context) return;
  ++kFreedContexts;
  // Stored before the delete, so that React can tell that its own reaction freed the context.
  released_by_ = std::this_thread::get_id();
  // A volatile write, which the compiler may not drop although the object is about to be deleted.
  context->self = nullptr;
}

void Stream::UseFrameCallback(bool use) {
  Pellix_SetVideoNoQrxHeadFrameCallBack(use ? StreamContext::OnFrame : nullptr);
}

bool Stream::AreEndsBalanced() { return g_ends.IsBalanced(); }

void Stream::ExpectClear() { g_clearing = true; }

}  // namespace pellix::stress
