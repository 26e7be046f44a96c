#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "platform/core/shellchannel.h"

class QSocketNotifier;

// Answers the shell channel on the event loop, never blocking it: every socket is
// non-blocking and read only when Qt says it is readable. Only peers of this user are
// served; a conversation that breaks the protocol or outlasts the deadline is dropped. Each
// executed command is offered to the handler, whose answer is the acknowledgement.
class CShellServer : public QObject {
public:
    // True when the application takes the command, false to refuse it. It is called inside
    // the socket's callback, before the answer goes out, so it only queues the command; what
    // the command does (a message box, the end of the program) happens later, from the event
    // loop.
    using CommandHandler = std::function<bool(const ShellRequest& request)>;

    CShellServer(std::string serviceName, std::string path, CommandHandler handler);
    ~CShellServer() override;

    // Takes the path unless a live instance owns it. False when not listening.
    bool Listen();
    bool IsListening() const { return m_listening.listenFd >= 0; }
    // True after Listen found another instance answering on the path.
    bool IsTaken() const { return m_listening.taken; }
    const std::string& GetPath() const { return m_strPath; }

    // How long one connection may last, from accept to hang-up.
    void SetDeadline(int milliseconds) { m_nDeadlineMs = milliseconds; }

    static constexpr int kDefaultDeadlineMs = 5000;
    // How long a peer may take for each frame, its first (from the accept) and every later one.
    static constexpr int kFrameDeadlineMs = 1000;
    // No more connections are held at once, so a flood cannot use up the descriptors; when
    // all are taken, the one idle longest gives its place to the newcomer.
    static constexpr std::size_t kMaxConnections = 8;

private:
    class Connection;
    void OnAcceptReady();
    void OnConnectionDone(Connection* connection);

    std::string m_strService;
    std::string m_strPath;
    CommandHandler m_handler;
    ShellListenResult m_listening;
    QSocketNotifier* m_pAcceptNotifier = nullptr;
    int m_nDeadlineMs = kDefaultDeadlineMs;
    int m_nFrameDeadlineMs = kFrameDeadlineMs;
    std::vector<Connection*> m_connections;  // in the order accepted
};
