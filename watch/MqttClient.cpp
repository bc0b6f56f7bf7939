/*
 * Turns a broker URL into options and carries a queue of messages across successive libmosquitto
 * connections. Connect builds a client and its notifiers; socket events then go through Step into
 * the library, whose callbacks change the shared state. A message stays in queue_ until its
 * acknowledgement, while inFlight_ maps the library's message ids to queue entries for the present
 * connection. Failures meet in Lost, which tears down and, while running_ is set, arms the timer
 * that leads back to Connect.
 */
#include "watch/MqttClient.h"

#include <mosquitto.h>

#include <QEventLoop>
#include <QSocketNotifier>
#include <QUrl>
#include <algorithm>
#include <mutex>

namespace pellicor {

namespace {

// The library must be initialised before its other functions are used, and call_once keeps this to
// a single run however many clients are constructed.
void InitLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// MOSQ_ERR_ERRNO means that the real reason is in errno, so this has to run before another call
// can overwrite it. Callers pass the finished text to Lost, whose teardown comes afterwards.
QString ErrorText(int rc) {
    if (rc == MOSQ_ERR_ERRNO)
        return QString::fromLocal8Bit(strerror(errno));
    return QString::fromUtf8(mosquitto_strerror(rc));
}

}  // namespace

// options must not be null, while error may be. A refusal before the port check leaves options
// untouched; a bad port is found after tls, host and port have been written.
bool ParseMqttUrl(const QString& url, MqttOptions* options, QString* error) {
    const auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("--mqtt %1: %2").arg(url, why);
        return false;
    };
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return fail(QStringLiteral("not a URL (mqtt://HOST[:PORT] or mqtts://HOST[:PORT])"));
    const QString scheme = parsed.scheme().toLower();
    if (scheme != QLatin1String("mqtt") && scheme != QLatin1String("mqtts"))
        return fail(QStringLiteral("the scheme is mqtt:// or mqtts://"));
    if (parsed.host().isEmpty())
        return fail(QStringLiteral("no host"));
    // A password in the URL would stand in the process list and the journal.
    if (!parsed.userInfo().isEmpty())
        return fail(
            QStringLiteral("give the user name and password file in --config, not in "
                           "the URL"));
    if (!parsed.path().isEmpty() && parsed.path() != QLatin1String("/"))
        return fail(QStringLiteral("a broker's URL has no path"));
    if (parsed.hasQuery() || parsed.hasFragment())
        return fail(QStringLiteral("a broker's URL has no query"));
    options->tls = scheme == QLatin1String("mqtts");
    options->host = parsed.host();
    options->port = parsed.port(options->tls ? 8883 : 1883);
    if (options->port <= 0 || options->port > 65535)
        return fail(QStringLiteral("the port is 1 to 65535"));
    return true;
}

MqttClient::MqttClient(Clock& clock, MqttOptions options, QObject* parent)
    : QObject(parent), clock_(clock), options_(std::move(options)) {
    InitLibrary();
}

MqttClient::~MqttClient() {
    running_ = false;
    if (retryTimer_)
        clock_.cancel(*retryTimer_);
    TearDown();
}

void MqttClient::start() {
    if (running_)
        return;
    running_ = true;
    retryMs_ = kFirstRetryMs;
    Connect();
}

