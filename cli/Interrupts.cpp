/*
 * Turns SIGINT and SIGTERM into one Qt signal by way of a pipe. OnSignal writes to the pipe's end
 * in signal context, and OnReadable drains it in the event loop and emits. The pipe is global
 * because a signal handler gets no object pointer.
 */
#include "cli/Interrupts.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace pellicor::cli {

namespace {

int g_pipe[2] = {-1, -1};

void Restore() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

extern "C" void OnSignal(int signo) {
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const char byte = static_cast<char>(signo);
    [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
    // A second signal ends the program as it would without us.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signo, &action, nullptr);
    errno = saved;
}

}  // namespace

Interrupts::Interrupts(QObject* parent) : QObject(parent) {
    // Non-blocking ends keep the handler from waiting on a full pipe and let the drain loop end
    // once it is empty. If this fails, the default actions stay.
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { OnReadable(); });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

Interrupts::~Interrupts() {
    // The handlers go first, so that none can write to a closed descriptor.
    Restore();
    if (g_pipe[0] >= 0) {
        close(g_pipe[0]);
        close(g_pipe[1]);
        g_pipe[0] = g_pipe[1] = -1;
    }
}

void Interrupts::OnReadable() {
    char bytes[16];
    while (read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    // SIGINT and SIGTERM are each caught once, so both may arrive; only the first is announced.
    if (received_)
        return;
    received_ = true;
    emit interrupted();
}

}  // namespace pellicor::cli
