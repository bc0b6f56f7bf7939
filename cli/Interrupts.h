#pragma once
// SIGINT (Ctrl+C) and SIGTERM brought into the event loop: the handler only writes the signal's
// number into a pipe, and a socket notifier on the pipe's other end emits `interrupted` from the
// event loop, where the command stops its work as "Cancel" does. After the first signal the
// default action is back, so a second Ctrl+C ends the program at once.
//
// A command may catch more signals the same way (listen: SIGHUP, SIGQUIT, and SIGPIPE, which
// then stays caught so that a write to a closed pipe fails instead of ending the program).

#include <QObject>
#include <initializer_list>

class QSocketNotifier;

namespace pellicor::cli {

class Interrupts final : public QObject {
    Q_OBJECT
  public:
    // Installs the handlers; one object per process.
    explicit Interrupts(QObject* parent = nullptr);
    ~Interrupts() override;  // the default actions are back

    // Catches these signals too, as SIGINT.
    void alsoCatch(std::initializer_list<int> numbers);

    // A signal has come (and `interrupted` been emitted, or is about to be).
    bool received() const { return received_; }
    // The same, looked at now: for the steps that block outside the event loop.
    bool check();
    // Waits until the descriptor can be read (or is at its end), without taking the signals'
    // actions away: false when a signal came first.
    bool waitReadable(int fd);

  signals:
    void interrupted();

  private:
    void OnReadable();

    QSocketNotifier* notifier_ = nullptr;
    bool received_ = false;
};

}  // namespace pellicor::cli
