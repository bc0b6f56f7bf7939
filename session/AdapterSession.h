#pragma once
// The front ends' way into the core: one session on one serial port. It owns its parts: the
// adapter link (link/AdapterLink: the port, the frame receiver, the queue of received frames, the
// recorder), the recording (capture/Recording: the capture's spool and the frame console's
// model), the network state (network/NetworkState: the node table and address list, the
// hierarchy that discovery found, when each node was last heard), the node rows
// (network/NodeRows: the two node lists, whose rows are found by their address values), the log,
// the trends, LastFrame and the running job. It opens and closes the port, runs one job at a time
// (discovery, file send), sends the requests, dispatches every received frame, and tells what
// happened through its signals; it hands out none of its parts mutably but the models views
// attach to. It never shows a message box, sets a cursor or reads a widget: errors are values or
// the `message` signal (a SessionError: its kind for deciding, its text for showing), emitted
// synchronously, so a window that shows a modal box there keeps the order and timing of the line
// (a send waits at "File transfer error" as it always did).
//
// Receiving: while the port is open and no discovery runs, the link's receiver queues every
// complete frame with its arrival time and hands them over a turn of the event loop at a time (up
// to 4,096 frames, ending after 8 ms from the 512th on); the session dispatches each, in order,
// between `batchBegins` and `batchEnds` (the work per frame does not grow with the nodes known:
// rows are found by lookup). Closing the port drops what is queued.
//
// Discovery: the job builds its own table and address list from its replies and gives them back
// as a DiscoveryResult, which the network state applies after each reply and at the end; the
// replies are dispatched (logged, and whatever else they do) as they arrive, but for their table
// part. Replies 0x13, 0x15 and 0x11 that come after the run change the network state's table
// through the dispatch.
//
// Recording: everything on the session's port, both directions, goes through the link's
// FrameRecorder (the requests and file chunks where they are written, the bytes read as the
// receivers took them) into the recording: the capture's spool (every record, for "Save Capture
// As…") and the frame console's model (the most recent records). The capture lasts as long as the
// session, across openings of the port, until clearCapture().
//
// ADC reads: readAdc() is a request on the adapter link (AdapterLink::request): written as the ADC
// button writes it, its reply is the first frame of command 0x4D from the node's short address
// that carries a value, which the link offers once the session has dispatched it (logged,
// sampled and signalled as every other). Each of the poller's requests waits on the link the same
// way, its end (also the poller's `missed`) told by `polledAdc`.
//
// Trends: every ADC reply with a value becomes a sample of its node in `trends()`, whoever asked
// for it; the samples stay until the next Open Port. At most 1,024 rows are of nodes known only
// from a reply: past them a reply from an unknown node is logged as any other but gets no row, and
// the log says so once. `poller()` asks the ticked nodes on a
// schedule; it pauses while a job runs and stops at Close Port (and Refresh), when the port is
// lost, or when a write fails.

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "capture/CaptureSpool.h"
#include "capture/FrameConsoleModel.h"
#include "capture/Recording.h"
#include "config/AdapterSettingsWrite.h"
#include "config/IdentityReader.h"
#include "config/ScanJob.h"
#include "link/AdapterLink.h"
#include "link/Clock.h"
#include "link/Frame.h"
#include "link/Job.h"
#include "link/SerialPort.h"
#include "link/SessionError.h"
#include "log/LogBook.h"
#include "network/HierarchyModel.h"
#include "network/NetworkState.h"
#include "network/NodeListModel.h"
#include "network/NodeRows.h"
#include "network/NodeTable.h"
#include "nodes/FileLocations.h"
#include "nodes/NodeSettingsStore.h"
#include "protocol/Commands.h"
#include "trends/AdcPoller.h"
#include "trends/TrendNodes.h"

