#pragma once
// A real mosquitto broker for the tests, on a free loopback port with a configuration of its own
// in a temporary folder (never a system broker, never another address), stopped by its process
// id; and a subscriber on libmosquitto's own thread that keeps every message it gets.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <mutex>
#include <vector>

struct mosquitto;
struct mosquitto_message;

namespace pellicor::test {

class Broker {
  public:
    Broker();
    ~Broker();
    // Starts mosquitto (again, on the same port and with the same persistence file after stop()).
    // False when it is not installed or does not listen in time.
    bool start();
    // SIGTERM (mosquitto saves its persistence file) and a bounded wait.
    void stop();
    int port() const { return port_; }
    QString url() const { return QStringLiteral("mqtt://127.0.0.1:%1").arg(port_); }
    QString log() const;

    // A second listener on its own port that speaks TLS, with a certificate for 127.0.0.1 from a
    // certificate authority made for the test (openssl). Before start(); false when openssl
    // cannot make them.
    bool addTlsListener();
    int tlsPort() const { return tlsPort_; }
    QString tlsUrl() const { return QStringLiteral("mqtts://127.0.0.1:%1").arg(tlsPort_); }
    // The authority's certificate, for the client's --mqtt-ca.
    QString caFile() const { return dir_.filePath(QStringLiteral("ca.pem")); }
    // Another authority's, which signed nothing the broker shows.
    QString otherCaFile() const { return dir_.filePath(QStringLiteral("other-ca.pem")); }

  private:
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
    int tlsPort_ = 0;
};

struct Received {
    QString topic;
    QByteArray payload;
    bool retained = false;
};

class Subscriber {
  public:
    // persistent: a session the broker keeps while this client is away (QoS 1 messages wait).
    Subscriber(int port, const QString& clientId, bool persistent);
    ~Subscriber();
    // Subscribes to the filter at QoS 1 and waits until the broker has confirmed it.
    bool subscribe(const QString& filter, int timeoutMs = 5000);
    std::vector<Received> messages() const;
    // The messages of one topic, in order.
    std::vector<QByteArray> payloads(const QString& topic) const;
    // The last message of a topic (empty when none).
    QByteArray last(const QString& topic) const;
    bool connected() const;

  private:
    static void OnMessage(mosquitto*, void* self, const mosquitto_message* m);
    static void OnConnect(mosquitto*, void* self, int rc);
    static void OnDisconnect(mosquitto*, void* self, int rc);
    static void OnSubscribe(mosquitto*, void* self, int, int, const int*);

    mosquitto* client_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<Received> messages_;
    bool connected_ = false;
    int subscribed_ = 0;
    QString filter_;
};

// A free TCP port on 127.0.0.1 (bound and released at once).
int FreeLoopbackPort();

}  // namespace pellicor::test
