#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/shellchannel.h"

// The server's side of one conversation on the shell channel, free of any socket: bytes in,
// the answer bytes and the received commands out. See shellchannel.h for the steps.
class CShellConversation {
public:
    // Asked for each executed command before it is acknowledged: true takes it (a positive
    // acknowledgement), false refuses it (a negative one). Without one every command is taken.
    using Acceptor = std::function<bool(const ShellRequest& request)>;

    explicit CShellConversation(std::string serviceName, Acceptor accept = {});

    struct Output {
        std::string reply;                  // to send now, before any command runs
        std::vector<std::string> commands;  // the executed texts that were taken, in order
        bool close = false;                 // hang up after sending reply
        std::size_t frames = 0;             // whole frames the bytes completed
    };

    // The bytes that arrived; frames may be split or packed together in any way.
    Output Receive(std::string_view bytes);
    bool IsClosed() const { return m_state == State::kClosed; }

private:
    enum class State { kWaitInitiate, kConnected, kClosed };
    // False ends the conversation.
    bool Step(const ShellFrame& frame, Output& out);

    std::string m_strService;
    Acceptor m_accept;
    std::string m_buffer;
    State m_state = State::kWaitInitiate;
    std::size_t m_nCommands = 0;
};