namespace pellicor {

class Clock;
class FileSendJob;

// The device editor's change of a node's settings (NodeRow: network/NodeRows.h). The node is
// its IEEE address (the key Manager.ini files its settings under); shortAddress is where the
// request goes when no row carries that address; formerRow is the row the editor was opened on.
struct NodeSettingsChange {
    IeeeAddress ieee{};
    ShortAddress shortAddress{};
    NodeSettings settings;
    std::optional<NodeRow> formerRow;
};

enum class JobKind { None, Discovery, Send };

// An ADC value a node sent: its short address, the raw value and when the reply arrived
// (wall-clock milliseconds).
struct AdcReading {
    ShortAddress node{};
    std::uint16_t raw = 0;
    qint64 arrivedMs = 0;
};

// How an ADC read ended: the reading, or why there is none (NoReply: the bound passed, or the
// port was closed meanwhile; PortLost; WriteFailed: the request was not taken).
struct AdcRead {
    std::optional<AdcReading> reading;
    ErrorKind failure = ErrorKind::NoReply;  // when there is no reading

    explicit operator bool() const { return reading.has_value(); }
};

// What became of a frame typed in the frame console.
enum class TypedSend { Sent, PortClosed, JobRunning, WriteFailed };

// What Open Port could not do: the status text and the hint for its second line.
struct OpenFailure {
    QString text;
    QString hint;
    int code = 0;  // the system's error code; 0 when the port opened but was not configured
};

class AdapterSession final : public QObject {
    Q_OBJECT
  public:
    AdapterSession(PortProvider& ports, Clock& clock, FileLocations files,
                   QObject* parent = nullptr);
    ~AdapterSession() override;

    // ---- The port ----
    std::vector<std::string> listPorts();
    // Opens the port exclusively and applies the baud-rate and data-mode indices and the flow
    // flag. On failure the port is closed and the failure says why (also reported as status).
    std::optional<OpenFailure> openPort(const std::string& name, int baudIndex, int dataModeIndex,
                                        bool flowControl);
    bool isOpen() const { return link_.isOpen(); }
    const std::string& portName() const { return link_.portName(); }
    // Refresh: the table's count goes, the receiver stops, the port closes, the rows, the
    // hierarchy and the log empty (the log starts a new journal); then 50 ms.
    void refresh();
    // Close Port: Refresh, then the table is reset (count and fill index 0).
    void closePort();
    // The port closed as the window goes (and as the session ends): the receiver stops and the
    // port closes, nothing else; no pause, and the rows, the log and the table stay.
    void releasePort();
    // Starts and stops the event-driven receiver (see above).
    void startReceiver();
    void stopReceiver();

    // ---- Jobs (one at a time) ----
    // Discovery on the open port: the first eight entries are cleared, then the job runs; its
    // replies are dispatched as they come, and the network state applies what it has found
    // (its DiscoveryResult) after each reply and at its end; the rows follow (queued) when it
    // has found its nodes.
    void startDiscovery();
    // Sends a file to the node (none: no request) in paced raw chunks after command 0x56.
    void startSend(std::optional<ShortAddress> destination, const QString& filePath);
    bool jobRunning() const;
    JobKind jobKind() const { return jobRunning() ? jobKind_ : JobKind::None; }
    // Stops the running job after the write in progress.
    void cancelJob();
    // The send job last started (its file, size and bytes written), or null.
    const FileSendJob* sendJob() const;
    // What the discovery last started has found (so far, while it runs) and how it ended; none
    // when the last job was not a discovery.
    std::optional<DiscoveryResult> discoveryResult() const;

