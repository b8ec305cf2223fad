/*
 * Plays a recorder that answers late, twice, not at all or with a hang-up, and streams frames
 * whose labels let the client check them. The constructor ties each kind of request to OnRequest,
 * OnStart or OnCapturedAudio. The first two prepare an answer as a closure and leave it to
 * Misbehave to decide what becomes of it. Postponed answers wait in late_answers_, ordered by time
 * and guarded by mutex_, until the latecomer_ thread gives them.
 */
#include "stress/unruly_recorder.h"

#include "stress/dice.h"
#include "stress/frames.h"
#include "stress/referee.h"
#include "stress/sound_card.h"

namespace pellix::stress {
namespace {

using test::RecorderLink;
using test::Request;

// Late answers and stalls fall on both sides of the caller's time-out.
constexpr std::chrono::milliseconds kLongestDelay = kTimeOut * 3 / 2;
// Below leaves out its bound, so a stream has 0 to 59 frames.
constexpr uint32_t kMostFrames = 60;
constexpr size_t kDatagramPayload = 1300;

const Count kHangUps("recorder_hang_ups");
const Count kStalls("recorder_stalls");
const Count kSilences("recorder_silences");
const Count kLateAnswers("recorder_late_answers");
const Count kDoubleAnswers("recorder_double_answers");
const Count kSplitLinks("recorder_links_with_split_writes");
const Count kTcpStreams("recorder_tcp_streams");
const Count kUdpStreams("recorder_udp_streams");
const Count kBlocksHeard("recorder_audio_blocks_heard");

// Silence would cost these their fixed waits of 5 s or 40 s, in which the whole login stands still.
bool HasLongWait(int msg_id) {
  return msg_id == REQ_CLIENT_LOGIN || msg_id == REQ_TCP_DATA_LINK ||
         msg_id == REQ_START_PLAYBACK_BY_TIME || msg_id == REQ_STOP_PREVIEW_STREAM;
}

void HangUp(RecorderLink& link) {
  ++kHangUps;
  // Closing a UDP socket tells the other side nothing, so the end has to be sent as a message
  // first.
  if (link.is_udp()) link.Send(ACK_STOP_DATA_LINK, 0);
  link.HangUp();
}

void MaybeSplitWrites(RecorderLink& link, size_t smallest_piece) {
  if (link.is_udp() || !OneIn(4)) return;
  ++kSplitLinks;
  // Pieces of 1 to 16 bytes for a login, which passes 1, and of 500 to 515 for a stream, which
  // passes 500.
  link.SplitWrites(smallest_piece + Below(16));
}

void SendAlarm(RecorderLink& link) {
  NvrMsg::NvrAlarmInfo alarm;
  alarm.set_cmd(1);
  alarm.set_type(1);
  alarm.set_chid(0);
  link.Send(NOTIFY_ALARM_EVENT, 0, alarm);
}

test::Packet Frame(const RecorderLink& link, int token, int data_id, uint32_t seq) {
  // Not by chance: a datagram that is sent twice must be the same both times.
  const uint32_t mix = std::minstd_rand(token + seq)();
  // The content is usually below 3 * 1300 = 3900 bytes. The chance of a far larger one is taken on
  // TCP alone, where no frame is sent twice. The remainder stays below kLargestFrame, so the
  // content always fits into the noise behind it.
  const uint32_t largest = !link.is_udp() && OneIn(50) ? kLargestFrame : 3 * kDatagramPayload;
  std::string body =
      MakePayload({token, seq, mix % largest, !link.is_udp(), static_cast<uint32_t>(link.id())});
  // The other data ids carry the bare payload, without the media header.
  if (data_id == DATA_PREVIEW_STREAM || data_id == DATA_PLAYBACK_STREAM) {
    body = test::Encode(test::MediaFrame{std::move(body)});
  }
  return {data_id, static_cast<uint32_t>(link.id()), seq, std::move(body)};
}

// A UDP frame over 1300 bytes goes out in segments, of which about one in a hundred is left out.
// The client must then never see that frame, since CheckPayload would fail on a partial one. The
// result is that of the last segment sent, or true if none was.
bool SendFrame(RecorderLink& link, const test::Packet& frame) {
  if (!link.is_udp() || frame.body.size() <= kDatagramPayload) return link.Send(frame);
  bool open = true;
  for (const test::Packet& segment : test::Segment(frame, kDatagramPayload)) {
    if (!OneIn(100)) open = link.Send(segment);
  }
  return open;
}

// Sends frames for a while, and then ends the stream in one way or another, or falls silent.
void SendStream(RecorderLink& link, int token, int data_id) {
  ++(link.is_udp() ? kUdpStreams : kTcpStreams);
  MaybeSplitWrites(link, 500);
  const uint32_t frames = Below(kMostFrames);
  for (uint32_t seq = 1; seq <= frames; ++seq) {
    // A neighbour in place of the datagram that is due makes gaps, swaps and duplicates.
    const uint32_t sent = link.is_udp() && OneIn(10) ? seq + Below(3) : seq;
    // With 5 due and 7 sent instead, 5 is missing, and 7 normally comes again two turns later. A
    // failed send means that the link is closed, and ends the stream.
    if (!SendFrame(link, Frame(link, token, data_id, sent))) return;
    if (OneIn(2)) PauseUpTo(60ms);
  }
  // A playback announces its end in half of the cases, breaks off in mid-packet in a sixth and
  // falls silent in a third. Other streams break off in a third and fall silent in the rest.
  if (data_id == DATA_PLAYBACK_STREAM && OneIn(2)) {
    link.Send(NOTIFY_PLAYBACK_END, 0);
  } else if (OneIn(3)) {
    // Half a packet, which is more than a late answer could fill up.
    const std::string last = test::Encode({data_id, 0, 0, std::string(kDatagramPayload, '?')});
    link.SendBytes(last.substr(0, last.size() / 2));
    HangUp(link);
  }
}

}  // namespace

// The thread uses stopping_, mutex_ and late_answers_ at once, so latecomer_ has to be declared
// after them.
UnrulyRecorder::UnrulyRecorder() : latecomer_([this] { GiveLateAnswers(); }) {
  using namespace NvrMsg;
  recorder_.StopRecording();
  recorder_.OnAnyOther([this](const Request& request) { OnRequest(request); });
  recorder_.On(DATA_NET_TALK_UP, [this](const Request& block) { OnCapturedAudio(block); });
  // Each start handler reads the token from the field in which the client put it.
  recorder_.On(REQ_START_PREVIEW_STREAM, [this](const Request& start) {
    OnStart(start, start.As<ReqStartPreviewStream>().rate_size(), DATA_PREVIEW_STREAM);
  });
  recorder_.On(REQ_START_PREVIEW_STREAM_NO_QORX_HEAD, [this](const Request& start) {
    OnStart(start, start.As<ReqStartPreviewStream>().rate_size(), DATA_PREVIEW_STREAM_NO_QORX_HEAD);
  });
  recorder_.On(REQ_START_PLAYBACK_BY_FILE, [this](const Request& start) {
    OnStart(start, start.As<ReqStartPlaybackStreamFile>().file_id(), DATA_PLAYBACK_STREAM);
  });
  recorder_.On(REQ_START_PLAYBACK_BY_TIME, [this](const Request& start) {
    OnStart(start, start.As<ReqStartPlaybackStreamTime>().end_time(), DATA_PLAYBACK_STREAM);
  });
  recorder_.On(REQ_START_NET_TALK, [this](const Request& start) {
    OnStart(start, start.As<ReqStartNetTalk>().chid(), DATA_NET_TALK_DOWN);
  });
}

UnrulyRecorder::~UnrulyRecorder() {
  stopping_ = true;
  // Joined while recorder_ still exists, which a late answer may use. Answers not yet given are
  // dropped.
  latecomer_.join();
}

// Returns false only after a hang-up, which tells OnStart to send no frames. The odds are tried in
// turn, so each applies to what the earlier ones left over; most requests reach the last branch
// and get one prompt answer.
bool UnrulyRecorder::Misbehave(const Request& request, const Answer& answer) {
  const auto answer_later = [&] {
    // 0 to 599 ms, against a caller's time-out of 400 ms on a machine that keeps up. The map keeps
    // a copy of the answer, since the caller's own is gone by then.
    const std::chrono::milliseconds delay(Below(kLongestDelay.count()));
    const std::lock_guard lock(mutex_);
    late_answers_.emplace(std::chrono::steady_clock::now() + delay, answer);
  };
  if (OneIn(100)) {
    if (OneIn(2)) answer();
    HangUp(*request.link);
    return false;
  }
  if (OneIn(200) && !HasLongWait(request.msg_id)) {
    ++kSilences;
  } else if (OneIn(100)) {
    ++kLateAnswers;
    answer_later();
  } else if (OneIn(200)) {
    ++kStalls;
    // Waits in the handler itself, so the frames of a start are held up along with its answer.
    PauseUpTo(kLongestDelay);
    answer();
  } else if (OneIn(20)) {
    ++kDoubleAnswers;
    answer();
    OneIn(2) ? answer() : answer_later();
  } else {
    answer();
  }
  return true;
}

void UnrulyRecorder::GiveLateAnswers() {
  for (; !stopping_; std::this_thread::sleep_for(1ms)) {
    std::unique_lock lock(mutex_);
    const auto next = late_answers_.begin();
    // `continue` leaves the scope and so unlocks the mutex before the loop sleeps.
    if (next == late_answers_.end() || next->first > std::chrono::steady_clock::now()) continue;
    // Taken out of the map first, so that the answer can be sent without the lock and a slow send
    // does not hold up those who add answers.
    const auto due = late_answers_.extract(next);
    lock.unlock();
    due.mapped()();
  }
}

void UnrulyRecorder::OnRequest(const Request& request) {
  Answer answer = [this, request] { recorder_.AnswerNormally(request); };
  // Replaces the normal answer by one whose result is the request's own token, which Judge accepts
  // from that call alone.
  const auto echo = [&](int token) { answer = [request, token] { request.ReplyResult(token); }; };
  switch (request.msg_id) {
    case REQ_CLIENT_LOGIN:
      MaybeSplitWrites(*request.link, 1);
      break;
    case REQ_TCP_DATA_LINK:
      recorder_.UseUdpDataLinks(OneIn(3));
      break;
    case REQ_SET_NETWORK_NTP:
      if (OneIn(3)) SendAlarm(*request.link);
      echo(request.As<NvrMsg::ReqSetNetworkNtp>().update_cycle());
      break;
    case REQ_SET_PLAYBACK_FILE_POS:
    case REQ_SET_PLAYBACK_TIME_POS:
    case REQ_PLAYBACK_CONTROL:
      if (OneIn(2)) echo(request.As<NvrMsg::ReqControlMsg>().param2());
      break;
  }
  Misbehave(request, answer);
}

void UnrulyRecorder::OnStart(const Request& start, int token, int data_id) {
  if (data_id == DATA_NET_TALK_DOWN) {
    // Noted before the answer goes out, because audio may arrive as soon as the client has it.
    const std::lock_guard lock(mutex_);
    talk_links_.insert(start.link->server_link_id());
  }
  NvrMsg::AckMsg ack = test::StartAck(start);
  ack.set_result_data(token);
  // One start in twenty is refused with its token as the result; Start counts that as a refusal.
  if (OneIn(20)) ack.set_nresult(token);
  // The frames come whatever the answer is, and before it when it is late.
  if (Misbehave(start, [start, ack] { start.Reply(ack); })) SendStream(*start.link, token, data_id);
}

void UnrulyRecorder::OnCapturedAudio(const Request& block) {
  ++kBlocksHeard;
  // The block must arrive whole and unmixed, and on a link that a talk request came in on.
  Require(block.body == kCapturedBlock, "captured audio is corrupt");
  const std::lock_guard lock(mutex_);
  Require(talk_links_.count(block.link->server_link_id()), "audio reached a link that is no talk");
}

}  // namespace pellix::stress
