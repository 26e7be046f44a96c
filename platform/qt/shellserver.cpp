#include "platform/qt/shellserver.h"

#include <algorithm>
#include <cerrno>

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/core/shellconversation.h"

// One accepted peer: its socket, its notifier, its deadlines and the protocol state.
class CShellServer::Connection : public QObject {
public:
    Connection(CShellServer* server, int fd)
        : QObject(server),
          m_pServer(server),
          m_fd(fd),
          m_conversation(server->m_strService, [server](const ShellRequest& request) {
              return !server->m_handler || server->m_handler(request);
          }) {
        m_pNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(m_pNotifier, &QSocketNotifier::activated, this, [this] { OnReadable(); });
        m_pDeadline = new QTimer(this);
        m_pDeadline->setSingleShot(true);
        connect(m_pDeadline, &QTimer::timeout, this, [this] { Drop(); });
        m_age.start();
        m_sinceFrame.start();
        ArmDeadline();
    }
    ~Connection() override {
        m_pNotifier->setEnabled(false);
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // How long the peer has kept us waiting for its next frame.
    qint64 IdleMs() const { return m_sinceFrame.elapsed(); }

    void Drop() {
        if (m_bDropped)
            return;
        m_bDropped = true;
        m_pNotifier->setEnabled(false);
        m_pDeadline->stop();
        ::close(m_fd);
        m_fd = -1;
        m_pServer->OnConnectionDone(this);
    }

private:
    void OnReadable() {
        char chunk[4096];
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        if (n <= 0) {
            Drop();
            return;
        }
        // The application takes or refuses each command inside Receive and carries it out
        // later, from the event loop, so the acknowledgement goes before the command runs.
        CShellConversation::Output out = m_conversation.Receive({chunk, static_cast<std::size_t>(n)});
        if (out.frames > 0 && !out.close) {
            m_sinceFrame.restart();
            ArmDeadline();
        }
        // It is a few bytes on an empty socket; a peer that does not read its answers is
        // dropped rather than waited for.
        if (!out.reply.empty()) {
            const ssize_t sent = ::send(m_fd, out.reply.data(), out.reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (sent != static_cast<ssize_t>(out.reply.size()))
                out.close = true;
        }
        if (out.close)
            Drop();
    }

    // Our own client sends each frame as soon as it has the answer to the one before: a peer
    // that keeps us waiting longer, at any step, must not hold its place for the whole
    // conversation's deadline.
    void ArmDeadline() {
        const qint64 conversationLeft = m_pServer->m_nDeadlineMs - m_age.elapsed();
        m_pDeadline->start(static_cast<int>(std::max<qint64>(0, std::min<qint64>(m_pServer->m_nFrameDeadlineMs, conversationLeft))));
    }

    CShellServer* m_pServer;
    int m_fd;
    CShellConversation m_conversation;
    QSocketNotifier* m_pNotifier = nullptr;
    QTimer* m_pDeadline = nullptr;
    QElapsedTimer m_age;
    QElapsedTimer m_sinceFrame;  // since the last whole frame, or the accept
    bool m_bDropped = false;
};

CShellServer::CShellServer(std::string serviceName, std::string path, CommandHandler handler)
    : m_strService(std::move(serviceName)), m_strPath(std::move(path)), m_handler(std::move(handler)) {}

CShellServer::~CShellServer() {
    delete m_pAcceptNotifier;
    ShellUnlisten(m_listening, m_strPath);
}

bool CShellServer::Listen() {
    if (IsListening())
        return true;
    m_listening = ShellListen(m_strPath);
    if (!IsListening())
        return false;
    m_pAcceptNotifier = new QSocketNotifier(m_listening.listenFd, QSocketNotifier::Read, this);
    connect(m_pAcceptNotifier, &QSocketNotifier::activated, this, [this] { OnAcceptReady(); });
    return true;
}

void CShellServer::OnAcceptReady() {
    for (;;) {
        const int fd = ::accept4(m_listening.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;  // EAGAIN: all taken; anything else: the next notification tries again
        if (!ShellPeerIsSameUser(fd)) {
            ::close(fd);
            continue;
        }
        if (m_connections.size() >= kMaxConnections) {
            // The peer that has kept us waiting longest makes room: stalled peers cannot shut
            // out one that speaks, since ours is done within moments of its connect.
            const auto idlest = std::max_element(m_connections.begin(), m_connections.end(),
                                                 [](const Connection* a, const Connection* b) { return a->IdleMs() < b->IdleMs(); });
            (*idlest)->Drop();
        }
        m_connections.push_back(new Connection(this, fd));
    }
}

void CShellServer::OnConnectionDone(Connection* connection) {
    m_connections.erase(std::remove(m_connections.begin(), m_connections.end(), connection), m_connections.end());
    connection->deleteLater();  // we are inside one of its callbacks
}
