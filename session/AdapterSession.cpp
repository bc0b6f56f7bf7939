#include "session/AdapterSession.h"

#include <QByteArray>
#include <QMetaObject>
#include <algorithm>
#include <span>
#include <variant>

#include "link/Clock.h"
#include "link/OpenErrorHint.h"
#include "network/DiscoveryJob.h"
#include "network/LogLines.h"
#include "nodes/FileErrors.h"
#include "nodes/FileSendJob.h"
#include "nodes/NodeSettingsStore.h"
#include "nodes/ReceivedFile.h"
#include "protocol/Tables.h"

namespace pellicor {

namespace {

// How long Refresh pauses after closing the port, before it may be reopened.
constexpr std::uint32_t kRefreshPauseMs = 50;
constexpr std::uint32_t kAddShortAddressPauseMs = 100;

// The trend rows of nodes known only from their ADC replies, at most: a garbled or hostile
// adapter can name any short address.
constexpr int kReplyOnlyTrendRows = 1024;

QString ToQString(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The baud code of a baud text by exact comparison; a text that is none of the six rates counts
// as 38400, the rate every unknown choice falls back to.
std::uint8_t BaudCodeForText(const QString& baudText) {
    const auto index = BaudIndexForText(baudText.toStdString());
    return static_cast<std::uint8_t>(index.value_or(3));
}

}  // namespace

AdapterSession::AdapterSession(PortProvider& ports, Clock& clock, FileLocations files,
                               QObject* parent)
    : QObject(parent),
      ports_(ports),
      clock_(clock),
      files_(std::move(files)),
      trends_(files_.settingsDir),
      poller_(clock_, AdcPoller::Link{
                          .isOpen = [this] { return link_.isOpen(); },
                          .sendAdc = [this](const ShortAddress& node) { return sendAdc(node); },
                          .wallMs = [this] { return clock_.wallMs(); },
                      }) {
    link_.setHandlers(AdapterLink::Handlers{
        .status =
            [this](const std::string& text) {
                emit status(QString::fromStdString(text), QString());
            },
        .lost = [this] { OnPortLost(); },
        // A turn of received frames: their log lines belong together, and go to the journal in
        // one write at its end.
        .turnBegins =
            [this] {
                inBatch_ = true;
                emit batchBegins();
            },
        .frame =
            [this](const Frame& frame, std::int64_t arrivedMs) {
                arrivalMs_ = arrivedMs;
                dispatchFrame(frame);
            },
        .turnEnds =
            [this] {
                arrivalMs_.reset();
                inBatch_ = false;
                log_.flush();
                emit batchEnds();
            },
    });
    // A polled node that did not answer leaves a gap in its trend.
    connect(&poller_, &AdcPoller::missed, this, [this](const ShortAddress& node, qint64 requestMs) {
        trends_.addMiss(node, requestMs);
        const auto read = std::find_if(polled_.begin(), polled_.end(), [&](const PolledRead& r) {
            return r.node == node && r.requestWallMs == requestMs;
        });
        if (read != polled_.end())
            link_.endWait(read->wait);
    });
    // Each of the poller's requests, written, waits for its reply on the link as a read does; its
    // end is told by polledAdc.
    connect(&poller_, &AdcPoller::requestWritten, this,
            [this](const ShortAddress& node, qint64 wallMs) { AwaitPolledReply(node, wallMs); });
    network_.hierarchy().setStoredLookup(
        [this](const QString& ieeeText) { return StoredFor(ieeeText); });
    link_.setRecordSink([this](const FrameRecord& record) { recording_.append(record); });
}

AdapterSession::~AdapterSession() {
    poller_.stop();
    if (job_ && job_->running())
        job_->cancel();
    releasePort();
    // The adapter's configuration ends too, its awaiters told (stopped, cancelled).
    stopIdentify();
    cancelAdapterScan();
}

// ---- The port ----------------------------------------------------------------------------------

std::vector<std::string> AdapterSession::listPorts() {
    return link_.listPorts();
}

std::optional<OpenFailure> AdapterSession::openPort(const std::string& name, int baudIndex,
                                                    int dataModeIndex, bool flowControl) {
    if (!link_.open(name)) {
        const int code = link_.lastOpenError();
        OpenFailure failure{QStringLiteral("Open port error!!"), OpenErrorHint(code), code};
        emit status(failure.text, failure.hint);
        return failure;
    }
    QString reported;
    const QMetaObject::Connection watch =
        connect(this, &AdapterSession::status, this,
                [&reported](const QString& text, const QString&) { reported = text; });
    const bool configured = link_.configure(baudIndex, dataModeIndex, flowControl);
    disconnect(watch);
    if (!configured)
        return OpenFailure{reported, QString(), 0};  // the port is closed again
    // A new opening: the trends of the last one go.
    trends_.clear();
    trendCapLogged_ = false;
    return std::nullopt;
}

void AdapterSession::refresh() {
    poller_.stop(PollStop::PortClosed);
    link_.close();
    rows_.clear();
    network_.refresh();
    log_.clear();
    clock_.sleepMs(kRefreshPauseMs);
}

void AdapterSession::closePort() {
    refresh();
    network_.reset();
}

void AdapterSession::releasePort() {
    link_.close();
}

void AdapterSession::discardPendingInput() {
    link_.discardPendingInput();
}

void AdapterSession::startReceiver() {
    link_.startReceiver();
}

void AdapterSession::stopReceiver() {
    link_.stopReceiver();
}

void AdapterSession::OnPortLost() {
    // SerialPort has closed the port and reported why. A job on it ends at once, with that one
    // report.
    if (jobRunning())
        job_->portLost();
    poller_.stop(PollStop::PortLost);
    stopReceiver();  // the reads waiting end, the port lost
    emit portLost();
}

void AdapterSession::OnPortGoneInWrite() {
    // The device has noted its loss and would report it from the event loop; a window that closes
    // the port on the job's end would drop that report. It is made here, once, as the lost
    // handler makes it: closing the port first drops the device's own.
    link_.portGone();
}

// ---- Jobs --------------------------------------------------------------------------------------

bool AdapterSession::jobRunning() const {
    return job_ && job_->running();
}

void AdapterSession::cancelJob() {
    if (jobRunning())
        job_->cancel();
}

const FileSendJob* AdapterSession::sendJob() const {
    return jobKind_ == JobKind::Send ? static_cast<const FileSendJob*>(job_.get()) : nullptr;
}

std::optional<DiscoveryResult> AdapterSession::discoveryResult() const {
    if (jobKind_ != JobKind::Discovery || !job_)
        return std::nullopt;
    return static_cast<const DiscoveryJob*>(job_.get())->result();
}

void AdapterSession::StartJob(JobKind kind, std::unique_ptr<Job> job) {
    job_ = std::move(job);  // a job that has ended is replaced here, never while it runs
    jobKind_ = kind;
    job_->setFinishedHandler([this, kind](JobEnd end) {
        poller_.setPaused(false);
        emit jobEnded(kind, end);
    });
    // Polling waits while a job has the port.
    poller_.setPaused(true);
    emit jobStarted(kind);
    job_->start();
}

void AdapterSession::startDiscovery() {
    if (jobRunning())
        return;
    const std::uint64_t ticket = network_.prepareDiscovery();
    StartJob(JobKind::Discovery,
             std::make_unique<DiscoveryJob>(DiscoveryContext{
                 .link = link_.line(),
                 .clock = clock_,
                 .table = network_.table(),
                 .addressList = network_.addressList(),
                 .lastFrame = lastFrame_,
                 // The job takes the table part of its replies itself. Dispatched, a reply may
                 // be what a read waits for.
                 .deliver =
                     [this](const Frame& frame) {
                         Dispatch(frame, false);
                         link_.offer(frame, clock_.wallMs());
                     },
                 .found = [this, ticket](
                              const DiscoveryResult& result) { network_.apply(result, ticket); },
                 .message = [this](const SessionError& error) { emit message(error); },
                 // The rows are filled from the event loop. A port closed before then (by the
                 // user, or gone) drops it.
                 .nodesReady =
                     [this] {
                         const std::uint64_t session = link_.receiverRuns();
                         QMetaObject::invokeMethod(
                             this,
                             [this, session] {
                                 if (session == link_.receiverRuns())
                                     addDiscoveredRows();
                             },
                             Qt::QueuedConnection);
                     },
                 .progress = [this](const JobProgress& progress) { emit jobProgress(progress); },
                 .recorder = &link_.recorder(),
                 .portGone = [this] { OnPortGoneInWrite(); },
             }));
}

void AdapterSession::startSend(std::optional<ShortAddress> destination, const QString& filePath) {
    if (jobRunning())
        return;
    StartJob(JobKind::Send,
             std::make_unique<FileSendJob>(FileSendContext{
                 .link = link_.line(),
                 .clock = clock_,
                 .destination = destination,
                 .filePath = filePath,
                 .message = [this](const SessionError& error) { emit message(error); },
                 .progress = [this](const JobProgress& progress) { emit jobProgress(progress); },
                 .recorder = &link_.recorder(),
             }));
}

// ---- Requests ----------------------------------------------------------------------------------

bool AdapterSession::sendDigital(const ShortAddress& node) {
    return link_.writeBytewise(DigitalRequest(node));
}

bool AdapterSession::sendAdc(const ShortAddress& node) {
    return link_.writeBytewise(AdcRequest(node));
}

namespace {

// What counts as a node's ADC reply: command 0x4D from its short address, carrying the value
// (the address and both value bytes: a shorter reply gives none, never a zero).
ReplyMatch AdcReplyFrom(const ShortAddress& node) {
    return ReplyMatch::Command(CMD_ADC, node).withPayloadAtLeast(4);
}

// A read's answer as an AdcRead.
AdcRead ReadOf(const Answer& answer, bool portOpen) {
    switch (answer.end) {
        case Answer::End::Replied: {
            const PayloadReader reader(answer.frame->bytes);
            const AdcReply reply = DecodeAdc(reader);
            return AdcRead{AdcReading{
                reply.address, static_cast<std::uint16_t>((reply.value[0] << 8) | reply.value[1]),
                answer.arrivedMs}};
        }
        case Answer::End::NotWritten:
            return AdcRead{std::nullopt, portOpen ? ErrorKind::WriteFailed : ErrorKind::PortLost};
        case Answer::End::Stopped:
            return AdcRead{std::nullopt, answer.stopReason == JobEnd::PortLost
                                             ? ErrorKind::PortLost
                                             : ErrorKind::NoReply};
        case Answer::End::NoReply:
            break;
    }
    return AdcRead{};
}

}  // namespace

QCoro::Task<AdcRead> AdapterSession::readAdc(ShortAddress node, std::uint32_t boundMs) {
    const Answer answer = co_await link_.request(AdcRequest(node), AdcReplyFrom(node), boundMs);
    co_return ReadOf(answer, link_.isOpen());
}

void AdapterSession::AwaitPolledReply(const ShortAddress& node, qint64 requestWallMs) {
    // The id is known once awaitReply returns; the wait cannot end before that.
    auto polled = polled_.insert(polled_.end(), PolledRead{node, requestWallMs, 0});
    polled->wait = link_.awaitReply(
        AdcReplyFrom(node), kAdcReplyMs, [this, polled, node, requestWallMs](const Answer& answer) {
            polled_.erase(polled);
            emit polledAdc(node, requestWallMs, ReadOf(answer, link_.isOpen()));
        });
}

TypedSend AdapterSession::sendTypedFrame(std::span<const std::uint8_t> frame) {
    if (jobRunning())
        return TypedSend::JobRunning;
    if (!link_.isOpen())
        return TypedSend::PortClosed;
    return link_.writeBytewise(frame) ? TypedSend::Sent : TypedSend::WriteFailed;
}

void AdapterSession::clearCapture() {
    recording_.clear();
}

bool AdapterSession::setAddShortAddress(bool on) {
    if (!link_.writeBytewise(AddShortAddressRequest(on ? 1 : 0)))
        return false;
    addShortAddressSent_ = on;
    clock_.sleepMs(kAddShortAddressPauseMs);
    return true;
}

int AdapterSession::storedDataMode(const IeeeAddress& ieee) const {
    int dataModeIndex = 0;
    if (NodeSettingsStore(files_.settingsDir)
            .LoadNodeDataMode(QString::fromStdString(IeeeAddressText(ieee)), dataModeIndex) == 0)
        dataModeIndex = 0;
    return dataModeIndex;
}

bool AdapterSession::applyNodeSettings(const NodeSettingsChange& change) {
    const NodeSettings& settings = change.settings;
    const QString ieeeText = QString::fromStdString(IeeeAddressText(change.ieee));
    // The row shows the settings as Manager.ini keeps them (the name on one line).
    NodeSettings stored = settings;
    stored.name = NodeSettingsStore::OneLine(settings.name);
    const QString& name = stored.name;
    const bool flow = settings.flow.value_or(false);
    const QString baudText = ToQString(BaudTextForIndex(settings.baudIndex.value_or(-1)));
    // The node's row: the row it had when the editor opened if that still carries its IEEE
    // address, otherwise the topmost row that does.
    const std::optional<NodeRow> nodeRow = rows_.rowCarrying(change.ieee, change.formerRow);
    ShortAddress address = change.shortAddress;
    if (nodeRow) {
        rows_.showSettings(*nodeRow, name, baudText, flow);
        // An announcement may have given the node a new short address meanwhile.
        address = rows_.shortAddressOf(*nodeRow);
    }
    // Command 0x4A to the node, one byte per write; "writefile error" at the first failed byte,
    // the rest of the frame is then not written.
    const Bytes request =
        SetSerialRequest(address, BaudCodeForText(baudText), flow ? 1 : 0,
                         static_cast<std::uint8_t>(settings.dataModeIndex.value_or(-1) & 0xFF));
    const bool written = link_.writeBytewise(request);
    if (!written)
        emit message(WriteFileError());
    // The settings are never lost without a word: a save that failed names the file and why.
    const NodeSettingsStore store(files_.settingsDir);
    QString error;
    if (!store.Save(ieeeText, stored, &error)) {
        emit message({ErrorKind::FileError, FileErrorText("write", store.filePath(), error)});
    } else {
        if (nodeRow)
            rows_.setStoredSettings(*nodeRow, store.Load(ieeeText));
        network_.hierarchy().storedChanged(change.ieee);
        DescribeTrendNodes();
        emit nodeSettingsStored(change.ieee, name);
    }
    return written;
}

// ---- State -------------------------------------------------------------------------------------

std::optional<HierarchyModel::Stored> AdapterSession::StoredFor(const QString& ieeeText) const {
    const auto settings = NodeSettingsStore(files_.settingsDir).Load(ieeeText);
    if (!settings)
        return std::nullopt;
    return HierarchyModel::Stored{settings->name, settings->description()};
}

std::optional<qint64> AdapterSession::lastFrameFrom(const ShortAddress& address) const {
    return network_.lastHeard(address);
}

void AdapterSession::DescribeTrendNodes() {
    for (int row = 0; row < trends_.count(); ++row)
        DescribeTrendNode(row);
}

void AdapterSession::DescribeTrendNode(int row) {
    if (row < 0 || row >= trends_.count())
        return;
    const TrendNode& node = trends_.node(row);
    if (const auto shown = rows_.rowWithShortAddress(node.address)) {
        const NodeListModel& list = rows(shown->list);
        trends_.setIdentity(row, list.cell(shown->row, column::kMacAddress),
                            list.cell(shown->row, column::kDeviceName));
        return;
    }
    const NodeTable& table = network_.table();
    const int tableCount = std::clamp<int>(table.nodeCount, 0, kNodeTableCapacity);
    for (int k = 0; k < tableCount; ++k) {
        const NodeEntry& entry = table.entries[static_cast<std::size_t>(k)];
        if (entry.shortAddress == node.address && entry.detailsKnown) {
            const QString ieeeText = QString::fromStdString(IeeeAddressText(entry.ieee));
            trends_.setIdentity(row, ieeeText, NameFor(ieeeText));
            return;
        }
    }
}

QString AdapterSession::NameFor(const QString& ieeeText) const {
    const auto texts = NodeSettingsStore(files_.settingsDir).LoadRowTexts(ieeeText);
    return texts ? texts->name : QString();
}

// ---- Rows --------------------------------------------------------------------------------------

void AdapterSession::addDiscoveredRows() {
    const NodeTable& table = network_.table();
    const int count = std::clamp<int>(table.nodeCount, 0, kNodeTableCapacity);
    rows_.addDiscovered(table);
    // The hierarchy has followed the replies; a node left out of a cancelled discovery leaves.
    network_.updateHierarchy();
    // The trends list the discovered nodes in the order discovery found them.
    for (int k = 0; k < count; ++k) {
        const NodeEntry& entry = table.entries[static_cast<std::size_t>(k)];
        if (rowsForDeviceType(entry.deviceType) != nullptr)
            trends_.ensure(entry.shortAddress);
    }
    DescribeTrendNodes();
    emit nodesReady();
}

void AdapterSession::OnNodeAnnounce(const std::vector<std::uint8_t>& copy) {
    const PayloadReader reader(copy);
    if (reader.command() != CMD_NODE_ANNOUNCE)
        return;

    const NodeAnnounce node = DecodeNodeAnnounce(reader);
    // The texts are made once, shared by the row, the hierarchy and the trends.
    const QString shortText = QString::fromStdString(ShortAddressText(node.address));
    const QString ieeeText = QString::fromStdString(IeeeAddressText(node.ieee));
    const std::optional<ShortAddress> formerAddress = rows_.announce(node, shortText, ieeeText);
    network_.hierarchy().announce(node.address, node.ieee, node.deviceType, ieeeText);
    // The trend rows this can change: the node's, and the one of the short address it left.
    DescribeTrendNode(trends_.ensure(node.address, shortText));
    if (formerAddress && *formerAddress != node.address)
        DescribeTrendNode(trends_.find(*formerAddress));
    emit nodeAnnounced(node.address, node.ieee, node.deviceType);
}

// ---- Dispatch ----------------------------------------------------------------------------------

void AdapterSession::AppendLog(const QString& line) {
    const qint64 arrived = arrivalMs_.value_or(clock_.wallMs());
    log_.append(line, arrived);
    if (!inBatch_)
        log_.flush();
    emit logLine(line, arrived);
}

void AdapterSession::dispatchFrame(const Frame& frame) {
    Dispatch(frame, true);
}

void AdapterSession::Dispatch(const Frame& frame, bool tablePart) {
    const qint64 arrived = arrivalMs_.value_or(clock_.wallMs());
    lastFrame_.assign(frame);

    // The working copy: LastFrame's valid bytes, zeros behind them.
    std::vector<std::uint8_t> copy(kFrameCapacity, 0);
    const auto valid = static_cast<std::size_t>(
        std::clamp<std::int32_t>(lastFrame_.length, 0, static_cast<std::int32_t>(kFrameCapacity)));
    std::copy_n(lastFrame_.bytes.begin(), valid, copy.begin());

    const PayloadReader reader(copy);
    network_.heard(reader, arrived);
    emit frameReceived(frame, arrived);
    OnNodeAnnounce(copy);

    switch (reader.command()) {
        case CMD_ADDRESS_LIST:
        case CMD_NODE_TYPE:
        case CMD_NODE_INFO:
            if (tablePart)
                network_.takeReply(copy, valid);
            break;
        case CMD_ADC: {
            const AdcReply reply = DecodeAdc(reader);
            AppendLog(AdcLine(reply));
            // A value needs both of its bytes: a shorter reply gives none (never a zero).
            if (reader.length() >= 4) {
                const auto value =
                    static_cast<std::uint16_t>((reply.value[0] << 8) | reply.value[1]);
                if (trends_.find(reply.address) >= 0 ||
                    trends_.replyOnlyCount() < kReplyOnlyTrendRows) {
                    const int rows = trends_.count();
                    const int row = trends_.addSample(reply.address, arrived, value);
                    if (trends_.count() != rows)
                        DescribeTrendNode(row);
                } else if (!trendCapLogged_) {
                    trendCapLogged_ = true;
                    AppendLog(QStringLiteral("Trends: %1 nodes are known only from their ADC "
                                             "replies, the most kept; replies from further "
                                             "unknown nodes are logged but get no trend row")
                                  .arg(kReplyOnlyTrendRows));
                }
                poller_.noteReply(reply.address);
                emit adcValue(reply.address, value, arrived);
            }
            break;
        }
        case CMD_NODE_DATA: {
            const NodeDataReply reply = DecodeNodeData(reader);
            AppendLog(NodeDataLine(reply));
            emit nodeData(reply.address,
                          QByteArray(reinterpret_cast<const char*>(reply.data.data()),
                                     static_cast<qsizetype>(reply.data.size())),
                          arrived);
            break;
        }
        case CMD_SET_SERIAL: {
            const SetSerialReply reply = DecodeSetSerial(reader);
            AppendLog(SetSerialLine(reply));
            emit serialSettingsReply(QByteArray(reply.text.data(), 2), arrived);
            break;
        }
        case CMD_FILE_DATA:
            SaveFileBlock(copy);
            break;
        default:
            break;
    }
}

void AdapterSession::SaveFileBlock(const std::vector<std::uint8_t>& copy) {
    const auto saved = pellicor::SaveFileBlock(files_.dataDir, receivedFileName_,
                                               DecodeFileData(PayloadReader(copy)));
    if (!saved)
        return;
    if (const auto* error = std::get_if<BlockError>(&*saved)) {
        emit message({ErrorKind::FileError, error->text});
        return;
    }
    const auto& block = std::get<SavedBlock>(*saved);
    emit fileBlockSaved(block.path, block.bytes, block.started);
}

}  // namespace pellicor
