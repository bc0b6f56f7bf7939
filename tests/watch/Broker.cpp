/*
 * Sets up a broker process and a recording client so that tests can run against real MQTT traffic.
 * Constructing a Broker picks the port and writes the configuration; addTlsListener() may then
 * append to that file, and start() launches mosquitto on it and returns once the ports accept
 * connections. Because port, configuration and folder belong to the object, stop() followed by
 * start() resumes the same broker. A Subscriber is shared by two threads: libmosquitto's thread
 * fills it through the static callbacks, while the test thread polls it through the accessors, and
 * mutex_ guards what they share.
 */
#include "Broker.h"

#include <mosquitto.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QStandardPaths>

#include "support/SimProcess.h"

namespace pellicor::test {

// Binding to port 0 lets the kernel choose a free port, which getsockname() then reads back. The
// result is 0 when the bind fails, and Broker::start() refuses to run with that.
int FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

namespace {

// A completed connect is the proof that something accepts on the port; the connection is closed at
// once without speaking MQTT.
bool Listens(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

// The fixed paths come first because /usr/sbin is often not in an ordinary user's PATH. An empty
// result means mosquitto was found nowhere.
QString MosquittoProgram() {
    for (const char* path : {"/usr/sbin/mosquitto", "/usr/bin/mosquitto"}) {
        if (QFile::exists(QLatin1String(path)))
            return QLatin1String(path);
    }
    return QStandardPaths::findExecutable(QStringLiteral("mosquitto"));
}

}  // namespace

Broker::Broker() {
    mosquitto_lib_init();
    port_ = FreeLoopbackPort();
    // Started as root, mosquitto would become the user "mosquitto", who may not write its
    // persistence file into our folder: it stays who we are.
    const passwd* me = getpwuid(getuid());
    QFile config(dir_.filePath(QStringLiteral("mosquitto.conf")));
    config.open(QIODevice::WriteOnly);
    // The trailing slash after the folder matters, as mosquitto puts its file name right behind
    // it. With log_dest stderr the log reaches process_, where log() reads it.
    config.write(QStringLiteral("listener %1 127.0.0.1\n"
                                "allow_anonymous true\n"
                                "persistence true\n"
                                "persistence_location %2/\n"
                                "autosave_interval 1\n"
                                "log_dest stderr\n"
                                "user %3\n")
                     .arg(port_)
                     .arg(dir_.path())
                     .arg(QString::fromLocal8Bit(me ? me->pw_name : "root"))
                     .toUtf8());
}

Broker::~Broker() {
    stop();
}

// Has to run before start(), since mosquitto reads the configuration when it is launched.
bool Broker::addTlsListener() {
    // Runs one openssl command inside dir_, so the bare file names below land there. A missing
    // program, a run over 30 s, a crash and a non-zero exit code all give false.
    const auto openssl = [this](const QStringList& arguments) {
        QProcess p;
        p.setWorkingDirectory(dir_.path());
        p.start(QStringLiteral("openssl"), arguments);
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    };
    QFile ext(dir_.filePath(QStringLiteral("server.ext")));
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    ext.write("subjectAltName=IP:127.0.0.1\n");
    ext.close();
    // The order counts: the authority's key and certificate must exist before the last command
    // signs server.csr with them. The chain stops at the first command that fails.
    const bool made =
        openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out",
                 "ca.pem", "-days", "2", "-subj", "/CN=Pellicor test authority"}) &&
        openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "other-ca.key", "-out",
                 "other-ca.pem", "-days", "2", "-subj", "/CN=Another authority"}) &&
        openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out",
                 "server.csr", "-subj", "/CN=127.0.0.1"}) &&
        openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                 "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext"});
    if (!made)
        return false;
    // Set only after the certificates exist: when openssl fails, tlsPort_ stays 0 and start()
    // waits for the plain port alone.
    tlsPort_ = FreeLoopbackPort();
    // Appended, not rewritten: mosquitto applies cafile, certfile and keyfile to the listener
    // named before them, so the plain listener stays without TLS.
    QFile config(dir_.filePath(QStringLiteral("mosquitto.conf")));
    if (!config.open(QIODevice::Append))
        return false;
    config.write(QStringLiteral("listener %1 127.0.0.1\n"
                                "cafile %2/ca.pem\n"
                                "certfile %2/server.pem\n"
                                "keyfile %2/server.key\n")
                     .arg(tlsPort_)
                     .arg(dir_.path())
                     .toUtf8());
    return true;
}