    // ---- Requests ----
    // Digital / ADC to a node, one byte per write; false when a write failed.
    bool sendDigital(const ShortAddress& node);
    bool sendAdc(const ShortAddress& node);
    // How long an ADC read waits for its reply.
    static constexpr std::uint32_t kAdcReplyMs = 2700;
    // Asks the node for its ADC value (written as sendAdc writes it) and gives back its reply,
    // or none when boundMs pass (a reply at the bound is too late), the port is lost, closed or
    // the write fails. Reads of several nodes may run at once, each taking its own node's reply.
    QCoro::Task<AdcRead> readAdc(ShortAddress node, std::uint32_t boundMs = kAdcReplyMs);
    // "Add short address" to the adapter, one byte per write, then 100 ms; false when a write
    // failed (the adapter keeps the state it last heard, addShortAddress()).
    bool setAddShortAddress(bool on);
    bool addShortAddress() const { return addShortAddressSent_; }
    // A whole frame (a typed one) to the adapter, one byte per write; not while a job runs.
    TypedSend sendTypedFrame(std::span<const std::uint8_t> frame);
    // The device editor's OK for a node: the row that carries its IEEE address (formerRow first,
    // then the topmost in formerRow's list, then in the other; the Router list first without a
    // former row) takes the new texts, command 0x4A goes to its short address (the row's, or
    // change.shortAddress when it has no row), and Manager.ini keeps the settings. A setting left
    // unknown goes as the editor has always sent it: a rate as 38400, a data mode as 0xFF.
    // Failures are reported through `message`. Returns whether the request was written.
    bool applyNodeSettings(const NodeSettingsChange& change);
    // The data mode stored for a node (0 when none is).
    int storedDataMode(const IeeeAddress& ieee) const;

    // ---- Received files ----
    // The name received file blocks go to (empty: "FileRecive.txt"), in the data folder.
    void setReceivedFileName(const QString& name) { receivedFileName_ = name; }

    // ---- Recording ----
    // The capture, read-only (its counts, and writing a snapshot of it out).
    const CaptureSpool& capture() const { return recording_.capture(); }
    // What the capture holds now, for saving (the packets gathered so far are written first).
    CaptureSpool::Snapshot captureSnapshot() { return recording_.snapshot(); }
    // The frame console's model of the most recent records, for the views.
    FrameConsoleModel& frames() { return recording_.frames(); }
    // Forgets every record (the capture and the console's table); a new capture starts.
    void clearCapture();
    // ---- Trends ----
    TrendNodes& trends() { return trends_; }
    // The poller's state, read-only (its signals: each request written, missed, stopped).
    const AdcPoller& poller() const { return poller_; }
    // Polls the nodes' ADC values every periodMs (AdcPoller::start: a running poll takes the new
    // nodes and period); false when the port is not open (the poller's stopped(NotOpen)) or no
    // node is given. stopPolling: nothing more is written (stopped(Asked) when it was polling).
    bool startPolling(std::vector<ShortAddress> nodes, std::uint32_t periodMs) {
        return poller_.start(std::move(nodes), periodMs);
    }
    void stopPolling() { poller_.stop(); }

    // ---- State ----
    const SerialPort& port() const { return link_.port(); }
    // Reads and drops what already waits on the open port (writes nothing): a command that waits
    // for answers takes none of an earlier program's.
    void discardPendingInput();
    Clock& clock() { return clock_; }
    const FileLocations& files() const { return files_; }
    // The network's state as the replies left it, read-only: received frames change it.
    const LastFrame& lastFrame() const { return lastFrame_; }
    const NodeTable& nodeTable() const { return network_.table(); }
    const AddressList& addressList() const { return network_.addressList(); }
    // The node lists' models, for views to attach to (network/NodeRows makes their rows).
    NodeListModel& rows(NodeList list) { return rows_.list(list); }
    NodeListModel& routers() { return rows_.routers(); }
    NodeListModel& endDevices() { return rows_.endDevices(); }
    // The list a device type's rows go to; none for other types.
    NodeListModel* rowsForDeviceType(std::uint8_t deviceType) {
        return rows_.rowsForDeviceType(deviceType);
    }
    // The hierarchy, live: it fills while discovery runs, takes announcements and stored names,
    // and is emptied by Refresh and Close Port as the rows are.
    HierarchyModel& hierarchy() { return network_.hierarchy(); }
    const HierarchyModel& hierarchy() const { return network_.hierarchy(); }
    // The row of a hierarchy node: the row that carries its IEEE address (its short address
    // while that is unknown), in the list of its device type first, then in the other; none when
    // no row lists it (yet).
    std::optional<NodeRow> rowOfNode(int node) const {
        return rows_.rowOfNode(network_.hierarchy(), node);
    }
    // The hierarchy node of a row, or -1.
    int nodeOfRow(NodeList list, int row) const {
        return rows_.nodeOfRow(network_.hierarchy(), {list, row});
    }
    // When a frame carrying the short address (payload bytes 0-1 of a node-info, node-type,
    // node-data, ADC or announcement frame) last arrived since the port was opened, in wall-clock
    // milliseconds; none when no such frame has come.
    std::optional<qint64> lastFrameFrom(const ShortAddress& address) const;
    // The message log's lines of this opening, read-only: the most recent in memory, all in the
    // journal.
    const LogBook& log() const { return log_; }
    // What the log holds now, for saving (the lines still pending are written to the journal
    // first).
    LogBook::Snapshot logSnapshot() { return log_.snapshot(); }
    // Forgets the log's lines; a new journal starts.
    void clearLog() { log_.clear(); }
    // The short address a row carries (the one its requests go to); 0000 out of range.
    ShortAddress shortAddressOfRow(NodeList list, int row) const {
        return rows_.shortAddressOf({list, row});
    }

