/*
 * Turns the text description of a simulated network into a SimNetwork. ParseNetwork cuts the text
 * into lines and feeds them in order to one Parser, which chooses a handler by the first word and
 * gathers the result in net_. The value helpers return nothing on bad input; the handler then
 * reports "name:line: reason", and parsing stops at that first error. finish() must come last,
 * because it may work out the top-level list from all the nodes. Files and the built-in sample
 * take the same path.
 */
#include "sim/NetworkFile.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "protocol/Tables.h"

namespace pellicor {

namespace {

// Splits at any run of whitespace, so a field and its value cannot contain blanks; a blank line
// gives no words.
std::vector<std::string> SplitWords(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    std::istringstream in{std::string(line)};
    while (in >> word) {
        words.push_back(word);
    }
    return words;
}

// Exactly digits hex digits, most significant first.
std::optional<std::uint64_t> ParseHex(std::string_view text, std::size_t digits) {
    // The exact length keeps the value within 64 bits, as the callers ask for 4, 8 or 16 digits.
    // Shortened forms such as "1a" for 001a are refused.
    if (text.size() != digits) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        const std::uint8_t v = HexDigitValue(c);
        // HexDigitValue's results above 15 are taken to mean that the character is no hex digit.
        if (v > 15) {
            return std::nullopt;
        }
        // "1a2b" grows as 0x1, 0x1a, 0x1a2, 0x1a2b.
        value = value << 4 | v;
    }
    return value;
}

std::optional<std::uint32_t> ParseDecimal(std::string_view text, std::uint32_t max) {
    // At most nine digits, so the value stays below 2^32 and std::stoul cannot throw. The digit
    // test also keeps out the signs and leading blanks that std::stoul would accept. Leading zeros
    // are fine: "007" is 7.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const auto value = static_cast<std::uint32_t>(std::stoul(std::string(text)));
    if (value > max) {
        return std::nullopt;
    }
    return value;
}

std::optional<ShortAddress> ParseShort(std::string_view text) {
    const auto value = ParseHex(text, 4);
    if (!value) {
        return std::nullopt;
    }
    // The high byte comes first: "1a2b" becomes {0x1a, 0x2b}.
    return ShortAddress{static_cast<std::uint8_t>(*value >> 8),
                        static_cast<std::uint8_t>(*value & 0xFF)};
}

std::optional<IeeeAddress> ParseIeee(std::string_view text) {
    const auto value = ParseHex(text, 16);
    if (!value) {
        return std::nullopt;
    }
    IeeeAddress ieee{};
    for (std::size_t i = 0; i < 8; ++i) {
        // The text has the most significant byte first and the array has it last:
        // "00124b0001000001" gives ieee[0] = 0x01, ieee[5] = 0x4b and ieee[7] = 0x00.
        ieee[i] = static_cast<std::uint8_t>(*value >> (8 * i));  // least significant first
    }
    return ieee;
}

// Seconds with up to three decimals ("60", "2.5") as milliseconds, 1 ms to 24 hours.
std::optional<std::uint32_t> ParseSecondsMs(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // Digits are needed on both sides of a point, so ".5" and "5." are refused.
    if (whole.empty() || fraction.size() > 3 ||
        (point != std::string_view::npos && fraction.empty())) {
        return std::nullopt;
    }
    const auto seconds = ParseDecimal(whole, 86400);
    std::uint32_t ms = 0;
    if (!fraction.empty()) {
        const auto digits = ParseDecimal(fraction, 999);
        if (!digits) {
            return std::nullopt;
        }
        ms = *digits;
        // Scales by the length of the text, not the size of the number, so leading zeros count:
        // "5" becomes 500, while "05" is 5 with two digits and becomes 50. "2.5" therefore gives
        // 2500 ms and "2.05" gives 2050 ms.
        for (std::size_t n = fraction.size(); n < 3; ++n) {
            ms *= 10;
        }
    }
    // seconds is tested first, as the sums read it. It is at most 86400, so the largest sum,
    // 86,400,999, fits in 32 bits; the last test then refuses "86400.001", and the zero test
    // refuses "0.000".
    if (!seconds || *seconds * 1000 + ms == 0 || *seconds * 1000 + ms > 86'400'000) {
        return std::nullopt;
    }
    return *seconds * 1000 + ms;
}

// "sine,0100,0300,60" (also triangle, sawtooth, square) or "steps,0001,0002,0003".
std::optional<SimWave> ParseWave(const std::string& text) {
    std::vector<std::string> parts;
    std::string item;
    std::istringstream list(text);
    // An empty item between two commas is kept and fails later as a bad number; a comma at the
    // very end adds no item. Empty text gives no parts at all.
    while (std::getline(list, item, ',')) {
        parts.push_back(item);
    }
    if (parts.empty()) {
        return std::nullopt;
    }
    SimWave wave;
    const std::string& shape = parts[0];
    if (shape == "steps") {
        wave.shape = SimWave::Shape::Steps;
        // Needs at least one value after the word "steps".
        if (parts.size() < 2) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k < parts.size(); ++k) {
            const auto value = ParseHex(parts[k], 4);
            if (!value) {
                return std::nullopt;
            }
            wave.steps.push_back(static_cast<std::uint16_t>(*value));
        }
        return wave;
    }
    if (shape == "sine") {
        wave.shape = SimWave::Shape::Sine;
    } else if (shape == "triangle") {
        wave.shape = SimWave::Shape::Triangle;
    } else if (shape == "sawtooth") {
        wave.shape = SimWave::Shape::Sawtooth;
    } else if (shape == "square") {
        wave.shape = SimWave::Shape::Square;
    } else {
        return std::nullopt;
    }
    // The shape word plus low, high and period; these shapes have no optional parts.
    if (parts.size() != 4) {
        return std::nullopt;
    }
    const auto low = ParseHex(parts[1], 4);
    const auto high = ParseHex(parts[2], 4);
    const auto period = ParseSecondsMs(parts[3]);
    if (!low || !high || !period) {
        return std::nullopt;
    }
    wave.low = static_cast<std::uint16_t>(*low);
    wave.high = static_cast<std::uint16_t>(*high);
    wave.periodMs = *period;
    return wave;
}

