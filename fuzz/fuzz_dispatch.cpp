// A hostile adapter against the session's dispatch. The input is a sequence of frames - a
// command byte, a length byte N and N payload bytes (zeros where the input ends early) - that
// the adapter sends while the port is open. They go the whole way: over the fake link into the
// session's receiver, then one turn of the event loop dispatches them into the lists' rows, the
// log and the received file.
//
// One core application and one session (no window) serve the whole run, its port open on a
// simulated adapter with no nodes. Between inputs the session's Close Port and Open Port empty
// the rows, the log and the node table, and the received file is removed.
//
// Checked after each input: each list's rows are exactly the rows its announcements make (no
// IEEE address twice, every text as the row's node and stored settings give it); the log lines
// told and the journal hold one line per logged frame; FileRecive.txt holds exactly the data of
// the blocks since the last block of kind 1 or 5 (and is missing when none came), and each block
// of kind 2 or 4 without a file is reported; the node table and address list stay within their
// capacity with no short address twice. The sanitizers check every read and write.

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "link/Clock.h"
#include "log/LogBook.h"
#include "network/NodeListModel.h"
#include "session/AdapterSession.h"
#include "sim/AdapterModel.h"
#include "sim/FakeLink.h"

using namespace pellicor;

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

// A node with stored settings, so that announcements also take the stored-settings path.
constexpr char kStoredIeee[] = "00124b0001020304";
constexpr char kManagerIni[] =
    "[00124b0001020304]\n1=Kitchen\n2=19200\n3=1\n4=2\n"
    "[00124b00000000ff]\n1=Store room\n2=4800\n3=0\n4=0\n";

struct Stored {
    const char* name;
    const char* baud;
    const char* flow;
};
std::optional<Stored> StoredFor(const QString& ieeeText) {
    if (ieeeText == QLatin1String(kStoredIeee))
        return Stored{"Kitchen", "19200", "1"};
    if (ieeeText == QLatin1String("00124b00000000ff"))
        return Stored{"Store room", "4800", "0"};
    return std::nullopt;
}

struct Session {
    QTemporaryDir dir;
    VirtualClock clock{0};
    AdapterModel model;
    FakePortProvider ports{clock};
    std::unique_ptr<AdapterSession> session;
    QString receivedFile;
    int logged = 0;    // log lines told since the last reset
    int messages = 0;  // errors told since the last reset

    Session() {
        Require(dir.isValid());
        QFile ini(dir.filePath(QStringLiteral("Manager.ini")));
        Require(ini.open(QIODevice::WriteOnly) && ini.write(kManagerIni) > 0);
        ini.close();
        receivedFile = dir.filePath(QStringLiteral("FileRecive.txt"));

        ports.addPort("COM1", &model);
        session = std::make_unique<AdapterSession>(ports, clock, FileLocations(dir.path()));
        QObject::connect(session.get(), &AdapterSession::logLine,
                         [this](const QString&, qint64) { ++logged; });
        QObject::connect(session.get(), &AdapterSession::message,
                         [this](const SessionError&) { ++messages; });
        open();
    }

    // Open Port: the port and the receiver, and the adapter's address list (it lists no nodes),
    // as a discovery would take it, through the session's dispatch. (The discovery itself is
    // fuzz_discovery's; here it would only cost time.)
    void open() {
        Require(!session->openPort("COM1", 1, 0, false).has_value());
        session->startReceiver();
        model.queueFrame(clock.nowMs(), CMD_ADDRESS_LIST, {0});
        ports.pump();
        QCoreApplication::sendPostedEvents();
        Require(session->isOpen() && session->addressList().count == 0);
    }

    // Close Port and Open Port again, which empty the rows, the hierarchy, the trends, the log
    // and the node table, and take the adapter's address list (none) anew; the capture and
    // the received file go too.
    void reset() {
        session->closePort();
        session->clearCapture();  // the frame console's records and capture
        model.clearRecords();
        QFile::remove(receivedFile);
        open();
        logged = 0;
        messages = 0;
    }
};

QCoreApplication* application = nullptr;  // the one application of the run
Session* state = nullptr;

// What the frames should leave behind.
struct Expected {
    struct Row {
        IeeeAddress ieee;
        ShortAddress address;
    };
    std::vector<Row> rows[2];  // router list, end device list; row 0 at the top
    int logged = 0;
    std::optional<Bytes> file;
    int fileErrors = 0;

    void take(const Frame& frame) {
        const PayloadReader reader(frame.bytes);
        switch (reader.command()) {
            case CMD_NODE_ANNOUNCE: {
                const NodeAnnounce node = DecodeNodeAnnounce(reader);
                auto& list = rows[node.deviceType == kTypeEndDevice ? 1 : 0];
                const auto same = std::find_if(list.begin(), list.end(),
                                               [&](const Row& r) { return r.ieee == node.ieee; });
                if (same != list.end())
                    same->address = node.address;
                else
                    list.insert(list.begin(), Row{node.ieee, node.address});
                break;
            }
            case CMD_ADC:
            case CMD_NODE_DATA:
            case CMD_SET_SERIAL:
                ++logged;
                break;
            case CMD_FILE_DATA: {
                const FileDataBlock block = DecodeFileData(reader);
                if (block.kind == 1 || block.kind == 5) {
                    file = block.data;
                } else if (block.kind == 2 || block.kind == 4) {
                    if (file)
                        file->insert(file->end(), block.data.begin(), block.data.end());
                    else
                        ++fileErrors;
                }
                break;
            }
            default:
                break;
        }
    }
};

