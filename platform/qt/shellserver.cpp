#include "platform/qt/shellserver.h"

#include <cerrno>

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/core/shellconversation.h"

// One accepted peer: its socket, its notifier, its deadline and the protocol state.
class CShellServer::Connection : public QObject {
public:
    Connection(CShellServer* server, int fd)
        : QObject(server), m_pServer(server), m_fd(fd), m_conversation(server->m_strService) {
        m_pNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(m_pNotifier, &QSocketNotifier::activated, this, [this] { OnReadable(); });
        auto* deadline = new QTimer(this);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, this, [this] { Drop(); });
        deadline->start(server->m_nDeadlineMs);
    }
    ~Connection() override {
        m_pNotifier->setEnabled(false);
        if (m_fd >= 0)
            ::close(m_fd);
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
        CShellConversation::Output out = m_conversation.Receive({chunk, static_cast<std::size_t>(n)});
        // The acknowledgement goes before the command runs. It is a few bytes on an empty
        // socket; a peer that does not read its answers is dropped rather than waited for.
        if (!out.reply.empty()) {
            const ssize_t sent = ::send(m_fd, out.reply.data(), out.reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (sent != static_cast<ssize_t>(out.reply.size()))
                out.close = true;
        }
        for (std::string& command : out.commands) {
            QPointer<CShellServer> server = m_pServer;
            QTimer::singleShot(0, m_pServer, [server, command = std::move(command)] {
                if (server && server->m_handler)
                    server->m_handler(command);
            });
        }
        if (out.close)
            Drop();
    }

    void Drop() {
        if (m_bDropped)
            return;
        m_bDropped = true;
        m_pNotifier->setEnabled(false);
        ::close(m_fd);
        m_fd = -1;
        m_pServer->OnConnectionDone(this);
    }

    CShellServer* m_pServer;
    int m_fd;
    CShellConversation m_conversation;
    QSocketNotifier* m_pNotifier = nullptr;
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
        if (m_nConnections >= kMaxConnections || !ShellPeerIsSameUser(fd)) {
            ::close(fd);
            continue;
        }
        ++m_nConnections;
        new Connection(this, fd);
    }
}

void CShellServer::OnConnectionDone(Connection* connection) {
    --m_nConnections;
    connection->deleteLater();  // we are inside one of its callbacks
}