// Holds what must last from one line to the next: the network so far, the current line number for
// messages, and whether the adapter and list lines have been seen. error_ may be null, in which
// case failures are still returned but not described.
class Parser {
  public:
    Parser(const std::string& name, std::string* error) : name_(name), error_(error) {}

    bool parseLine(std::string_view raw, int lineNumber) {
        // Stored first, because fail() puts it into every message.
        line_ = lineNumber;
        // A '#' starts a comment anywhere in the line, even inside a value. Without one, find()
        // returns npos and substr() keeps the whole line.
        const std::string_view line = raw.substr(0, raw.find('#'));
        const auto words = SplitWords(line);
        if (words.empty()) {
            return true;
        }
        const std::string& kind = words[0];
        const std::vector<std::string> fields(words.begin() + 1, words.end());
        if (kind == "adapter") {
            return adapter(fields);
        }
        if (kind == "node") {
            return node(fields);
        }
        if (kind == "list") {
            return list(fields);
        }
        return fail("unknown item '" + kind + "' (expected adapter, node or list)");
    }

    std::optional<SimNetwork> finish() {
        // Without a list line, the top level is every node that no node names as a child, in file
        // order. The sample has children 3c4d and 5e6f, so this would give 1a2b, 2b3c and 796f,
        // the same as its own list line. A list line with no addresses still counts and leaves the
        // top level empty.
        if (!haveList_) {
            std::set<ShortAddress> children;
            for (const auto& node : net_.nodes) {
                children.insert(node.children.begin(), node.children.end());
            }
            for (const auto& node : net_.nodes) {
                if (!children.count(node.shortAddress)) {
                    net_.topLevel.push_back(node.shortAddress);
                }
            }
        }
        return net_;
    }

  private:
    // Always returns false, so that a handler can report and stop in one return statement.
    bool fail(const std::string& reason) {
        if (error_ != nullptr) {
            *error_ = name_ + ":" + std::to_string(line_) + ": " + reason;
        }
        return false;
    }

    // Splits key=value; a field without '=' is a flag with an empty value.
    static std::pair<std::string, std::string> KeyValue(const std::string& field) {
        // Splits at the first '=', so a value may contain more of them: "a=b=c" gives "a" and
        // "b=c". "silent" and "silent=" come out the same.
        const auto eq = field.find('=');
        if (eq == std::string::npos) {
            return {field, {}};
        }
        return {field.substr(0, eq), field.substr(eq + 1)};
    }

    bool bad(const std::string& key, const std::string& value, const char* expected) {
        return fail("bad " + key + " '" + value + "' (" + expected + ")");
    }