void CheckList(const NodeListModel& list, const std::vector<Expected::Row>& rows) {
    const int n = list.rows();
    Require(n == static_cast<int>(rows.size()));
    std::set<QString> ieees;
    for (int row = 0; row < n; ++row) {
        const Expected::Row& want = rows[static_cast<std::size_t>(row)];
        const QString ieeeText = QString::fromStdString(IeeeAddressText(want.ieee));
        Require(list.cell(row, column::kMacAddress) == ieeeText);
        Require(ieees.insert(ieeeText).second);
        Require(list.cell(row, column::kShortAddress) ==
                QString::fromStdString(ShortAddressText(want.address)));
        // The values the requests use agree with the texts.
        const auto values = list.values(row);
        Require(values && values->shortAddress == want.address && values->ieee == want.ieee);
        // The lookups by value find it: its IEEE address is its alone, its short address leads
        // to the topmost row that carries it.
        Require(list.findIeee(want.ieee) == row);
        const int byShort = list.findShortAddress(want.address);
        Require(byShort >= 0 && byShort <= row &&
                list.shortAddress(byShort) == std::optional<ShortAddress>(want.address));
        // Rows are numbered as they come, at the top: the lowest row is "Node 1".
        const auto stored = StoredFor(ieeeText);
        Require(
            list.cell(row, column::kDeviceName) ==
            (stored ? QString::fromUtf8(stored->name) : QStringLiteral("Node %1").arg(n - row)));
        Require(list.cell(row, column::kBaudRate) ==
                QString::fromUtf8(stored ? stored->baud : "9600"));
        Require(list.cell(row, column::kFlowControl) ==
                QString::fromUtf8(stored ? stored->flow : "0"));
    }
}

// The lines of the journal, as a save writes them.
qsizetype JournalLines(AdapterSession& session) {
    Require(session.log().journalError().isEmpty());
    QBuffer journal;
    Require(journal.open(QIODevice::WriteOnly));
    Require(session.log().writeTo(journal, session.logSnapshot()).isEmpty());
    return journal.data().count('\n');
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    application = new QCoreApplication(*argc, *argv);
    state = new Session;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Session& w = *state;
    w.reset();

    Expected expected;
    for (std::size_t at = 0; at < size;) {
        const std::uint8_t command = data[at++];
        const std::uint8_t length = at < size ? data[at++] : 0;
        Bytes payload(data + at, data + std::min(size, at + length));
        at += payload.size();
        payload.resize(length);
        w.model.queueFrame(w.clock.nowMs(), command, payload);

        Frame frame;
        frame.bytes = {kDirectionFromAdapter, command, length};
        frame.bytes.insert(frame.bytes.end(), payload.begin(), payload.end());
        expected.take(frame);
    }
    w.ports.pump();                        // the receiver takes the bytes
    QCoreApplication::sendPostedEvents();  // and the session dispatches them in one turn
    Require(!w.model.hasPendingOutput());  // every byte was read

    CheckList(w.session->routers(), expected.rows[0]);
    CheckList(w.session->endDevices(), expected.rows[1]);
    // The node of a row leads back to a row of the same node.
    for (const NodeList list : {NodeList::Routers, NodeList::EndDevices}) {
        const NodeListModel& rows = w.session->rows(list);
        for (int row = 0; row < rows.rows(); ++row) {
            const int node = w.session->nodeOfRow(list, row);
            if (node < 0)
                continue;
            const auto back = w.session->rowOfNode(node);
            Require(back.has_value() && w.session->nodeOfRow(back->list, back->row) == node);
        }
    }

    // One line per logged frame, told and in the journal.
    Require(w.logged == expected.logged);
    Require(w.session->log().lineCount() == expected.logged);
    Require(JournalLines(*w.session) == expected.logged);

    QFile received(w.receivedFile);
    if (expected.file) {
        Require(received.open(QIODevice::ReadOnly));
        const QByteArray bytes = received.readAll();
        Require(bytes == QByteArray(reinterpret_cast<const char*>(expected.file->data()),
                                    static_cast<qsizetype>(expected.file->size())));
    } else {
        Require(!received.exists());
    }
    Require(w.messages == expected.fileErrors);

    const NodeTable& table = w.session->nodeTable();
    Require(table.nodeCount >= 0 && table.nodeCount <= kNodeTableCapacity);
    std::set<ShortAddress> addresses;
    for (int i = 0; i < table.nodeCount; ++i)
        Require(addresses.insert(table.entries[static_cast<std::size_t>(i)].shortAddress).second);
    Require(w.session->addressList().count <= kAddressListCapacity);
    return 0;
}