bool Broker::start() {
    const QString program = MosquittoProgram();
    if (program.isEmpty() || port_ == 0)
        return false;
    // Merges stderr, where mosquitto logs, into the channel that log() reads.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(program,
                   {QStringLiteral("-c"), dir_.filePath(QStringLiteral("mosquitto.conf"))});
    if (!process_.waitForStarted(5000))
        return false;
    // A started process is not yet a listening one, so both ports are probed for up to 10 s. A
    // tlsPort_ of 0 means there is no TLS listener to wait for.
    return WaitUntil([this] { return Listens(port_) && (tlsPort_ == 0 || Listens(tlsPort_)); },
                     10000);
}

void Broker::stop() {
    // Without this check processId() would be 0 for a process that is not running, and kill(0,
    // ...) signals the caller's whole process group.
    if (process_.state() == QProcess::NotRunning)
        return;
    ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
    // The forced kill is the fallback after 5 s; a broker ended that way does not get to save its
    // state on exit.
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

// Reading consumes the output, so each call returns only what arrived since the one before. The
// cast is needed because readAll() is not const.
QString Broker::log() const {
    return QString::fromUtf8(const_cast<QProcess&>(process_).readAll());
}

Subscriber::Subscriber(int port, const QString& clientId, bool persistent) {
    mosquitto_lib_init();
    // The third argument is libmosquitto's clean-session flag, hence the negation. Passing this
    // gives the static callbacks their object back as self.
    client_ = mosquitto_new(clientId.toUtf8().constData(), !persistent, this);
    mosquitto_message_callback_set(client_, &Subscriber::OnMessage);
    mosquitto_connect_callback_set(client_, &Subscriber::OnConnect);
    mosquitto_subscribe_callback_set(client_, &Subscriber::OnSubscribe);
    mosquitto_disconnect_callback_set(client_, &Subscriber::OnDisconnect);
    // A fixed wait of 1 s between tries, without backoff, so the subscriber is soon back after a
    // broker restart.
    mosquitto_reconnect_delay_set(client_, 1, 1, false);
    mosquitto_connect_async(client_, "127.0.0.1", port, 10);
    // Starts the network thread last, when the callbacks are already in place.
    mosquitto_loop_start(client_);
}

Subscriber::~Subscriber() {
    mosquitto_disconnect(client_);
    // The thread has to end before the client is destroyed, because it works on client_ and its
    // callbacks write to this object.
    mosquitto_loop_stop(client_, true);
    mosquitto_destroy(client_);
}

bool Subscriber::subscribe(const QString& filter, int timeoutMs) {
    {
        std::lock_guard lock(mutex_);
        filter_ = filter;
    }
    // The connection is made in the background, so a subscribe request has to wait for OnConnect
    // first. Each of the two waits gets the full timeoutMs.
    if (!WaitUntil([this] { return connected(); }, timeoutMs))
        return false;
    mosquitto_subscribe(client_, nullptr, filter.toUtf8().constData(), 1);
    return WaitUntil(
        [this] {
            std::lock_guard lock(mutex_);
            return subscribed_ > 0;
        },
        timeoutMs);
}

void Subscriber::OnMessage(mosquitto*, void* self, const mosquitto_message* m) {
    auto* s = static_cast<Subscriber*>(self);
    std::lock_guard lock(s->mutex_);
    // Topic and payload are copied because libmosquitto frees the message once the callback
    // returns. The explicit length keeps payloads that contain zero bytes whole.
    s->messages_.push_back({QString::fromUtf8(m->topic),
                            QByteArray(static_cast<const char*>(m->payload), m->payloadlen),
                            m->retain});
}

void Subscriber::OnConnect(mosquitto*, void* self, int rc) {
    auto* s = static_cast<Subscriber*>(self);
    std::lock_guard lock(s->mutex_);
    // A non-zero rc means that the broker answered but refused the connection.
    s->connected_ = rc == 0;
}

void Subscriber::OnDisconnect(mosquitto*, void* self, int) {
    auto* s = static_cast<Subscriber*>(self);
    std::lock_guard lock(s->mutex_);
    s->connected_ = false;
}

void Subscriber::OnSubscribe(mosquitto*, void* self, int, int, const int*) {
    auto* s = static_cast<Subscriber*>(self);
    std::lock_guard lock(s->mutex_);
    ++s->subscribed_;
}

// Returns a copy made under the lock, so the caller can walk it while new messages arrive.
std::vector<Received> Subscriber::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::vector<QByteArray> Subscriber::payloads(const QString& topic) const {
    std::vector<QByteArray> out;
    for (const Received& r : messages()) {
        if (r.topic == topic)
            out.push_back(r.payload);
    }
    return out;
}

QByteArray Subscriber::last(const QString& topic) const {
    const auto all = payloads(topic);
    return all.empty() ? QByteArray() : all.back();
}

bool Subscriber::connected() const {
    std::lock_guard lock(mutex_);
    return connected_;
}

}  // namespace pellicor::test
