/*
 * Turns signals into one Qt signal by way of a non-blocking pipe that OnReadable drains, whether
 * the notifier, check or waitReadable gets there first. The pipe and the list of caught signals
 * are process-wide because a handler receives no object. The constructor makes the pipe before it
 * installs handlers, and the destructor restores the default actions before it closes the pipe, so
 * OnSignal has an open end to write to.
 */
#include "cli/Interrupts.h"

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace pellicor::cli {

namespace {

int g_pipe[2] = {-1, -1};

// The signals caught, SIGINT and SIGTERM first; 0 ends the list.
std::array<int, 8> g_caught{SIGINT, SIGTERM};

void SetAction(int signo, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets an interrupted read or write resume; poll is not resumed, hence the EINTR
    // test in waitReadable.
    action.sa_flags = handler == SIG_DFL || handler == SIG_IGN ? 0 : SA_RESTART;
    sigaction(signo, &action, nullptr);
}

void Restore() {
    for (int& signo : g_caught) {
        if (signo != 0)
            SetAction(signo, SIG_DFL);
        signo = 0;
    }
}

extern "C" void OnSignal(int signo) {
    // The interrupted code may be about to read errno, which write and sigaction can change.
    const int saved = errno;
    const char byte = static_cast<char>(signo);
    [[maybe_unused]] const ssize_t n = write(g_pipe[1], &byte, 1);
    // A second signal ends the program as it would without us; a write to a closed pipe goes on
    // failing (EPIPE) instead, so the command can finish what it keeps.
    struct sigaction action {};
    action.sa_handler = signo == SIGPIPE ? SIG_IGN : SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signo, &action, nullptr);
    errno = saved;
}

}  // namespace

Interrupts::Interrupts(QObject* parent) : QObject(parent) {
    g_caught = {SIGINT, SIGTERM};
    if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { OnReadable(); });
    SetAction(SIGINT, OnSignal);
    SetAction(SIGTERM, OnSignal);
}

Interrupts::~Interrupts() {
    Restore();
    if (g_pipe[0] >= 0) {
        close(g_pipe[0]);
        close(g_pipe[1]);
        g_pipe[0] = g_pipe[1] = -1;
    }
}

void Interrupts::alsoCatch(std::initializer_list<int> numbers) {
    if (g_pipe[0] < 0)
        return;
    for (const int signo : numbers) {
        // The test for the number comes before the test for a free slot, so a signal named twice
        // takes one slot.
        for (int& slot : g_caught) {
            if (slot == signo)
                break;
            if (slot == 0) {
                slot = signo;
                SetAction(signo, OnSignal);
                break;
            }
        }
    }
}

bool Interrupts::check() {
    OnReadable();
    return received_;
}

bool Interrupts::waitReadable(int fd) {
    while (!check()) {
        std::array<pollfd, 2> fds{{{fd, POLLIN, 0}, {g_pipe[0], POLLIN, 0}}};
        const int ready = poll(fds.data(), g_pipe[0] >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno != EINTR)
            return true;  // the read that follows reports it
        // An end of file or an error counts as readable too; when a signal came as well, the
        // signal wins.
        if (ready > 0 && fds[0].revents != 0)
            return !check();
    }
    return false;
}

void Interrupts::OnReadable() {
    if (g_pipe[0] < 0)
        return;
    char bytes[16];
    bool any = false;
    while (read(g_pipe[0], bytes, sizeof bytes) > 0)
        any = true;
    if (!any || received_)
        return;
    received_ = true;
    emit interrupted();
}

}  // namespace pellicor::cli