    // Dispatches one frame as a received frame (the receiver calls it; a discovery's replies go
    // through it too, but for their table part, which the discovery takes itself).
    void dispatchFrame(const Frame& frame);
    // The rows of the discovery's nodes, added to the lists (a discovery does it, queued, when
    // it has found its nodes), and the hierarchy made anew.
    void addDiscoveredRows();

    // ---- The adapter's configuration ----
    // Testing Port, Scan and Set All: each on a port of its own, made by the session's port
    // provider (never the session's port, which may stay open meanwhile), on the session's clock,
    // and each giving back what the adapter answered, decoded.
    //
    // The identity (config/IdentityReader): the request at the settings and the second that
    // follows, the reply's first keep bytes kept. A port that will not open gives its error at
    // once (the task is then ready). One reading at a time: the next one, or stopIdentify(), ends
    // a running one at once, and its task gives a reading marked stopped.
    QCoro::Task<IdentityReading> identifyAdapter(std::string portName, LineSettings settings,
                                                 std::size_t keep);
    bool identifyRunning() const { return identity_ && identity_->running(); }
    void stopIdentify();
    // The scan (config/ScanJob) of the ports, in list order, to its end; progress as it goes.
    // One at a time: a scan started while one runs cancels that one first. cancelAdapterScan()
    // stops it at once (its result then says Cancelled).
    QCoro::Task<ScanResult> scanAdapter(std::vector<std::string> portNames, bool flowControl,
                                        ScanMode mode,
                                        std::function<void(const ScanProgress&)> progress);
    bool adapterScanRunning() const { return adapterScan_ && adapterScan_->running(); }
    void cancelAdapterScan();
    // Set All (config/AdapterSettingsWrite) over the port reached at `reach`: its three writes
    // and their pauses, blocking as they have always been; the outcome once they are done.
    AdapterSettingsResult writeAdapterSettings(const std::string& portName,
                                               const LineSettings& reach,
                                               const AdapterSettings& settings);

  private:
    std::unique_ptr<IdentityReader> identity_;  // made at the first reading
    // The running scan, or the last one (a scan is replaced when the next one starts).
    std::unique_ptr<ScanJob> adapterScan_;

