// pellicor-cli watch: unattended polling with availability, the history and MQTT.

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <memory>

#include "cli/Commands.h"
#include "cli/NodeArgument.h"
#include "cli/Output.h"
#include "cli/Runtime.h"
#include "cli/StoredSettings.h"
#include "cli/WatchSettings.h"
#include "network/HierarchyModel.h"
#include "protocol/Commands.h"
#include "trends/AdcPoller.h"
#include "watch/HistoryRecorder.h"
#include "watch/HistoryStore.h"
#include "watch/MqttClient.h"
#include "watch/WatchTopics.h"

namespace pellicor::cli {

namespace {

constexpr std::uint32_t kReopenMs = 5000;  // the adapter away: the next try
constexpr int kMissesToOffline = 3;        // polls in a row without a reply
constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;
constexpr int kMqttStopMs = 2000;  // what waits for the broker at a stop

QString ShortText(const ShortAddress& a) {
    return QString::fromStdString(ShortAddressText(a));
}

// Keeps one adapter session alive until an interrupt. run() wires the signals and calls TryOpen(),
// which opens the port and runs a discovery; Discovered() then fills nodes_ and starts polling.
// Samples, announcements and data go through Seen(), missed polls through the miss counter, and
// both end in SetAvailable(). A lost port or a failed write goes to PortAway(), which arms a timer
// that leads back to TryOpen(). nodes_ outlives these rounds, so a node keeps its state while the
// adapter is away.
class Watch final : public QObject {
  public:
    Watch(Runtime& rt, WatchSettings settings)
        : rt_(rt), s_(std::move(settings)), history_(rt.clock) {}

    int run();

  private:
    struct Node {
        WatchedNode node;
        ShortAddress address{};
        // Set by Discovered() or by an announcement and not cleared afterwards, so a node once
        // chosen stays in the polling list across reconnects.
        bool polled = false;
        // Polls missed in a row; Seen() puts it back to 0.
        int misses = 0;
        // True once the discovery payload has gone out on the current broker connection;
        // PublishAll() clears it at each connect.
        bool published = false;
    };

    void Event(const QString& text) {
        rt_.error(IsoTimeText(rt_.clock.wallMs()) + QLatin1Char(' ') + text);
    }
    void TryOpen();
    void Discovered();
    void PortAway();
    void Seen(const ShortAddress& address, std::int64_t wallMs);
    Node& NodeFor(const ShortAddress& address);
    void SetAvailable(Node& n, bool available, std::int64_t wallMs, const QString& why);
    void PublishNode(Node& n);
    void PublishAll();
    // Does nothing when no broker is configured, so callers need not check mqtt_ first.
    void Publish(const QString& topic, const QByteArray& payload) {
        if (mqtt_)
            mqtt_->publish(topic, payload, true);
    }
    void Prune();
    void StartPolling();