    bool adapter(const std::vector<std::string>& fields) {
        if (haveAdapter_) {
            return fail("a second adapter line");
        }
        haveAdapter_ = true;
        // Fields may come in any order, and one that is left out keeps the default of SimNetwork.
        // When a field is repeated, the last one wins.
        for (const auto& field : fields) {
            const auto [key, value] = KeyValue(field);
            if (key == "ieee") {
                auto ieee = ParseIeee(value);
                if (!ieee) {
                    return bad(key, value, "16 hex digits");
                }
                net_.identity.ieee = *ieee;
            } else if (key == "pan") {
                auto pan = ParseHex(value, 4);
                if (!pan) {
                    return bad(key, value, "4 hex digits");
                }
                net_.identity.panId = static_cast<std::uint16_t>(*pan);
            } else if (key == "channel") {
                auto channel = ParseDecimal(value, 26);
                if (!channel || *channel < 11) {
                    return bad(key, value, "11 to 26");
                }
                // A single channel is stored as a mask with one bit: channel 11 gives 1 << 11 =
                // 0x800. The mask field writes the same member, so whichever of the two comes
                // later on the line decides.
                net_.identity.channelMask = 1u << *channel;
            } else if (key == "mask") {
                auto mask = ParseHex(value, 8);
                if (!mask) {
                    return bad(key, value, "8 hex digits");
                }
                net_.identity.channelMask = static_cast<std::uint32_t>(*mask);
            } else if (key == "type") {
                auto type = ParseDecimal(value, 255);
                if (!type) {
                    return bad(key, value, "0 to 255");
                }
                net_.identity.deviceType = static_cast<std::uint8_t>(*type);
            } else if (key == "baud") {
                auto index = BaudIndexForText(value);
                if (!index) {
                    return bad(key, value, "4800, 9600, 19200, 38400, 57600 or 115200");
                }
                net_.serial.baudIndex = *index;
            } else if (key == "mode") {
                auto it = std::find_if(
                    kDataModeTable.begin(), kDataModeTable.end(),
                    [&wanted = value](const DataModeRow& row) { return row.text == wanted; });
                if (it == kDataModeTable.end()) {
                    return bad(key, value, "8,N,1 8,N,2 8,E,1 8,E,2 8,O,1 or 8,O,2");
                }
                // What is stored is the row's position in kDataModeTable, so the order of that
                // table matters here.
                net_.serial.dataModeIndex = static_cast<int>(it - kDataModeTable.begin());
            } else if (key == "delay") {
                // The limit is 600000 ms, which is ten minutes.
                auto delay = ParseDecimal(value, 600000);
                if (!delay) {
                    return bad(key, value, "milliseconds");
                }
                net_.replyDelayMs = *delay;
            } else if (key == "count") {
                auto count = ParseDecimal(value, 255);
                if (!count) {
                    return bad(key, value, "0 to 255");
                }
                net_.addressListCount = static_cast<std::uint8_t>(*count);
            } else {
                return fail("unknown adapter field '" + key + "'");
            }
        }
        return true;
    }