  signals:
    // The status line's text (and its second line), as the port reports it.
    void status(const QString& text, const QString& hint);
    // An error for a box: the window shows its text, the command line maps its kind to an exit
    // code (synchronous: the caller waits until it returns). A lost port is not one: it is
    // reported by the status and portLost.
    void message(const pellicor::SessionError& error);
    void jobStarted(pellicor::JobKind kind);
    void jobProgress(const pellicor::JobProgress& progress);
    // After the job has ended; the next one may start from here.
    void jobEnded(pellicor::JobKind kind, pellicor::JobEnd end);
    // The port went away on its own; a job on it has ended PortLost.
    void portLost();
    // The rows of a discovery's nodes are in.
    void nodesReady();
    // A node announced itself (its row added or updated).
    void nodeAnnounced(const pellicor::ShortAddress& address, const pellicor::IeeeAddress& ieee,
                       std::uint8_t deviceType);
    // A line for the message log (also added to log()), with its arrival time (wall-clock
    // milliseconds).
    void logLine(const QString& line, qint64 arrivedMs);
    // A turn of received frames begins / ends (their log lines belong together).
    void batchBegins();
    void batchEnds();
    // Typed events of the received frames.
    void adcValue(const pellicor::ShortAddress& node, std::uint16_t value, qint64 arrivedMs);
    // The poller's request to the node written at requestWallMs has ended: its reply, or none
    // (2.7 s passed, the node's next request was written, the port was lost or closed).
    void polledAdc(const pellicor::ShortAddress& node, qint64 requestWallMs,
                   const pellicor::AdcRead& read);
    void nodeData(const pellicor::ShortAddress& node, const QByteArray& data, qint64 arrivedMs);
    void serialSettingsReply(const QByteArray& text, qint64 arrivedMs);
    void fileBlockSaved(const QString& path, qsizetype bytes, bool started);
    // Every frame dispatched, whole, with its arrival time.
    void frameReceived(const pellicor::Frame& frame, qint64 arrivedMs);
    // The settings of a node were stored under its IEEE address (name and texts changed).
    void nodeSettingsStored(const pellicor::IeeeAddress& ieee, const QString& name);

  private:
    // One of the poller's requests, written, waiting on the link for its reply: the poller's
    // `missed` ends it early.
    struct PolledRead {
        ShortAddress node{};
        qint64 requestWallMs = 0;
        ReplyWaits::Id wait = 0;
    };
    void AwaitPolledReply(const ShortAddress& node, qint64 requestWallMs);

    void StartJob(JobKind kind, std::unique_ptr<Job> job);
    // A received frame: its log line, rows, samples, signals and file block, and (tablePart)
    // what it changes in the network state's table and address list.
    void Dispatch(const Frame& frame, bool tablePart);
    void OnNodeAnnounce(const std::vector<std::uint8_t>& copy);
    // A file block (command 0x46) as a received frame's working copy gives it.
    void SaveFileBlock(const std::vector<std::uint8_t>& copy);
    void AppendLog(const QString& line);
    void OnPortLost();
    // A job's write failed because the port has gone: the loss is reported at once.
    void OnPortGoneInWrite();
    std::optional<HierarchyModel::Stored> StoredFor(const QString& ieeeText) const;
    QString NameFor(const QString& ieeeText) const;
    // The trends' rows take the IEEE addresses and names their nodes' list rows show (or the
    // node table and Manager.ini give, for a node without a row).
    void DescribeTrendNodes();
    // The same for one trend row (none for -1).
    void DescribeTrendNode(int row);

    PortProvider& ports_;
    Clock& clock_;
    FileLocations files_;
    Recording recording_{clock_};  // before the link: its recorder feeds it to the end
    AdapterLink link_{ports_, clock_, *this};
    LastFrame lastFrame_;
    NetworkState network_;  // the node table, address list, hierarchy, when nodes were heard
    NodeRows rows_{files_.settingsDir};  // the two node lists' rows
    LogBook log_;
    bool inBatch_ = false;  // a turn of received frames is being dispatched
    TrendNodes trends_;
    bool trendCapLogged_ = false;  // the log said the trends took no more reply-only nodes
    AdcPoller poller_;
    bool addShortAddressSent_ = true;  // the box is checked at start
    QString receivedFileName_;
    std::optional<std::int64_t> arrivalMs_;  // of the frame being dispatched
    std::list<PolledRead> polled_;           // in the order they were written
    JobKind jobKind_ = JobKind::None;
    // The running job, or the last one that ran (a job is replaced when the next one starts).
    std::unique_ptr<Job> job_;
};

}  // namespace pellicor
