#pragma once
// A publishing MQTT client on libmosquitto, driven from the Qt event loop: the client's socket is
// watched with QSocketNotifiers (mosquitto_loop_read / loop_write) and its keep-alive runs on a
// one-second timer (loop_misc). Nothing is subscribed: the watch only publishes.
//
// Every message goes at QoS 1 and stays in the client's own queue, in order, until the broker has
// acknowledged it (PUBACK). While the broker is away the queue keeps growing up to its bound
// (100,000 by default); past it the oldest message not yet handed to the broker goes, and
// dropped() counts them. The client reconnects after a growing wait: 1 s, doubled after each
// failure, up to 60 s; on each connection every unacknowledged message is sent again (QoS 1 is
// "at least once": the broker may see a message twice, never lose one). Each connection is a new
// libmosquitto client, so what one connection left half-sent cannot be sent twice by the library
// itself besides.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>

#include "link/Clock.h"

struct mosquitto;
class QSocketNotifier;

namespace pellicor {

struct MqttOptions {
    QString host;
    int port = 1883;
    bool tls = false;  // mqtts://
    QString caFile;    // the certificate authority that signed the broker's certificate
    QString clientId;  // fixed, so the broker knows the client again
    QString userName;  // empty: none
    QString password;
    QString willTopic;  // the last will (retained, QoS 1); empty: none
    QByteArray willPayload;
    int keepAliveSeconds = 30;
    std::size_t queueLimit = 100000;
};

// mqtt://HOST[:PORT] or mqtts://HOST[:PORT] (1883 and 8883 by default). False with a sentence in
// error for anything else.
bool ParseMqttUrl(const QString& url, MqttOptions* options, QString* error);

class MqttClient final : public QObject {
    Q_OBJECT
  public:
    static constexpr std::uint32_t kFirstRetryMs = 1000;
    static constexpr std::uint32_t kLastRetryMs = 60000;
    // Messages handed to the library at once; the rest wait in the queue.
    static constexpr std::size_t kWindow = 1000;

    MqttClient(Clock& clock, MqttOptions options, QObject* parent = nullptr);
    ~MqttClient() override;

    // Connects, and keeps connecting until stop().
    void start();
    // Queues one message (QoS 1).
    void publish(const QString& topic, const QByteArray& payload, bool retain);
    // Waits (running the event loop) until the queue is empty or timeoutMs has passed, then
    // disconnects cleanly (the last will is not sent). True when everything went out.
    bool stop(int timeoutMs);

    bool connected() const { return connected_; }
    std::size_t queued() const { return queue_.size(); }
    std::uint64_t dropped() const { return dropped_; }
    std::uint64_t acknowledged() const { return acknowledged_; }

  signals:
    void connectedChanged(bool connected);
    // A connection failed or broke; reason is libmosquitto's text.
    void connectionFailed(const QString& reason, std::uint32_t retryMs);
    // Messages were dropped from a full queue (the total so far).
    void droppedMessages(std::uint64_t total);
    // The queue became empty (everything acknowledged).
    void drained();

  private:
    struct Message {
        QByteArray topic;
        QByteArray payload;
        bool retain = false;
        std::optional<int> mid;  // handed to the library in this connection
    };

    void Connect();
    void Lost(const QString& reason);
    void TearDown();
    void Pump();
    void UpdateWrite();
    void OnRead();
    // One read or write of the library's; false when the connection is gone (then handled).
    bool Step(int (*step)(mosquitto*, int));
    void OnWrite();
    void OnMisc();
    static void OnConnectCallback(mosquitto* m, void* self, int rc);
    static void OnDisconnectCallback(mosquitto* m, void* self, int rc);
    static void OnPublishCallback(mosquitto* m, void* self, int mid);

    Clock& clock_;
    MqttOptions options_;
    mosquitto* client_ = nullptr;
    std::unique_ptr<QSocketNotifier> reader_;
    std::unique_ptr<QSocketNotifier> writer_;
    std::optional<Clock::TimerId> miscTimer_;
    std::optional<Clock::TimerId> retryTimer_;
    std::uint32_t retryMs_ = kFirstRetryMs;
    bool running_ = false;
    bool connected_ = false;
    std::uint64_t generation_ = 0;  // counts the connections torn down
    std::list<Message> queue_;
    std::unordered_map<int, std::list<Message>::iterator> inFlight_;
    std::uint64_t dropped_ = 0;
    std::uint64_t acknowledged_ = 0;
};

}  // namespace pellicor
