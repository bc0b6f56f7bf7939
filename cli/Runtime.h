#pragma once
// What every command of pellicor-cli that reaches the adapter works with: the real port provider
// and clock, the files the window would use (FileLocationsFor the program's folder), one
// AdapterSession, the interrupts, the progress line and the common steps (open the port as Open
// Port does, run the discovery, find a node), each of which reports its errors and answers with
// an exit code.

#include <QObject>
#include <QString>
#include <cstdint>

#include "cli/Arguments.h"
#include "cli/Interrupts.h"
#include "cli/NodeArgument.h"
#include "cli/Output.h"
#include "link/Clock.h"
#include "link/QSerialDevice.h"
#include "nodes/FileLocations.h"
#include "session/AdapterSession.h"

namespace pellicor::cli {

// The exit code of an error the core reports: kExitPort for a port that went away or a write it
// did not take, kExitNotFound for no reply, kExitFile for a file.
int ExitCodeFor(ErrorKind kind);

// The node a command works on.
struct Target {
    ShortAddress shortAddress{};
    std::optional<IeeeAddress> ieee;
    QString ieeeText;             // as shown; empty when not known
    QString name;                 // the stored name; empty when none
    std::uint8_t deviceType = 0;  // as discovery found it
    bool found = false;           // found by a discovery
    QString shortText() const { return QString::fromStdString(ShortAddressText(shortAddress)); }
};

class Runtime final : public QObject {
    Q_OBJECT
  public:
    explicit Runtime(const Invocation& invocation);
    ~Runtime() override;

    const Invocation& inv;
    QtPortProvider ports;
    RealClock clock;
    FileLocations files;
    AdapterSession session;
    Interrupts interrupts;
    ProgressLine progress;

    // An error line (the progress line goes first).
    void error(const QString& text, const QString& hint = {});
    bool interrupted() const { return interrupts.received(); }

    // Opens -p at the chosen settings as Open Port does and (unless told not to) drops the input
    // already waiting: the commands that wait for answers take none of an earlier program's.
    // kExitDone, or kExitPort reported as "Open port error!!: in use by another program".
    int openPort(bool dropWaitingInput = true);
    // The discovery on the open port, to its end; its nodes are then in session.hierarchy().
    // kExitDone; kExitPort (a write failed, the port went away); kExitInterrupted (stopped: the
    // nodes found so far are listed all the same).
    int discover();
    bool discovered() const { return discovered_; }
    // Frames received during the discovery.
    int discoveryFrames() const { return discoveryFrames_; }
    // Finds the node: a short address as it stands, unless its IEEE address is wanted too; an
    // IEEE address or a name through one discovery (run here unless it already ran). kExitDone,
    // kExitNotFound, kExitUsage (a name of several nodes), or the discovery's code.
    int resolve(const NodeSpec& spec, Target* target, bool wantIeee = false);

    // The port went away (reported through error()).
    bool portLost() const { return portLost_; }
    // The port is open again (the watch reopens it after a loss).
    void clearPortLost() { portLost_ = false; }
    // The text the session last reported about the port.
    const QString& lastStatus() const { return lastStatus_; }

  private:
    bool discovered_ = false;
    int discoveryFrames_ = 0;
    bool portLost_ = false;
    QString lastStatus_;
};

}  // namespace pellicor::cli
