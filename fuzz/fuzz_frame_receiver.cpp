// Arbitrary bytes from the line into both forms of the frame receiver, and every frame they
// deliver through the reply decoders. Checks that a frame is always whole and well formed.
//
// Inputs are a few frames long at most: two of the longest frames (4 + 255 bytes and the check
// byte each) and some noise. Longer ones only repeat what the receiver does between frames, so
// they are refused (and kept out of the corpus); run with -max_len=600 so none are made.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "link/FrameReceiver.h"
#include "protocol/Commands.h"
#include "protocol/Identity.h"

using namespace pellicor;

namespace {

constexpr std::size_t kMaxInput = 600;

void Require(bool condition) {
    if (!condition)
        std::abort();
}

void CheckFrame(const Frame& frame) {
    Require(frame.bytes.size() >= 3);
    Require(frame.bytes.size() <= kFrameCapacity);
    Require(frame.bytes[0] == kDirectionFromAdapter);
    Require(frame.bytes.size() == static_cast<std::size_t>(frame.length()) + 3);

    // The decoders read any frame without going beyond it.
    const PayloadReader reader(frame.bytes);
    const auto list = DecodeAddressList(reader);
    Require(list.addresses.size() == list.count);
    const auto info = DecodeNodeInfo(reader);
    Require(info.children.size() == info.childCount);
    const auto data = DecodeNodeData(reader);
    Require(data.data.size() == data.count);
    const auto block = DecodeFileData(reader);
    Require(block.data.size() == (frame.length() > 3 ? frame.length() - 3u : 0u));
    DecodeNodeType(reader);
    DecodeNodeAnnounce(reader);
    DecodeAdc(reader);
    DecodeSetSerial(reader);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput)
        return -1;
    const std::span<const std::uint8_t> bytes(data, size);

    FrameReceiver thread(FrameReceiver::Form::Thread);
    for (const std::uint8_t byte : bytes) {
        const auto event = thread.feed(byte);
        Require(event != FrameReceiver::Event::Completed);
        if (event == FrameReceiver::Event::Delivered)
            CheckFrame(thread.frame());
    }

    // The synchronous form delivers exactly the frame it last reported complete, once its
    // check byte is in.
    FrameReceiver sync(FrameReceiver::Form::Synchronous);
    std::optional<Frame> completed;
    for (const std::uint8_t byte : bytes) {
        switch (sync.feed(byte)) {
            case FrameReceiver::Event::Completed:
                Require(!completed);
                CheckFrame(sync.frame());
                completed = sync.frame();
                Require(sync.state() == FrameReceiver::State::SkipCheck);
                break;
            case FrameReceiver::Event::Delivered:
                Require(completed && *completed == sync.frame());
                completed.reset();
                break;
            case FrameReceiver::Event::None:
                Require(!completed || sync.state() == FrameReceiver::State::SkipCheck);
                break;
        }
    }

    const auto identity = DecodeIdentity(bytes);
    Require(identity.has_value() == (size > 3 && data[3] != 0));
    if (identity)
        Require(identity->ieeeText().size() == 16 && identity->panIdText().size() == 4);
    return 0;
}