void MqttClient::Connect() {
    // Lost returns early while retryTimer_ holds a value, so the fired timer is cleared first;
    // otherwise a failure further down would arrange no retry.
    retryTimer_.reset();
    if (!running_)
        return;
    TearDown();
    // The true asks for a clean session: the broker keeps nothing between connections, and
    // resending rests on queue_ alone.
    client_ = mosquitto_new(options_.clientId.toUtf8().constData(), true, this);
    if (!client_) {
        Lost(QStringLiteral("out of memory"));
        return;
    }
    mosquitto_connect_callback_set(client_, &MqttClient::OnConnectCallback);
    mosquitto_disconnect_callback_set(client_, &MqttClient::OnDisconnectCallback);
    mosquitto_publish_callback_set(client_, &MqttClient::OnPublishCallback);
    // The will, the login and TLS have to be set before connecting. Each step runs only if rc is
    // still success, so the first failure skips the rest and is the one reported.
    int rc = MOSQ_ERR_SUCCESS;
    if (!options_.willTopic.isEmpty()) {
        rc = mosquitto_will_set(client_, options_.willTopic.toUtf8().constData(),
                                static_cast<int>(options_.willPayload.size()),
                                options_.willPayload.constData(), 1, true);
    }
    if (rc == MOSQ_ERR_SUCCESS && !options_.userName.isEmpty()) {
        rc = mosquitto_username_pw_set(client_, options_.userName.toUtf8().constData(),
                                       options_.password.toUtf8().constData());
    }
    if (rc == MOSQ_ERR_SUCCESS && options_.tls) {
        const QByteArray ca = options_.caFile.toLocal8Bit();
        if (ca.isEmpty())
            rc = mosquitto_int_option(client_, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        else
            rc = mosquitto_tls_set(client_, ca.constData(), nullptr, nullptr, nullptr, nullptr);
    }
    if (rc == MOSQ_ERR_SUCCESS) {
        rc = mosquitto_connect_async(client_, options_.host.toUtf8().constData(), options_.port,
                                     options_.keepAliveSeconds);
    }
    if (rc != MOSQ_ERR_SUCCESS) {
        Lost(ErrorText(rc));
        return;
    }
    const int fd = mosquitto_socket(client_);
    if (fd < 0) {
        Lost(QStringLiteral("no socket"));
        return;
    }
    reader_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(reader_.get(), &QSocketNotifier::activated, this, &MqttClient::OnRead);
    writer_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    connect(writer_.get(), &QSocketNotifier::activated, this, &MqttClient::OnWrite);
    // A new notifier starts enabled, so the write one is set at once to what the library needs.
    UpdateWrite();
    miscTimer_ = clock_.callAfter(1000, [this] { OnMisc(); });
}

void MqttClient::TearDown() {
    if (miscTimer_) {
        clock_.cancel(*miscTimer_);
        miscTimer_.reset();
    }
    // The notifiers go before mosquitto_destroy closes the socket, so that neither watches a
    // descriptor that is closed or reused.
    reader_.reset();
    writer_.reset();
    ++generation_;  // what the old connection's callbacks queued no longer applies
    if (client_) {
        mosquitto_destroy(client_);
        client_ = nullptr;
    }
    // What the broker has not acknowledged goes again on the next connection.
    for (Message& m : queue_)
        m.mid.reset();
    // The ids belong to the destroyed client. With them cleared here and in the queue, Pump starts
    // again from the oldest message.
    inFlight_.clear();
}

void MqttClient::Lost(const QString& reason) {
    if (retryTimer_)
        return;  // this connection's loss is being handled already
    TearDown();
    if (connected_) {
        connected_ = false;
        emit connectedChanged(false);
    }
    if (!running_)
        return;
    const std::uint32_t wait = retryMs_;
    // The wait doubles for the next failure, not this one: 1000, 2000, 4000 and so on to 32000,
    // then 60000, since 64000 is over the cap.
    retryMs_ = std::min(retryMs_ * 2, kLastRetryMs);
    retryTimer_ = clock_.callAfter(wait, [this] { Connect(); });
    emit connectionFailed(reason, wait);
}

// A socket is writable nearly all the time, so a write notifier left enabled would keep waking the
// event loop with nothing to send.
void MqttClient::UpdateWrite() {
    if (writer_ && client_)
        writer_->setEnabled(mosquitto_want_write(client_));
}

// A read can bring acknowledgements, which make room in the window; Pump fills it with waiting
// messages.
void MqttClient::OnRead() {
    if (Step(&mosquitto_loop_read))
        Pump();
}

void MqttClient::OnWrite() {
    if (Step(&mosquitto_loop_write))
        UpdateWrite();
}

bool MqttClient::Step(int (*step)(mosquitto*, int)) {
    if (!client_)
        return false;
    const int rc = step(client_, 1);
    if (!client_)
        return false;  // torn down from a callback
    if (rc != MOSQ_ERR_SUCCESS) {
        Lost(ErrorText(rc));
        return false;
    }
    return true;
}

void MqttClient::OnMisc() {
    miscTimer_.reset();
    if (!client_)
        return;
    const int rc = mosquitto_loop_misc(client_);
    if (rc != MOSQ_ERR_SUCCESS && rc != MOSQ_ERR_NO_CONN) {
        Lost(ErrorText(rc));
        return;
    }
    // The keep-alive work may have left a ping to be written.
    UpdateWrite();
    miscTimer_ = clock_.callAfter(1000, [this] { OnMisc(); });
}

void MqttClient::OnConnectCallback(mosquitto* /*m*/, void* self, int rc) {
    auto* client = static_cast<MqttClient*>(self);
    if (rc != 0) {
        // Torn down once the library has returned, unless that connection is gone already.
        const QString reason = QString::fromUtf8(mosquitto_connack_string(rc));
        // TearDown raises generation_, so if it goes from 3 to 4 before the queued call runs, the
        // comparison fails and the newer connection is left alone.
        const std::uint64_t generation = client->generation_;
        QMetaObject::invokeMethod(
            client,
            [client, reason, generation] {
                if (generation == client->generation_)
                    client->Lost(reason);
            },
            Qt::QueuedConnection);
        return;
    }
    client->connected_ = true;
    // The wait returns to its start only once the broker has accepted the client, so repeated
    // refusals keep lengthening it.
    client->retryMs_ = kFirstRetryMs;
    emit client->connectedChanged(true);
    QMetaObject::invokeMethod(
        client, [client] { client->Pump(); }, Qt::QueuedConnection);
    // (Pump does nothing once the connection is gone.)
}

void MqttClient::OnDisconnectCallback(mosquitto* /*m*/, void* self, int rc) {
    auto* client = static_cast<MqttClient*>(self);
    if (rc == 0)
        return;  // asked for by stop()
    const std::uint64_t generation = client->generation_;
    QMetaObject::invokeMethod(
        client,
        [client, generation] {
            if (generation == client->generation_)
                client->Lost(QStringLiteral("the broker closed the connection"));
        },
        Qt::QueuedConnection);
}

void MqttClient::OnPublishCallback(mosquitto* /*m*/, void* self, int mid) {
    auto* client = static_cast<MqttClient*>(self);
    const auto it = client->inFlight_.find(mid);
    if (it == client->inFlight_.end())
        return;
    // The queue entry goes first because its iterator is stored in the map entry erased next. An
    // unknown id is ignored above, so acknowledged_ counts a message once.
    client->queue_.erase(it->second);
    client->inFlight_.erase(it);
    ++client->acknowledged_;
    if (client->queue_.empty())
        emit client->drained();
}

void MqttClient::publish(const QString& topic, const QByteArray& payload, bool retain) {
    queue_.push_back({topic.toUtf8(), payload, retain, std::nullopt});
    if (queue_.size() > options_.queueLimit) {
        // The oldest that the library does not hold yet.
        for (auto it = queue_.begin(); it != queue_.end(); ++it) {
            // The message just added has no id yet, so the search always finds one to drop; if all
            // the others are in flight, it is the new one.
            if (!it->mid) {
                queue_.erase(it);
                ++dropped_;
                emit droppedMessages(dropped_);
                break;
            }
        }
    }
    Pump();
}

void MqttClient::Pump() {
    if (!connected_ || !client_)
        return;
    // With 1,500 messages queued, the first 1,000 are handed over and 500 wait for
    // acknowledgements. A message that fails to publish keeps no id, so a later Pump tries it
    // again.
    for (auto it = queue_.begin(); it != queue_.end() && inFlight_.size() < kWindow; ++it) {
        if (it->mid)
            continue;
        int mid = 0;
        const int rc = mosquitto_publish(client_, &mid, it->topic.constData(),
                                         static_cast<int>(it->payload.size()),
                                         it->payload.constData(), 1, it->retain);
        if (rc != MOSQ_ERR_SUCCESS)
            break;  // the connection's loss is seen by the next read or write
        it->mid = mid;
        // List iterators stay valid while other entries are erased, so acknowledgements may come
        // in any order.
        inFlight_[mid] = it;
    }
    UpdateWrite();
}

bool MqttClient::stop(int timeoutMs) {
    if (retryTimer_) {
        clock_.cancel(*retryTimer_);
        retryTimer_.reset();
    }
    // Without a connection there is no waiting, and what is queued stays unsent. During the wait,
    // drained, a change of connection or the timeout ends the loop, whichever comes first.
    if (connected_ && !queue_.empty()) {
        QEventLoop loop;
        const auto quit = [&loop] { loop.quit(); };
        const QMetaObject::Connection a = connect(this, &MqttClient::drained, &loop, quit);
        const QMetaObject::Connection b = connect(this, &MqttClient::connectedChanged, &loop, quit);
        const Clock::TimerId bound =
            clock_.callAfter(static_cast<std::uint32_t>(std::max(0, timeoutMs)), quit);
        loop.exec();
        clock_.cancel(bound);
        disconnect(a);
        disconnect(b);
    }
    // If the connection was lost during the wait, Lost may have armed a new retry; with running_
    // false, Connect returns at once when it fires.
    running_ = false;
    const bool all = queue_.empty();
    if (client_ && connected_) {
        mosquitto_disconnect(client_);
        mosquitto_loop_write(client_, 1);
    }
    TearDown();
    if (connected_) {
        connected_ = false;
        emit connectedChanged(false);
    }
    return all;
}

}  // namespace pellicor