    bool node(const std::vector<std::string>& fields) {
        // Filled in locally and added to net_ after all fields have passed, so a bad line leaves
        // no partial node behind.
        SimNode node;
        bool haveShort = false;
        for (const auto& field : fields) {
            const auto [key, value] = KeyValue(field);
            if (key == "short") {
                auto address = ParseShort(value);
                if (!address) {
                    return bad(key, value, "4 hex digits");
                }
                node.shortAddress = *address;
                haveShort = true;
            } else if (key == "ieee") {
                auto ieee = ParseIeee(value);
                if (!ieee) {
                    return bad(key, value, "16 hex digits");
                }
                node.ieee = *ieee;
            } else if (key == "type") {
                auto type = ParseDecimal(value, 255);
                if (!type) {
                    return bad(key, value, "0 to 255");
                }
                node.deviceType = static_cast<std::uint8_t>(*type);
            } else if (key == "adc") {
                auto adc = ParseHex(value, 4);
                if (!adc) {
                    return bad(key, value, "4 hex digits");
                }
                // High byte first, as in the text: "0123" becomes {0x01, 0x23}.
                node.adc = {static_cast<std::uint8_t>(*adc >> 8),
                            static_cast<std::uint8_t>(*adc & 0xFF)};
            } else if (key == "wave") {
                auto wave = ParseWave(value);
                if (!wave) {
                    return bad(key, value,
                               "sine|triangle|sawtooth|square,LOW,HIGH,SECONDS or "
                               "steps,VALUE,VALUE...");
                }
                node.wave = std::move(wave);
            } else if (key == "children") {
                std::string item;
                std::istringstream list(value);
                // Children are appended, so a second children field adds to the first, and
                // "children=" adds none. The addresses are not checked against the node lines; a
                // child may be described further down the file.
                while (std::getline(list, item, ',')) {
                    auto child = ParseShort(item);
                    if (!child) {
                        return bad("child", item, "4 hex digits");
                    }
                    node.children.push_back(*child);
                }
            } else if (key == "delay") {
                auto delay = ParseDecimal(value, 600000);
                if (!delay) {
                    return bad(key, value, "milliseconds");
                }
                node.replyDelayMs = *delay;
            } else if (key == "silent" && value.empty()) {
                node.answers = false;
            } else if (key == "no-info" && value.empty()) {
                node.answersNodeInfo = false;
            } else {
                return fail("unknown node field '" + field + "'");
            }
        }
        // A flag is needed because the address alone would not show whether it was given or is
        // just the default.
        if (!haveShort) {
            return fail("node without short=");
        }
        // Short addresses must be unique among the nodes; ieee addresses are not compared.
        for (const auto& other : net_.nodes) {
            if (other.shortAddress == node.shortAddress) {
                return fail("node " + ShortAddressText(node.shortAddress) + " appears twice");
            }
        }
        net_.nodes.push_back(node);
        return true;
    }

    bool list(const std::vector<std::string>& fields) {
        if (haveList_) {
            return fail("a second list line");
        }
        // Set even when no address follows, which tells finish() not to work out a top level of
        // its own.
        haveList_ = true;
        for (const auto& field : fields) {
            auto address = ParseShort(field);
            if (!address) {
                return bad("address", field, "4 hex digits");
            }
            // Order and repeats are kept as written, and an address without a node line is
            // accepted.
            net_.topLevel.push_back(*address);
        }
        return true;
    }

    std::string name_;
    std::string* error_;
    int line_ = 0;
    SimNetwork net_;
    bool haveAdapter_ = false;
    bool haveList_ = false;
};

}  // namespace

std::optional<SimNetwork> ParseNetwork(std::string_view text, const std::string& name,
                                       std::string* error) {
    Parser parser(name, error);
    int number = 0;
    std::size_t start = 0;
    // With <=, the empty piece after a final newline is read as one more blank line, and empty
    // text as a single blank line, which gives a default network. For "a\nb" (size 3) start goes
    // 0, 2, 4 and the loop ends.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        // Drops the carriage return of a CRLF line end, so files with either kind of line end read
        // the same.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // Lines are numbered from 1, and blank and comment lines count too, so the number in a
        // message matches a text editor.
        if (!parser.parseLine(line, ++number)) {
            return std::nullopt;
        }
        start = end + 1;
    }
    return parser.finish();
}

std::optional<SimNetwork> LoadNetworkFile(const std::string& path, std::string* error) {
    // Opened in binary mode so that the text arrives unchanged; ParseNetwork deals with carriage
    // returns itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error != nullptr) {
            *error = path + ": cannot be read";
        }
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // The path serves as the name in error messages. An empty file is no error: it gives a default
    // network.
    return ParseNetwork(text.str(), path, error);
}

std::string SampleNetworkText() {
    // Written in the file format itself, so it also serves as a worked example. It must stay
    // valid, since SampleNetwork() parses it.
    return "# The sample network: two routers and three end devices.\n"
           "adapter ieee=00124b0001000000 pan=1234 channel=11 type=0 baud=9600 mode=8,N,1\n"
           "node short=1a2b ieee=00124b0001000001 type=1 adc=0123 children=3c4d,5e6f\n"
           "node short=3c4d ieee=00124b0001000003 type=2 adc=0200\n"
           "node short=5e6f ieee=00124b0001000004 type=2 adc=02ff\n"
           "node short=2b3c ieee=00124b0001000002 type=1 adc=0042\n"
           "node short=796f ieee=00124b0001020304 type=2 adc=01ff\n"
           "list 1a2b 2b3c 796f\n";
}

SimNetwork SampleNetwork() {
    std::string error;
    auto network = ParseNetwork(SampleNetworkText(), "sample", &error);
    // If the sample text ever failed to parse, the caller would get a default network and the
    // message in error would be dropped.
    return network ? *network : SimNetwork{};
}

}  // namespace pellicor
