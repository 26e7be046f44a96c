#pragma once

// A stand-in for a running window on the shell channel, in a child process: it owns the
// socket as the window does (ShellListen, lock included), answers each conversation with the
// real server's steps, takes or refuses every command as told and writes each command it
// took to a file, one a line, and the activation it came with to another. Stopped (SIGSTOP),
// it is a window too busy to answer.
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/shellchannel.h"
#include "platform/core/shellconversation.h"
#include "tests/support/testenv.h"

class ShellStandIn {
public:
    ShellStandIn(const std::string& socketPath, std::string recordPath, bool take = true)
        : m_record(std::move(recordPath)) {
        WriteFileText(m_record, "");
        WriteFileText(ActivationRecord(), "");
        ShellListenResult listening = ShellListen(socketPath);
        if (listening.listenFd < 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0)
            Serve(listening.listenFd, take);
        // The child keeps the socket and the lock (a lock stays while any copy is open).
        ::close(listening.listenFd);
        ::close(listening.lockFd);
    }
    ~ShellStandIn() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    ShellStandIn(const ShellStandIn&) = delete;
    ShellStandIn& operator=(const ShellStandIn&) = delete;

    bool listening() const { return m_pid > 0; }
    void Signal(int sig) const { ::kill(m_pid, sig); }
    // The commands taken so far, in order.
    std::vector<std::string> Received() const { return Lines(m_record); }
    // For each of them the xdg-activation token and the startup id, a tab between.
    std::vector<std::string> Activations() const { return Lines(ActivationRecord()); }

private:
    std::string ActivationRecord() const { return m_record + ".activation"; }
    static std::vector<std::string> Lines(const std::string& path) {
        std::vector<std::string> lines;
        const std::string text = ReadFileText(path);
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }

    [[noreturn]] void Serve(int listenFd, bool take) {
        const int record = ::open(m_record.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        const int activations = ::open(ActivationRecord().c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        for (;;) {
            pollfd p{listenFd, POLLIN, 0};
            if (::poll(&p, 1, -1) <= 0)
                continue;
            const int fd = ::accept(listenFd, nullptr, nullptr);
            if (fd < 0)
                continue;
            CShellConversation conversation("yorvel32", [&](const ShellRequest& request) {
                if (take) {
                    const std::string command = request.command + "\n";
                    const std::string activation =
                        request.activation.xdgActivationToken + "\t" + request.activation.startupId + "\n";
                    (void)!::write(record, command.data(), command.size());
                    (void)!::write(activations, activation.data(), activation.size());
                }
                return take;
            });
            for (;;) {
                pollfd c{fd, POLLIN, 0};
                char chunk[1024];
                const ssize_t n = ::poll(&c, 1, 5000) > 0 ? ::recv(fd, chunk, sizeof chunk, 0) : 0;
                if (n <= 0)
                    break;
                const CShellConversation::Output out = conversation.Receive({chunk, static_cast<std::size_t>(n)});
                ::send(fd, out.reply.data(), out.reply.size(), MSG_NOSIGNAL);
                if (out.close)
                    break;
            }
            ::close(fd);
        }
    }

    std::string m_record;
    pid_t m_pid = -1;
};
