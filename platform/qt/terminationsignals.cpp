/*
 * The constructor opens a pipe, publishes its write end in g_writeFd and only then installs the
 * handlers. From there a signal number travels as one byte through the pipe to OnReadable, which
 * hands it to the callback. The destructor restores the old handlers first and closes the pipe
 * after that.
 */
#include "platform/qt/terminationsignals.h"

#include <cerrno>
#include <csignal>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace {
constexpr int kSignals[] = {SIGTERM, SIGHUP};

// At file scope because a signal handler gets no object pointer; -1 means that no instance is
// listening.
volatile sig_atomic_t g_writeFd = -1;
struct sigaction g_previous[std::size(kSignals)];

extern "C" void OnTerminationSignal(int signo) {
    const int saved = errno;
    const int fd = g_writeFd;
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signo);
        // Non-blocking: a full pipe already holds a signal that has not been handled yet.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    // The write may change errno, which the interrupted code may be about to read.
    errno = saved;
}
}  // namespace

CTerminationSignals::CTerminationSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), m_onSignal(std::move(onSignal)) {
    // With an instance already listening, or no pipe, both descriptors stay -1 and the destructor
    // has nothing to undo.
    if (g_writeFd >= 0 || ::pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_fds[0] = m_fds[1] = -1;
        return;
    }
    g_writeFd = m_fds[1];
    m_pNotifier = new QSocketNotifier(m_fds[0], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, [this] { OnReadable(); });

    struct sigaction action = {};
    action.sa_handler = &OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &g_previous[i]);
    m_bHandlersSet = true;
}

CTerminationSignals::~CTerminationSignals() {
    if (m_bHandlersSet) {
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &g_previous[i], nullptr);
    }
    if (m_fds[1] >= 0) {
        g_writeFd = -1;
        ::close(m_fds[1]);
    }
    // The notifier goes before the descriptor it watches is closed.
    delete m_pNotifier;
    if (m_fds[0] >= 0)
        ::close(m_fds[0]);
}

void CTerminationSignals::OnReadable() {
    unsigned char bytes[16];
    ssize_t n;
    // Reads until the pipe is empty; the non-blocking read then returns -1 and ends the loop.
    while ((n = ::read(m_fds[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            if (m_onSignal)
                m_onSignal(bytes[i]);
        }
    }
}
