// pellicor-adapter-sim: the simulated host adapter served on a pseudo-terminal in real time.
//
// It prints the device path of the terminal on the first line of its output; a program opens
// that path (or the symlink placed with --link) as its serial port. The adapter answers only
// while the line settings the program has set on the terminal match its own. Commands on the
// standard input (one a line) send frames on its own and report what it received; see
// sim/README.md.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/Commands.h"
#include "protocol/Tables.h"
#include "sim/AdapterModel.h"
#include "sim/NetworkFile.h"

namespace pellicor {
namespace {

// A signal handler may only write an object of this kind. run() tests it at the top of each pass,
// so a signal lets the current pass finish and then ends the loop with status 0.
volatile sig_atomic_t gStop = 0;
// OnSignal writes a byte to the second end and run() polls the first. A signal that lands after
// the gStop test but before poll blocks would otherwise go unnoticed for up to a second. Both ends
// are -1 until Main makes the pipe.
int gWakePipe[2] = {-1, -1};

// Does only what is allowed inside a signal handler: a flag store and a write. The flag is set
// first, so the loop woken by the byte finds it set; the result of the write is dropped because
// the handler could do nothing about a failure.
void OnSignal(int) {
    gStop = 1;
    const char byte = 1;
    [[maybe_unused]] auto n = ::write(gWakePipe[1], &byte, 1);
}

// The ranges, defaults and command forms are written out by hand here, so a change in ParseOptions
// or Server::command has to be repeated in this text.
const char kUsage[] =
    "Usage: pellicor-adapter-sim [options]\n"
    "Serves a simulated ZigBee host adapter and its network on a pseudo-terminal. The terminal's\n"
    "device path is printed on the first line of the output; a program opens it (or the --link\n"
    "symlink) as its serial port.\n"
    "\n"
    "Options:\n"
    "  --network FILE   the network to simulate (default: the built-in sample)\n"
    "  --link PATH      place a symlink to the terminal at PATH, removed on exit (an existing\n"
    "                   symlink there is replaced; any other file is left alone and the program\n"
    "                   ends)\n"
    "  --delay MS       milliseconds before each reply (default: the network's, 5)\n"
    "  --baud RATE      the adapter's baud rate: 4800, 9600, 19200, 38400, 57600 or 115200\n"
    "                   (default: the network's, 9600)\n"
    "  --mode MODE      the adapter's data mode: 8,N,1 8,N,2 8,E,1 8,E,2 8,O,1 or 8,O,2\n"
    "                   (default: the network's, 8,N,1)\n"
    "  --exit-on-eof    end when the standard input ends (otherwise run until SIGTERM, SIGINT\n"
    "                   or \"quit\")\n"
    "  --log            write every exchange to the standard error (> received, < sent, with\n"
    "                   milliseconds)\n"
    "  --print-sample   print the built-in sample network in the network file format and end\n"
    "  -h, --help       show this help and end\n"
    "\n"
    "Commands on the standard input, one a line, each answered with its output lines and then\n"
    "\"ok\" (or \"error REASON\"); addresses and data are hex:\n"
    "  announce SHORT [IEEE TYPE]  send a node announcement 0xF9 (of a node of the network, or\n"
    "                              with the given IEEE address and device type)\n"
    "  data SHORT HEX              send node data 0x43\n"
    "  adc SHORT [VALUE]           send an ADC frame 0x4D (the node's value, or its wave's\n"
    "                              now, when none is given)\n"
    "  flood SHORT COUNT           send COUNT ADC frames 0x4D at once, values counting up from\n"
    "                              0000\n"
    "  silent SHORT [on|off]       the node answers nothing from now on (on, the default),\n"
    "                              or again (off)\n"
    "  serial [CC]                 send a set-serial reply 0x4A with two characters (default OK)\n"
    "  file KIND [HEX]             send a file block 0x46 of that kind with the data\n"
    "  frame CMD [HEX]             send any frame from the adapter\n"
    "  raw HEX                     send any bytes\n"
    "  dump                        print \"request <ms> <hex>\" for every request received\n"
    "                              (\"bad-check\" after ignored ones)\n"
    "  files                       print \"file <short> <complete|open> <runs> <hex>\" for every\n"
    "                              file received\n"
    "  line                        print \"line <baud> <parity> <stop bits> heard|deaf\" as the\n"
    "                              terminal is set now\n"
    "  clear                       forget the requests and files received\n"
    "  ping                        answer \"pong\"\n"
    "  quit                        end the program\n"
    "\n"
    "Network file: one item a line (adapter, node, list); --print-sample shows the format.\n";

// The optional fields keep "not given" apart from a given value: --delay 0 sets the delay to 0,
// while leaving --delay out keeps the one of the network.
struct Options {
    std::string networkFile;
    std::string link;
    std::optional<std::uint32_t> delay;
    // Both indexes are positions in the protocol tables, not rates or texts; Main copies them into
    // the serial settings of the network.
    std::optional<int> baudIndex;
    std::optional<int> modeIndex;
    bool exitOnEof = false;
    bool log = false;
    bool printSample = false;
};

// Status 2 stands for bad input from the user, as it does for a network file that does not load;
// failed system calls in Main give 1.
[[noreturn]] void UsageError(const std::string& message) {
    std::fprintf(stderr, "pellicor-adapter-sim: %s\nTry 'pellicor-adapter-sim --help'.\n",
                 message.c_str());
    std::exit(2);
}

// Reads the arguments from left to right, so a repeated option keeps its last value. --help ends
// the program as soon as it is reached, but a bad argument before it is reported first.
Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read it again as an
        // option. It is taken whatever it looks like: "--link --log" makes "--log" the path.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                UsageError(arg + " needs a value");
            }
            return argv[++i];
        };
        if (arg == "--network") {
            options.networkFile = value();
        } else if (arg == "--link") {
            options.link = value();
        } else if (arg == "--delay") {
            const std::string v = value();
            char* end = nullptr;
            const unsigned long ms = std::strtoul(v.c_str(), &end, 10);
            // The end pointer must reach the terminator, which refuses "5x"; an empty text would
            // pass that test, so it has its own. "-5" wraps to a huge unsigned number and fails
            // the upper limit, which also makes the cast below fit.
            if (v.empty() || *end != '\0' || ms > 600000) {
                UsageError("bad --delay '" + v + "'");
            }
            options.delay = static_cast<std::uint32_t>(ms);
        } else if (arg == "--baud") {
            const std::string v = value();
            options.baudIndex = BaudIndexForText(v);
            if (!options.baudIndex) {
                UsageError("bad --baud '" + v + "'");
            }
        } else if (arg == "--mode") {
            const std::string v = value();
            // The text must equal a table entry exactly. With no match the index stays empty,
            // which the test after the loop reports.
            for (std::size_t m = 0; m < kDataModeTable.size(); ++m) {
                if (kDataModeTable[m].text == v) {
                    options.modeIndex = static_cast<int>(m);
                }
            }
            if (!options.modeIndex) {
                UsageError("bad --mode '" + v + "'");
            }
        } else if (arg == "--exit-on-eof") {
            options.exitOnEof = true;
        } else if (arg == "--log") {
            options.log = true;
        } else if (arg == "--print-sample") {
            // Only noted here: Main prints the sample after all arguments are read, so a bad
            // option further on still ends the program with an error.
            options.printSample = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else {
            UsageError("unknown option '" + arg + "'");
        }
    }
    return options;
}

