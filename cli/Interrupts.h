#pragma once
// SIGINT (Ctrl+C) and SIGTERM brought into the event loop: the handler only writes the signal's
// number into a pipe, and a socket notifier on the pipe's other end emits `interrupted` from the
// event loop, where the command stops its work as "Cancel" does. After the first signal the
// default action is back, so a second Ctrl+C ends the program at once.

#include <QObject>

class QSocketNotifier;

namespace pellicor::cli {

class Interrupts final : public QObject {
    Q_OBJECT
  public:
    // Installs the handlers; one object per process.
    explicit Interrupts(QObject* parent = nullptr);
    ~Interrupts() override;  // the default actions are back

    // A signal has come (and `interrupted` been emitted, or is about to be).
    bool received() const { return received_; }

  signals:
    void interrupted();

  private:
    void OnReadable();

    QSocketNotifier* notifier_ = nullptr;
    bool received_ = false;
};

}  // namespace pellicor::cli
