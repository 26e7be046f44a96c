#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QObject>

#include "platform/core/shellchannel.h"

class QSocketNotifier;

// Answers the shell channel on the event loop, never blocking it: every socket is
// non-blocking and read only when Qt says it is readable. Only peers of this user are
// served; a conversation that breaks the protocol or outlasts the deadline is dropped. Each
// executed command is acknowledged at once and handed to the handler afterwards, from the
// event loop, so that whatever the handler does (a message box, the end of the program)
// happens outside the socket's own callbacks.
class CShellServer : public QObject {
public:
    using CommandHandler = std::function<void(const std::string& command)>;

    CShellServer(std::string serviceName, std::string path, CommandHandler handler);
    ~CShellServer() override;

    // Takes the path unless a live instance owns it. False when not listening.
    bool Listen();
    bool IsListening() const { return m_listening.listenFd >= 0; }
    // True after Listen found another instance answering on the path.
    const std::string& GetPath() const { return m_strPath; }

    // How long one connection may last, from accept to hang-up.
    void SetDeadline(int milliseconds) { m_nDeadlineMs = milliseconds; }

    static constexpr int kDefaultDeadlineMs = 5000;
    // More connections at once are refused, so a flood cannot use up the descriptors.
    static constexpr int kMaxConnections = 8;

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
    int m_nConnections = 0;
};