// Two lower-case digits a byte with nothing between them, so 1a and 05 give "1a05"; no bytes give
// an empty text.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    char pair[3];
    for (std::uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        text += pair;
    }
    return text;
}

// Hex digits, blanks between pairs allowed.
std::optional<std::vector<std::uint8_t>> ParseHexBytes(const std::string& text) {
    // Blanks go before the digits are paired, so "1a 2b" and "1a2b" give the same two bytes. Empty
    // text gives an empty vector, not nullopt, and callers rely on that to tell "nothing given"
    // from "not hex".
    std::string digits;
    for (char c : text) {
        if (c != ' ' && c != '\t') {
            digits += c;
        }
    }
    if (digits.size() % 2 != 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        // A digit value above 15 marks a character that is not a hex digit; both are tested before
        // the pair is converted.
        if (HexDigitValue(digits[i]) > 15 || HexDigitValue(digits[i + 1]) > 15) {
            return std::nullopt;
        }
        bytes.push_back(HexPairToByte(digits[i], digits[i + 1]));
    }
    return bytes;
}

// The B constants need not equal the rates they stand for (on Linux they are codes), so each is
// mapped by its own case.
std::int32_t BaudOf(speed_t speed) {
    switch (speed) {
        case B4800:
            return 4800;
        case B9600:
            return 9600;
        case B19200:
            return 19200;
        case B38400:
            return 38400;
        case B57600:
            return 57600;
        case B115200:
            return 115200;
        default:
            return static_cast<std::int32_t>(speed);  // some other rate: matches no table entry
    }
}