    Runtime& rt_;
    WatchSettings s_;
    HistoryStore history_;
    std::unique_ptr<MqttClient> mqtt_;
    QEventLoop loop_;
    QHash<QString, Node> nodes_;  // by short address text
    // The addresses of the nodes whose polled flag is set, in the form startPolling() takes.
    // Discovered() rebuilds it, and an announcement appends to it.
    std::vector<ShortAddress> polled_;
    bool autoNodes_ = true;  // every end device, also those that join later
    bool away_ = false;      // said once until the adapter is back
    bool stopping_ = false;
    // Holds a value only while a reopen timer is pending, which lets PortAway() see that a try is
    // already due.
    std::optional<Clock::TimerId> reopen_;
    std::optional<Clock::TimerId> prune_;
};

// Finds or creates the entry. The reference points into nodes_, so don't keep it across a call
// that may insert another address; a later NodeFor() for the same address inserts nothing.
Watch::Node& Watch::NodeFor(const ShortAddress& address) {
    const QString key = ShortText(address);
    auto it = nodes_.find(key);
    if (it == nodes_.end()) {
        Node n;
        n.address = address;
        n.node.shortText = key;
        it = nodes_.insert(key, n);
    }
    return it.value();
}

void Watch::PublishNode(Node& n) {
    // Topics are built from the IEEE address. A node known only by its short address is therefore
    // not published until a discovery or an announcement supplies the IEEE address.
    if (!mqtt_ || n.node.ieeeText.isEmpty())
        return;
    Publish(NodeTopic(s_.bridgeName, n.node.ieeeText), NodePayload(n.node));
    Publish(AvailabilityTopic(s_.bridgeName, n.node.ieeeText),
            n.node.available ? QByteArrayLiteral("online") : QByteArrayLiteral("offline"));
    // Only polled nodes get a discovery payload, once per broker connection, whereas state and
    // availability above go out on every call.
    if (n.polled && !n.published) {
        const TrendScale scale = rt_.session.trends().scales().load(n.node.ieeeText);
        Publish(DiscoveryTopic(n.node.ieeeText), DiscoveryPayload(s_.bridgeName, n.node, scale));
        n.published = true;
    }
}

void Watch::PublishAll() {
    Publish(BridgeStateTopic(s_.bridgeName), QByteArrayLiteral("online"));
    for (Node& n : nodes_) {
        n.published = false;  // the broker may have lost its retained messages
        PublishNode(n);
    }
}

void Watch::SetAvailable(Node& n, bool available, std::int64_t wallMs, const QString& why) {
    // Only a change is logged, recorded and published. The handlers can thus call this for every
    // sample and every further missed poll without repeating the event.
    if (n.node.available == available)
        return;
    n.node.available = available;
    // All four texts go into one arg() call, so a percent sign inside one of them is not taken for
    // a placeholder.
    Event(QStringLiteral("%1%2 %3%4")
              .arg(n.node.shortText,
                   n.node.ieeeText.isEmpty() ? QString()
                                             : QStringLiteral(" (%1)").arg(n.node.ieeeText),
                   available ? QStringLiteral("online") : QStringLiteral("offline"),
                   why.isEmpty() ? QString() : QStringLiteral(": ") + why));
    history_.addAvailability({wallMs, n.node.shortText, n.node.ieeeText, available});
    PublishNode(n);
}

void Watch::Seen(const ShortAddress& address, std::int64_t wallMs) {
    Node& n = NodeFor(address);
    // Any sign of life ends the run of misses, not only a poll reply: two misses followed by a
    // data frame count from 0 again.
    n.misses = 0;
    n.node.lastSeenMs = wallMs;
    SetAvailable(n, true, wallMs, QString());
}

void Watch::Prune() {
    // The timer that led here has fired, so its id is dropped before a new one is stored; run()
    // also calls this directly, with no timer set.
    prune_.reset();
    // kDayMs is 64 bits wide because the product outgrows 32: 30 days are already 2,592,000,000
    // ms.
    const int removed = history_.pruneBefore(rt_.clock.wallMs() - s_.keepDays * kDayMs);
    if (removed > 0)
        Event(QStringLiteral("history: %1 records older than %2 days removed")
                  .arg(removed)
                  .arg(s_.keepDays));
    prune_ = rt_.clock.callAfter(static_cast<std::uint32_t>(kDayMs), [this] { Prune(); });
}

// Called again whenever polled_ changes, to hand the whole list to the session. An empty list
// stops polling instead.
void Watch::StartPolling() {
    const AdcPoller& poller = rt_.session.poller();
    if (polled_.empty()) {
        rt_.session.stopPolling();
        return;
    }
    // Seconds may be fractional: 2.5 becomes 2500 ms. Anything under 1 ms is cut to 0, which the
    // max() below raises to 1.
    const auto periodMs = static_cast<std::uint32_t>(s_.everySeconds * 1000.0);
    if (rt_.session.startPolling(polled_, std::max<std::uint32_t>(periodMs, 1)) &&
        poller.stretched()) {
        // The period asked for can be too short for the number of nodes. At 100 ms each, 50 nodes
        // need 5 s, so a period of 2 s cannot be kept and the log tells the real one.
        Event(QStringLiteral("asking every %1 s: %2 nodes take 100 ms each")
                  .arg(poller.effectivePeriodMs() / 1000.0)
                  .arg(polled_.size()));
    }
}

void Watch::TryOpen() {
    reopen_.reset();
    if (stopping_)
        return;
    const Invocation& inv = s_.invocation;
    const auto failure = rt_.session.openPort(inv.port.toStdString(), inv.line.baudIndex,
                                              inv.line.dataModeIndex, inv.line.flow);
    if (failure) {
        // The failure is logged on the first try only; later tries stay silent until the port
        // opens and away_ is cleared.
        if (!away_) {
            Event(QStringLiteral("%1; trying again every 5 s").arg(failure->text));
            away_ = true;
        }
        reopen_ = rt_.clock.callAfter(kReopenMs, [this] { TryOpen(); });
        return;
    }
    if (away_)
        Event(QStringLiteral("the adapter is back on %1").arg(inv.port));
    // Cleared before the discovery, so that a loss during it is reported as a new one.
    away_ = false;
    rt_.session.discardPendingInput();
    rt_.clearPortLost();
    const int code = rt_.discover();
    // An interrupt can arrive while discover() is running, so stopping_ is looked at again before
    // its result is used.
    if (stopping_ || code == kExitInterrupted) {
        loop_.quit();
        return;
    }
    if (code != kExitDone) {
        PortAway();
        return;
    }
    Discovered();
}

// Merges the discovered hierarchy into nodes_, settles which nodes to poll, then starts the
// receiver and the polling. Nodes from an earlier round that are absent now are neither removed
// nor marked offline here; if polled, they go offline through their misses.
void Watch::Discovered() {
    const auto& found = rt_.session.hierarchy().nodes();
    int present = 0;
    for (const HierarchyModel::Node& h : found) {
        if (!h.present)
            continue;
        ++present;
        Node& n = NodeFor(h.shortAddress);
        n.node.ieeeText = h.ieeeText;
        n.node.type = DeviceTypeWord(h.deviceType);
        n.node.name = h.name;
        // parent is an index into the same list, and a negative value means there is no parent.
        n.node.parentText = h.parent >= 0
                                ? ShortText(found[static_cast<std::size_t>(h.parent)].shortAddress)
                                : QString();
        if (autoNodes_ && h.deviceType == kTypeEndDevice)
            n.polled = true;
        // Comes after the fields above are filled in, because a change to online writes the IEEE
        // address to the history and publishes the node at once.
        Seen(h.shortAddress, rt_.clock.wallMs());
    }
    if (!autoNodes_) {
        for (const QString& argument : s_.nodes) {
            const auto spec = ParseNode(argument);
            if (!spec)
                continue;
            const auto matches = MatchNodes(*spec, found);
            if (matches.empty() && spec->kind == NodeSpec::Kind::Short) {
                NodeFor(spec->shortAddress).polled = true;  // asked for whether found or not
            } else if (matches.empty()) {
                // A node named in another way than by short address can't be polled without a
                // match. It is looked up again at the next discovery, not when it announces
                // itself.
                Event(NotFoundText(*spec));
            } else {
                for (const HierarchyModel::Node* m : matches)
                    NodeFor(m->shortAddress).polled = true;
            }
        }
    }
    polled_.clear();
    for (const Node& n : nodes_) {
        if (n.polled)
            polled_.push_back(n.address);
    }
    // The hash yields its nodes in no fixed order; sorting gives the same polling order on every
    // run.
    std::sort(polled_.begin(), polled_.end());
    Event(QStringLiteral("%1 nodes found; polling %2 every %3 s")
              .arg(present)
              .arg(polled_.size())
              .arg(s_.everySeconds));
    // Published once more because nodes named by the user got their polled flag only after Seen(),
    // and the discovery payload depends on that flag.
    for (Node& n : nodes_)
        PublishNode(n);
    rt_.session.startReceiver();
    StartPolling();
}

// May run more than once for a single loss, for instance from portLost and again when discover()
// fails. away_ keeps the message single and reopen_ keeps the timer single.
void Watch::PortAway() {
    rt_.session.stopPolling();
    rt_.session.stopReceiver();
    rt_.session.closePort();
    if (stopping_)
        return;
    if (!away_) {
        Event(QStringLiteral("the adapter went away; trying again every 5 s"));
        away_ = true;
    }
    if (!reopen_)
        reopen_ = rt_.clock.callAfter(kReopenMs, [this] { TryOpen(); });
}

int Watch::run() {
    // Every argument is checked before a folder, file or connection is touched, so a typing error
    // ends the command without side effects.
    for (const QString& argument : s_.nodes) {
        QString why;
        if (!ParseNode(argument, &why)) {
            rt_.error(QStringLiteral("'%1' names no node: %2").arg(argument, why));
            return kExitUsage;
        }
    }
    autoNodes_ = s_.nodes.isEmpty();

    const QFileInfo info(s_.historyFile);
    if (!QDir().mkpath(info.absolutePath())) {
        rt_.error(QStringLiteral("Cannot make the folder %1").arg(info.absolutePath()));
        return kExitFile;
    }
    QString error;
    if (!history_.open(s_.historyFile, &error)) {
        rt_.error(error);
        return kExitFile;
    }
    connect(&history_, &HistoryStore::writeFailed, this,
            [this](const QString& why) { Event(why); });

    if (!s_.mqttUrl.isEmpty()) {
        MqttOptions options;
        if (!ParseMqttUrl(s_.mqttUrl, &options, &error)) {
            rt_.error(error);
            return kExitUsage;
        }
        options.caFile = s_.mqttCaFile;
        // A broker drops an existing connection when another client arrives with the same id, so
        // two watches on one broker need different bridge names.
        options.clientId = QStringLiteral("pellicor-%1").arg(s_.bridgeName);
        options.userName = s_.mqttUser;
        options.password = s_.mqttPassword;
        // The broker itself sends this "offline" if the connection breaks without a proper
        // goodbye. It uses the topic on which PublishAll() says "online".
        options.willTopic = BridgeStateTopic(s_.bridgeName);
        options.willPayload = QByteArrayLiteral("offline");
        mqtt_ = std::make_unique<MqttClient>(rt_.clock, options);
        connect(mqtt_.get(), &MqttClient::connectedChanged, this, [this](bool up) {
            Event(up ? QStringLiteral("MQTT: connected to %1").arg(s_.mqttUrl)
                     : QStringLiteral("MQTT: the connection to %1 is lost").arg(s_.mqttUrl));
            if (up)
                PublishAll();
        });
        connect(mqtt_.get(), &MqttClient::connectionFailed, this,
                [this](const QString& why, std::uint32_t retryMs) {
                    Event(QStringLiteral("MQTT: %1: %2; trying again in %3 s")
                              .arg(s_.mqttUrl, why)
                              .arg(retryMs / 1000));
                });
        connect(mqtt_.get(), &MqttClient::droppedMessages, this, [this](std::uint64_t total) {
            // Said at the first drop and then at every thousandth, so a long outage is not a
            // flood of lines.
            if (total == 1 || total % 1000 == 0)
                Event(QStringLiteral("MQTT: the queue is full; %1 messages dropped").arg(total));
            Publish(BridgeDroppedTopic(s_.bridgeName), QByteArray::number(total));
        });
        mqtt_->start();
    }

    AdapterSession& session = rt_.session;
    const AdcPoller& poller = session.poller();
    // Samples and log lines go into the history as the window keeps them.
    HistoryRecorder recorder(session, history_);
    connect(&session, &AdapterSession::adcValue, this,
            [this](const ShortAddress& node, std::uint16_t value, qint64 arrivedMs) {
                // Seen() goes first: it creates the entry if needed, so the reference taken next
                // stays valid.
                Seen(node, arrivedMs);
                Node& n = NodeFor(node);
                if (mqtt_ && !n.node.ieeeText.isEmpty()) {
                    const TrendScale scale = rt_.session.trends().scales().load(n.node.ieeeText);
                    Publish(AdcTopic(s_.bridgeName, n.node.ieeeText),
                            AdcPayload(arrivedMs, value, scale));
                }
            });
    connect(&poller, &AdcPoller::missed, this, [this](const ShortAddress& node, qint64) {
        Node& n = NodeFor(node);
        // The first two misses change nothing and the third turns the node offline. Later ones
        // still count, but SetAvailable() returns early.
        if (++n.misses >= kMissesToOffline)
            SetAvailable(n, false, rt_.clock.wallMs(),
                         QStringLiteral("%1 polls without a reply").arg(n.misses));
    });
    connect(&session, &AdapterSession::nodeAnnounced, this,
            [this](const ShortAddress& address, const IeeeAddress& ieee, std::uint8_t type) {
                Node& n = NodeFor(address);
                // Worked out before polled is set below. A node that announces itself again is
                // already polled and must not enter polled_ twice.
                const bool added = autoNodes_ && type == kTypeEndDevice && !n.polled;
                n.node.ieeeText = QString::fromStdString(IeeeAddressText(ieee));
                n.node.type = DeviceTypeWord(type);
                if (const auto stored = LoadStoredSettings(rt_.files, n.node.ieeeText))
                    n.node.name = stored->name;
                Seen(address, rt_.clock.wallMs());
                if (added) {
                    n.polled = true;
                    polled_.push_back(address);
                    Event(QStringLiteral("%1 (%2) joined; polling it too")
                              .arg(n.node.shortText, n.node.ieeeText));
                    StartPolling();
                }
                PublishNode(n);
            });
    connect(&session, &AdapterSession::nodeData, this,
            [this](const ShortAddress& node, const QByteArray&, qint64 at) { Seen(node, at); });
    connect(&session, &AdapterSession::portLost, this, [this] { PortAway(); });
    connect(&poller, &AdcPoller::stopped, this, [this](PollStop reason) {
        if (reason == PollStop::WriteFailed) {
            Event(QStringLiteral("writefile error"));
            PortAway();
        }
    });
    connect(&rt_.interrupts, &Interrupts::interrupted, this, [this] {
        stopping_ = true;
        loop_.quit();
    });

    // The handlers above are connected by now, which matters because TryOpen() runs a whole
    // discovery before the event loop starts.
    Prune();
    TryOpen();
    // A quit() made before exec() has no effect, so an interrupt during the first discovery has to
    // be caught here or the loop would run on.
    if (!stopping_ && !rt_.interrupted())
        loop_.exec();
    // Also covers the ways here that skipped the interrupt handler, so that PortAway() arms no new
    // timer during the shutdown.
    stopping_ = true;

    session.stopPolling();
    session.stopReceiver();
    if (reopen_)
        rt_.clock.cancel(*reopen_);
    if (prune_)
        rt_.clock.cancel(*prune_);
    // Flushed only after polling and receiver have stopped, so that the last samples are included.
    if (!history_.flush(&error))
        rt_.error(error);
    history_.close();
    if (mqtt_) {
        mqtt_->disconnect(this);  // a clean stop is no lost connection
        // Sent explicitly because a broker discards the will when a client disconnects properly.
        // It must be queued before stop(), which gives delivery up to 2 s.
        Publish(BridgeStateTopic(s_.bridgeName), QByteArrayLiteral("offline"));
        if (!mqtt_->stop(kMqttStopMs) && mqtt_->queued() > 0)
            Event(QStringLiteral("MQTT: %1 messages were not delivered").arg(mqtt_->queued()));
    }
    Event(QStringLiteral("stopped"));
    return kExitDone;
}

}  // namespace

int RunWatch(const Invocation& invocation) {
    // The files are found as every command finds them; the settings may name the port.
    const FileLocations files = FileLocationsFor(QCoreApplication::applicationDirPath());
    QString error;
    int exit = kExitDone;
    auto settings = LoadWatchSettings(invocation, files, &error, &exit);
    if (!settings) {
        PrintError(error, QStringLiteral("see 'pellicor-cli watch --help'"));
        return exit;
    }
    // Runtime reads the invocation before the settings are moved into Watch. Watch holds a
    // reference to rt, so it is declared second and destroyed first.
    Runtime rt(settings->invocation);
    Watch watch(rt, *std::move(settings));
    return watch.run();
}

}  // namespace pellicor::cli
