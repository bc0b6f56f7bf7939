#pragma once
// A pseudo-terminal on which nothing answers: a serial port as a program sees one with nothing
// attached. It holds the master end, reading and keeping what is written to the port, and its own
// opening of the terminal end, which keeps the terminal alive (and the master quiet) between the
// program's openings. For end-to-end tests and benchmarks; POSIX only.

#include <QByteArray>
#include <QString>
#include <memory>

class QSocketNotifier;

namespace pellicor::test {

class SilentPty {
  public:
    SilentPty();
    ~SilentPty();
    SilentPty(const SilentPty&) = delete;
    SilentPty& operator=(const SilentPty&) = delete;

    // False when the terminal could not be made.
    bool ok() const { return keeper_ >= 0; }
    // The terminal's path, for the program to open as its port.
    const QString& devicePath() const { return path_; }
    // Everything written to the port so far (also what the event loop has not reported yet).
    QByteArray received();

  private:
    void drain();

    int master_ = -1;
    int keeper_ = -1;
    QString path_;
    QByteArray received_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace pellicor::test