// The settings the program has set on its end of the terminal.
std::optional<LineState> ReadLine(int fd) {
    termios t{};
    // On failure the caller gets nothing and keeps the settings it read last.
    if (::tcgetattr(fd, &t) != 0) {
        return std::nullopt;
    }
    LineState line;
    line.baudRate = BaudOf(::cfgetospeed(&t));
    // PARODD means something only while PARENB is set, so PARENB is tested first. The output speed
    // above stands for both directions.
    line.parity = (t.c_cflag & PARENB) == 0   ? Parity::None
                  : (t.c_cflag & PARODD) != 0 ? Parity::Odd
                                              : Parity::Even;
    line.stopBits = (t.c_cflag & CSTOPB) != 0 ? StopBits::Two : StopBits::One;
    return line;
}

// A Linux pseudo-terminal clears the parity flag of every setting made on it, so the parity the
// program chose cannot be read back: the adapter then goes by baud rate and stop bits alone.
#ifdef __linux__
constexpr bool kParityKnown = false;
#else
constexpr bool kParityKnown = true;
#endif

// Gives "?" where the parity cannot be read back, because the value then held is the adapter's
// own, put in by updateLine, and not what the program chose.
const char* ParityText(Parity p) {
    if (!kParityKnown) {
        return "?";
    }
    return p == Parity::None ? "N" : p == Parity::Even ? "E" : "O";
}

// Joins the terminal, the model and the control input in one thread around poll. Bytes from the
// terminal go through readLine into the model; bytes the model has due go through collectOutput
// into outbox_, and flushOutbox writes them as the terminal takes them. Commands act on the model,
// so frames they queue leave by the same path. The model is held by reference and must outlive the
// server; the descriptor is closed by Main.
class Server {
  public:
    Server(AdapterModel& model, int master, bool log) : model_(model), master_(master), log_(log) {
        start_ = std::chrono::steady_clock::now();
    }

