#pragma once
// What went out on a FakeLink, for comparing whole sends: each successful write call with its time
// and bytes, and the bytes of a test file.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "sim/FakeLink.h"

namespace pellicor::test {

using ByteList = std::vector<std::uint8_t>;

// One write call: when it happened (ms since the test's start point) and what it carried.
struct Write {
    std::uint32_t atMs;
    ByteList bytes;
    bool operator==(const Write&) const = default;
};

inline void PrintTo(const Write& w, std::ostream* os) {
    *os << "{" << w.atMs << "ms:";
    for (auto b : w.bytes)
        *os << ' ' << std::hex << int(b) << std::dec;
    *os << "}";
}

// The successful write calls on the link from call number `from` on, times relative to startMs
// (none without a link).
inline std::vector<Write> OkWrites(const FakeLink* link, std::size_t from, std::uint32_t startMs) {
    std::vector<Write> out;
    if (link == nullptr)
        return out;
    for (std::size_t i = from; i < link->writes().size(); ++i) {
        const WriteRecord& r = link->writes()[i];
        if (r.ok)
            out.push_back({r.atMs - startMs, r.bytes});
    }
    return out;
}

// The bytes of a test file: a pattern in which a shifted or lost chunk shows.
inline ByteList Pattern(std::size_t size) {
    ByteList bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return bytes;
}

inline ByteList Slice(const ByteList& bytes, std::size_t from, std::size_t count) {
    return {bytes.begin() + static_cast<std::ptrdiff_t>(from),
            bytes.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

}  // namespace pellicor::test
