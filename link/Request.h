#pragma once
// One request on a link, to be co_awaited in a job's body: the request is written in one write,
// then the reply is waited for, within a bound on the job's clock, holding the link's arrival
// handler meanwhile (see link/JobWaits.h). What counts as the reply is the request's ReplyMatch:
//
//   Answer a = co_await Request(on, AdcRequest(node), ReplyMatch::Command(0x4D, node), 2700);
//   Answer a = co_await Request(on, AddressListRequest(), ReplyMatch::AnyFrame(), 2700);
//   Answer a = co_await Request(on, IdentifyRequest(), ReplyMatch::RawBytes(20, 75), 1000);
//
// Frames are read with the synchronous form of the frame receiver: a frame that does not match is
// passed over and the wait goes on, the bound covering the whole wait. Raw matches take the
// bytes as they come, from the first one read after the request, unframed (the adapter's
// identity reply, as the configuration reads it). The request ends with the reply, when the bound
// passes, or at once when the job is stopped (cancelled, or the port's loss, which the link's
// owner turns into a stop).
//
// While the adapter link's receiver runs, its own form of a request, AdapterLink::request(), takes
// the same ReplyMatch and gives back the same Answer (link/AdapterLink.h).

#include <QCoroTask>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "link/Clock.h"
#include "link/EventLink.h"
#include "link/Frame.h"
#include "link/FrameRecorder.h"
#include "link/Job.h"
#include "protocol/Commands.h"

namespace pellicor {

// What counts as the reply to a request.
class ReplyMatch {
  public:
    // Whichever frame comes next, whatever its command: the protocol's rule for the waits of a
    // discovery.
    static ReplyMatch AnyFrame();
    // A frame of this command.
    static ReplyMatch Command(std::uint8_t command);
    // A frame of this command whose payload begins with this short address (the replies that
    // carry the node's address in payload bytes 0-1).
    static ReplyMatch Command(std::uint8_t command, ShortAddress from);
    // The same match, taking only frames whose payload has at least this many bytes (an ADC
    // reply counts when it carries its value: the address and both value bytes).
    ReplyMatch withPayloadAtLeast(std::size_t bytes) const;
    // Raw bytes after a pause of settleMs (bytes that arrive meanwhile wait on the link): the
    // wait ends once count bytes are in or the bound has passed (a byte arriving exactly at the
    // bound stays on the link). Whatever was read is the reply.
    static ReplyMatch RawBytes(std::size_t count, std::uint32_t settleMs = 0);
    // Raw bytes for the whole bound: the first keep of them are kept, the rest are read and
    // counted; at the bound what has arrived by then is read too. Whatever was read is the reply.
    static ReplyMatch RawFor(std::size_t keep);

    enum class Form { Frame, RawCount, RawFor };
    Form form() const { return form_; }
    std::size_t count() const { return count_; }
    std::uint32_t settleMs() const { return settleMs_; }
    // For frame matches: whether this frame is the reply.
    bool matches(const Frame& frame) const;

  private:
    Form form_ = Form::Frame;
    std::optional<std::uint8_t> command_;
    std::optional<ShortAddress> from_;
    std::size_t minPayload_ = 0;
    std::size_t count_ = 0;
    std::uint32_t settleMs_ = 0;
};

// Where a request goes: the link, the job's clock and stop switch, and (for the session's port)
// the recorder that sees both directions and the last frame that a received frame updates.
struct RequestLink {
    EventLink& link;
    Clock& clock;
    JobStop& stop;
    FrameRecorder* recorder = nullptr;
    LastFrame* lastFrame = nullptr;
};

// How a request ended.
struct Answer {
    enum class End {
        Replied,     // the matching frame came; raw: at least one byte came
        NoReply,     // the bound passed (raw: without a byte)
        NotWritten,  // the write failed
        Stopped,     // the job was stopped, or the receiver the request waited on (stopReason)
    };

    End end = End::NoReply;
    // Stopped: why (Cancelled: by the user, or the port was closed or its receiver stopped;
    // PortLost: the port went away).
    JobEnd stopReason = JobEnd::Completed;
    std::optional<Frame> frame;  // frame matches: the reply
    std::int64_t arrivedMs = 0;  // frame matches: when the reply arrived (wall-clock ms)
    Bytes raw;                   // raw matches: the bytes kept, in order (also without a reply)
    std::size_t received = 0;    // raw matches: every byte read, also those not kept

    explicit operator bool() const { return end == End::Replied; }
};

// Writes the request in one write (recorded as a request where there is a recorder) and waits for
// its reply. A frame match gives up at once when the write fails (nothing was asked); a raw match
// still reads for its bound, so a failed write shows as no answer.
QCoro::Task<Answer> Request(RequestLink on, std::vector<std::uint8_t> request, ReplyMatch match,
                            std::uint32_t boundMs);

}  // namespace pellicor
