#include "platform/qt/shellserver.h"

#include <algorithm>
#include <cerrno>

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/core/shellconversation.h"

// One accepted peer: its socket, its notifier, its deadline and the protocol state.
class CShellServer::Connection : public QObject {
public:
    Connection(CShellServer* server, int fd)
        : QObject(server),
          m_pServer(server),
          m_fd(fd),
          m_conversation(server->m_strService, [server](const std::string& command) {
              return !server->m_handler || server->m_handler(command);
          }) {
        m_pNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(m_pNotifier, &QSocketNotifier::activated, this, [this] { OnReadable(); });
        m_pDeadline = new QTimer(this);
        m_pDeadline->setSingleShot(true);
        connect(m_pDeadline, &QTimer::timeout, this, [this] { Drop(); });
        // Our own client speaks as soon as it is connected; a peer that keeps silent must
        // not hold its place for the whole deadline.
        m_age.start();
        m_pDeadline->start(std::min(server->m_nFirstFrameDeadlineMs, server->m_nDeadlineMs));
    }
    ~Connection() override {
        m_pNotifier->setEnabled(false);
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool IsSilent() const { return m_conversation.IsWaitingForInitiate(); }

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
        const bool wasSilent = IsSilent();
        // The application takes or refuses each command inside Receive and carries it out
        // later, from the event loop, so the acknowledgement goes before the command runs.
        CShellConversation::Output out = m_conversation.Receive({chunk, static_cast<std::size_t>(n)});
        if (wasSilent && !IsSilent() && !out.close)
            m_pDeadline->start(std::max<qint64>(0, m_pServer->m_nDeadlineMs - m_age.elapsed()));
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

    CShellServer* m_pServer;
    int m_fd;
    CShellConversation m_conversation;
    QSocketNotifier* m_pNotifier = nullptr;
    QTimer* m_pDeadline = nullptr;
    QElapsedTimer m_age;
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
            // Full of peers that have said nothing yet: the oldest of them makes room, so idle
            // connections cannot shut out one that speaks.
            const auto silent = std::find_if(m_connections.begin(), m_connections.end(),
                                             [](const Connection* c) { return c->IsSilent(); });
            if (silent == m_connections.end()) {
                ::close(fd);
                continue;
            }
            (*silent)->Drop();
        }
        m_connections.push_back(new Connection(this, fd));
    }
}

void CShellServer::OnConnectionDone(Connection* connection) {
    m_connections.erase(std::remove(m_connections.begin(), m_connections.end(), connection), m_connections.end());
    connection->deleteLater();  // we are inside one of its callbacks
}