    // Milliseconds since the server was made, on a clock that setting the system time does not
    // move. The 32-bit value wraps after about 49 days, so times have to be compared by their
    // difference, as run() does.
    std::uint32_t now() const {
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - start_)
                                              .count());
    }

    // Runs until a signal, "quit", or the end of the input when asked to.
    int run(bool exitOnEof) {
        // Once the input has ended its slot gets descriptor -1, which poll skips. An ended input
        // would otherwise be ready every time and the loop would never sleep.
        bool stdinOpen = true;
        // Holds input whose newline has not come yet, since one read may end in the middle of a
        // command.
        std::string pending;
        while (!gStop) {
            // Collecting before poll fills the outbox first, so the request for POLLOUT below
            // takes in bytes that have just fallen due.
            collectOutput();
            pollfd fds[3] = {};
            // POLLOUT is asked for only while bytes are waiting: a terminal with room is nearly
            // always writable, and poll would return at once on every pass.
            fds[0] = {master_,
                      static_cast<short>(POLLIN | (outboxSent_ < outbox_.size() ? POLLOUT : 0)), 0};
            // Its revents are not looked at: the byte only has to end the poll, and the loop
            // condition does the rest.
            fds[1] = {gWakePipe[0], POLLIN, 0};
            fds[2] = {stdinOpen ? STDIN_FILENO : -1, POLLIN, 0};
            int timeout = 1000;
            if (auto due = model_.nextDueMs()) {
                // The signed difference stays right when the clock wraps: due 5 at time 4294967290
                // gives 11 ms. Something due at 100 when it is 130 gives -30, which the clamp
                // turns into 0, so poll does not wait.
                const auto wait = static_cast<std::int32_t>(*due - now());
                timeout = std::clamp(wait, 0, 1000);
            }
            if (::poll(fds, 3, timeout) < 0) {
                // A signal cut the wait short; going round again tests gStop.
                if (errno == EINTR) {
                    continue;
                }
                std::perror("pellicor-adapter-sim: poll");
                return 1;
            }
            if (fds[0].revents & POLLIN) {
                readLine();
            }
            // A pipe whose writer has closed may report POLLHUP without POLLIN, so both lead to
            // the read, which then returns 0 and shows the end.
            if (fds[2].revents & (POLLIN | POLLHUP)) {
                char buffer[1024];
                const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
                if (n <= 0) {
                    stdinOpen = false;
                    if (exitOnEof) {
                        return 0;
                    }
                } else {
                    pending.append(buffer, static_cast<std::size_t>(n));
                    std::size_t eol;
                    // One read may bring several commands; they run in order, each taken out of
                    // pending before it is handled.
                    while ((eol = pending.find('\n')) != std::string::npos) {
                        const std::string line = pending.substr(0, eol);
                        pending.erase(0, eol + 1);
                        if (!command(line)) {
                            return 0;
                        }
                    }
                }
            }
            // Collects again so that whatever the bytes or commands just handled made due goes out
            // in this pass. The flush needs no POLLOUT check, because the terminal is non-blocking
            // and a full one just stops it.
            collectOutput();
            flushOutbox();
        }
        return 0;
    }

  private:
    // Reads a block of bytes sent by the program, not a line of text. At most 4096 are taken at a
    // time; poll reports the rest on the next pass.
    void readLine() {
        std::uint8_t buffer[4096];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) {
            return;
        }
        // Comes before the bytes are handed on, because the program may have changed its settings
        // since the last read; hears() in the log below then goes by the present ones.
        updateLine();
        const std::uint32_t t = now();
        std::vector<std::uint8_t> bytes(buffer, buffer + n);
        if (log_) {
            std::fprintf(stderr, "%8u > %s%s\n", t, Hex(bytes).c_str(),
                         model_.hears() ? "" : " (not heard: line settings differ)");
        }
        model_.receive(bytes, t);
    }

    void updateLine() {
        if (auto line = ReadLine(master_)) {
            if (!kParityKnown) {
                // Filling in the adapter's own parity means an unreadable parity can never count
                // as a difference.
                line->parity = LineStateFor(model_.serial()).parity;
            }
            model_.setLine(*line);
        }
    }

    // Brings the model to the present and takes what is due. Both steps use the same t, so bytes
    // that tick makes due at t are taken in this call and not a pass later.
    void collectOutput() {
        const std::uint32_t t = now();
        model_.tick(t);
        std::vector<std::uint8_t> bytes = model_.takeBytesDueBy(t);
        if (!bytes.empty()) {
            if (log_) {
                // The time logged is when the bytes enter the outbox; a slow reader may get them
                // later.
                std::fprintf(stderr, "%8u < %s\n", t, Hex(bytes).c_str());
            }
            outbox_.insert(outbox_.end(), bytes.begin(), bytes.end());
        }
    }

    // Writes until the box is empty or the terminal takes no more. A partial write moves
    // outboxSent_ on, and the next call goes on from there.
    void flushOutbox() {
        while (outboxSent_ < outbox_.size()) {
            const ssize_t n =
                ::write(master_, outbox_.data() + outboxSent_, outbox_.size() - outboxSent_);
            if (n <= 0) {
                break;  // the terminal is full: poll says when it takes more
            }
            outboxSent_ += static_cast<std::size_t>(n);
        }
        // Bytes sent leave the box once they are the larger part, so a long flood is not moved
        // down the box on every write.
        if (outboxSent_ == outbox_.size() || outboxSent_ > outbox_.size() / 2) {
            // With 100 bytes in the box and 60 sent, the 60 are erased and 40 move to the front;
            // with 50 sent nothing moves yet. The count must go back to 0 together with the erase,
            // or unsent bytes would be skipped.
            outbox_.erase(outbox_.begin(),
                          outbox_.begin() + static_cast<std::ptrdiff_t>(outboxSent_));
            outboxSent_ = 0;
        }
    }

    // Flushed line by line, because output to a pipe is buffered in full and a controlling program
    // would wait for an answer still in the buffer.
    static void reply(const std::string& text) {
        std::fputs(text.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

    // Handles one control line; false ends the program.
    bool command(const std::string& raw) {
        std::string line = raw;
        // Lets input with CR LF line ends work, as the caller splits at the newline only.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::istringstream in(line);
        std::string verb;
        in >> verb;
        std::string rest;
        std::getline(in, rest);
        std::istringstream args(rest);
        // One time serves the whole command, so all frames of a flood are queued for the same
        // moment.
        const std::uint32_t t = now();
        // A branch that fails sets this text and does nothing else; the common reply at the end
        // turns it into "ok" or "error REASON".
        std::string error;

        // Takes one word and keeps the bytes in the order typed: "1a2b" gives 1a, 2b. A missing
        // word gives no bytes and is refused by the size test. The error is set here, so callers
        // only have to skip their work.
        auto shortArg = [&](std::istringstream& from) -> std::optional<ShortAddress> {
            std::string text;
            from >> text;
            auto bytes = ParseHexBytes(text);
            if (!bytes || bytes->size() != 2) {
                error = "a short address is 4 hex digits";
                return std::nullopt;
            }
            return ShortAddress{(*bytes)[0], (*bytes)[1]};
        };
        // Takes all that is left of the line, blanks included. Nothing left gives an empty vector
        // without an error; each command decides whether that is allowed.
        auto hexRest = [&](std::istringstream& from) -> std::optional<std::vector<std::uint8_t>> {
            std::string text;
            std::getline(from, text);
            auto bytes = ParseHexBytes(text);
            if (!bytes) {
                error = "bad hex bytes";
            }
            return bytes;
        };

        // A blank line gets no answer at all, not even "ok".
        if (verb.empty()) {
            return true;
        } else if (verb == "quit") {
            // Answers for itself, because returning false passes by the common reply below.
            reply("ok");
            return false;
        } else if (verb == "ping") {
            reply("pong");
        } else if (verb == "announce") {
            auto address = shortArg(args);
            if (address) {
                std::string ieeeText;
                // Read as a decimal number, unlike the hex addresses. It stays -1 when the type is
                // left out, which the range test below refuses.
                int type = -1;
                args >> ieeeText >> type;
                if (ieeeText.empty()) {
                    // Without an IEEE address the node must be one of the network; with one, no
                    // lookup is made here, so an unknown node can be announced.
                    if (model_.findNode(*address) == nullptr) {
                        error = "no such node";
                    } else {
                        model_.queueAnnounce(t, *address);
                    }
                } else {
                    auto ieee = ParseHexBytes(ieeeText);
                    if (!ieee || ieee->size() != 8 || type < 0 || type > 255) {
                        error = "announce SHORT [IEEE(16 hex digits) TYPE]";
                    } else {
                        IeeeAddress wire{};
                        for (std::size_t i = 0; i < 8; ++i) {
                            // The address is turned round: typed "00124b0000000001", it is passed
                            // on as 01 00 00 00 00 4b 12 00.
                            wire[i] = (*ieee)[7 - i];
                        }
                        model_.queueAnnounce(t, *address, wire, static_cast<std::uint8_t>(type));
                    }
                }
            }
        } else if (verb == "data") {
            auto address = shortArg(args);
            // The rest is read only after a good address, so the address error is the one
            // reported. Leaving the data out queues an empty block.
            auto bytes = address ? hexRest(args) : std::nullopt;
            if (bytes) {
                model_.queueNodeData(t, *address, *bytes);
            }
        } else if (verb == "adc") {
            auto address = shortArg(args);
            if (address) {
                auto value = hexRest(args);
                // A typed value works for any address. Without one the node must exist, because
                // the value is taken from it for time t; whatever else was typed ends in the error
                // below.
                if (value && value->size() == 2) {
                    model_.queueAdc(t, *address, {(*value)[0], (*value)[1]});
                } else if (value && value->empty() && model_.findNode(*address) != nullptr) {
                    model_.queueAdc(t, *address,
                                    model_.takeAdcValue(*model_.findNode(*address), t));
                } else {
                    error = "adc SHORT [VALUE(4 hex digits)] (without a value: a known node)";
                }
            }
        } else if (verb == "flood") {
            auto address = shortArg(args);
            // A missing count stays -1, a word that is not a number reads as 0 and one too large
            // reads as the largest long long; the range test refuses all three.
            long long count = -1;
            args >> count;
            if (address && (count < 1 || count > 10'000'000)) {
                error = "flood SHORT COUNT(1..10000000)";
            } else if (address) {
                // ADC frames whose values count up from 0000, wrapping after ffff, all at once.
                for (long long n = 0; n < count; ++n) {
                    // The high byte goes first: frame 300 (hex 012c) carries 01 2c. The casts drop
                    // higher bits, so frame 65536 carries 00 00 again.
                    model_.queueAdc(
                        t, *address,
                        {static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
                }
            }
        } else if (verb == "silent") {
            auto address = shortArg(args);
            std::string state;
            args >> state;
            // Points at the node inside the model, so setting answers takes effect at once. With a
            // bad address it stays null and the branches below are passed over, leaving the error
            // from shortArg.
            SimNode* node = address ? model_.findNode(*address) : nullptr;
            if (address && node == nullptr) {
                error = "no such node";
            } else if (node != nullptr && (state.empty() || state == "on")) {
                node->answers = false;
            } else if (node != nullptr && state == "off") {
                node->answers = true;
            } else if (node != nullptr) {
                error = "silent SHORT [on|off]";
            }
        } else if (verb == "serial") {
            std::string chars;
            args >> chars;
            if (chars.empty()) {
                chars = "OK";
            }
            if (chars.size() != 2) {
                error = "serial [two characters]";
            } else {
                model_.queueSetSerialReply(t, chars[0], chars[1]);
            }
        } else if (verb == "file") {
            // KIND is a decimal number, while the data after it is hex.
            int kind = -1;
            args >> kind;
            auto data = hexRest(args);
            if (kind < 0 || kind > 255) {
                error = "file KIND(0..255) [HEX DATA]";
            } else if (data) {
                model_.queueFileBlock(t, static_cast<std::uint8_t>(kind), *data);
            }
        } else if (verb == "frame") {
            auto bytes = hexRest(args);
            // Tested first because front() needs at least one byte. The first byte is the command
            // and the rest its payload: "43" alone sends command 43 with no payload.
            if (bytes && bytes->empty()) {
                error = "frame COMMAND [PAYLOAD] in hex";
            } else if (bytes) {
                model_.queueFrame(t, bytes->front(), {bytes->begin() + 1, bytes->end()});
            }
        } else if (verb == "raw") {
            if (auto bytes = hexRest(args)) {
                model_.queueRaw(t, *bytes);
            }
        } else if (verb == "dump") {
            // Reading does not empty the record, so a second dump prints the same requests again
            // until "clear".
            for (const auto& request : model_.requests()) {
                reply("request " + std::to_string(request.atMs) + " " + Hex(request.bytes) +
                      (request.checkOk ? "" : " bad-check"));
            }
        } else if (verb == "files") {
            // Brings the model up to now first, so the list shows any change that is due by this
            // time.
            model_.tick(t);
            for (const auto& file : model_.files()) {
                reply("file " + ShortAddressText(file.node) + " " +
                      (file.complete ? "complete " : "open ") + std::to_string(file.chunks.size()) +
                      " " + Hex(file.data()));
            }
        } else if (verb == "line") {
            // The stored settings are otherwise refreshed only when bytes arrive, so they are read
            // anew before being shown.
            updateLine();
            const LineState& l = model_.line();
            reply("line " + std::to_string(l.baudRate) + " " + ParityText(l.parity) + " " +
                  (l.stopBits == StopBits::Two ? "2" : "1") +
                  (model_.hears() ? " heard" : " deaf"));
        } else if (verb == "clear") {
            model_.clearRecords();
        } else {
            error = "unknown command '" + verb + "'";
        }
        // Comes after any output lines of the command, so a reader can take "ok" or "error" as the
        // end of the answer.
        reply(error.empty() ? "ok" : "error " + error);
        return true;
    }

    AdapterModel& model_;
    int master_;
    bool log_;
    std::chrono::steady_clock::time_point start_;
    std::vector<std::uint8_t> outbox_;
    std::size_t outboxSent_ = 0;  // bytes at the front of outbox_ already written
};

// Settles the network first, then sets up the terminal, the signal handling and the symlink, and
// only then prints the path and serves. Returns 2 for an unusable network file, 1 for a failed
// system call or a link that cannot be placed, and otherwise the status of run().
int Main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    if (options.printSample) {
        std::fputs(SampleNetworkText().c_str(), stdout);
        return 0;
    }
    SimNetwork network;
    if (options.networkFile.empty()) {
        network = SampleNetwork();
    } else {
        std::string error;
        auto loaded = LoadNetworkFile(options.networkFile, &error);
        if (!loaded) {
            std::fprintf(stderr, "pellicor-adapter-sim: %s\n", error.c_str());
            return 2;
        }
        network = *loaded;
    }
    // Applied after loading, so the command line wins over the file and the built-in sample alike.
    if (options.delay) {
        network.replyDelayMs = *options.delay;
    }
    if (options.baudIndex) {
        network.serial.baudIndex = *options.baudIndex;
    }
    if (options.modeIndex) {
        network.serial.dataModeIndex = *options.modeIndex;
    }

    // O_NOCTTY keeps the terminal from becoming the controlling one of this process. Both grantpt
    // and unlockpt must succeed before the other end can be opened.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        std::perror("pellicor-adapter-sim: pseudo-terminal");
        return 1;
    }
    const char* name = ::ptsname(master);
    if (name == nullptr) {
        std::perror("pellicor-adapter-sim: ptsname");
        return 1;
    }
    // ptsname may return a static buffer that a later call overwrites, so the name is copied.
    const std::string device = name;
    // Holding our own end of the terminal open keeps it alive between the program's openings; it
    // starts raw at 9600 "8,N,1", so nothing is echoed or translated before the program sets it.
    const int keeper = ::open(device.c_str(), O_RDWR | O_NOCTTY);
    if (keeper < 0) {
        std::perror("pellicor-adapter-sim: open terminal");
        return 1;
    }
    termios t{};
    ::tcgetattr(keeper, &t);
    ::cfmakeraw(&t);
    // CLOCAL makes the terminal ignore modem control lines and CREAD enables receiving.
    t.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&t, B9600);
    ::cfsetospeed(&t, B9600);
    ::tcsetattr(keeper, TCSANOW, &t);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    // Made before the handlers are installed, because OnSignal writes to it.
    if (::pipe(gWakePipe) != 0) {
        std::perror("pellicor-adapter-sim: pipe");
        return 1;
    }
    // The three signals share one handler, so each of them ends through run() and the clean-up
    // below. SIGPIPE is ignored so that a reader closing the output does not kill the program
    // before the symlink is removed.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    if (!options.link.empty()) {
        struct stat st {};
        // lstat looks at the link itself, so a symlink left behind by a terminal that is gone is
        // still found; stat would report nothing there and symlink() would then fail.
        if (::lstat(options.link.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                std::fprintf(stderr, "pellicor-adapter-sim: %s exists and is not a symlink\n",
                             options.link.c_str());
                return 1;
            }
            ::unlink(options.link.c_str());
        }
        if (::symlink(device.c_str(), options.link.c_str()) != 0) {
            std::fprintf(stderr, "pellicor-adapter-sim: cannot place %s: %s\n",
                         options.link.c_str(), std::strerror(errno));
            return 1;
        }
    }

    // Printed only after the terminal is set up and the symlink placed, so a program waiting for
    // this line can open either at once.
    std::printf("%s\n", device.c_str());
    std::fflush(stdout);

    AdapterModel model(network);
    // Gives the model line settings to start from; updateLine later replaces them with what is
    // read from the terminal.
    model.setLine(LineStateFor({1, 0}));
    Server server(model, master, options.log);
    const int status = server.run(options.exitOnEof);

    if (!options.link.empty()) {
        // Remove the symlink only while it still leads to this terminal.
        char target[4096];
        // readlink adds no terminating null, so the text is built from the returned length. The
        // comparison matters because another run with the same --link may have put its own symlink
        // there meanwhile.
        const ssize_t n = ::readlink(options.link.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == device) {
            ::unlink(options.link.c_str());
        }
    }
    ::close(keeper);
    ::close(master);
    return status;
}

}  // namespace
}  // namespace pellicor

int main(int argc, char** argv) {
    return pellicor::Main(argc, argv);
}
