/*
 * Runs the receiving side of a conversation as a state machine: an initiate connects it, then
 * executes are answered until a terminate, an unexpected step or a malformed frame closes it.
 * Receive gathers bytes in m_buffer and passes each whole frame to Step, which adds to the same
 * Output. Once closed it stays closed, and a later Receive only reports that.
 */
#include "platform/core/shellconversation.h"

#include <utility>

#include "platform/core/asciitext.h"

CShellConversation::CShellConversation(std::string serviceName, Acceptor accept)
    : m_strService(std::move(serviceName)), m_accept(std::move(accept)) {}

CShellConversation::Output CShellConversation::Receive(std::string_view bytes) {
    Output out;
    if (m_state == State::kClosed) {
        out.close = true;
        return out;
    }
    m_buffer.append(bytes);
    ShellFrame frame;
    for (;;) {
        const ShellFrameStatus status = TakeShellFrame(m_buffer, frame);
        if (status == ShellFrameStatus::kNeedMore)
            break;
        if (status == ShellFrameStatus::kFrame)
            ++out.frames;
        if (status == ShellFrameStatus::kMalformed || !Step(frame, out)) {
            m_state = State::kClosed;
            break;
        }
    }
    // Replies and commands gathered before the closing frame stay in out, so the caller gets them
    // together with close.
    out.close = m_state == State::kClosed;
    if (out.close)
        m_buffer.clear();
    return out;
}

bool CShellConversation::Step(const ShellFrame& frame, Output& out) {
    switch (m_state) {
    case State::kWaitInitiate: {
        // Both names must be given; a request for another service or topic gets no answer.
        const auto nul = frame.body.find('\0');
        if (frame.step != kShellInitiate || nul == std::string::npos)
            return false;
        const std::string_view body = frame.body;
        if (!AfxEqualNoCase(body.substr(0, nul), m_strService) || !AfxEqualNoCase(body.substr(nul + 1), kShellTopic))
            return false;
        out.reply += EncodeShellFrame(kShellAck, body);
        m_state = State::kConnected;
        return true;
    }
    case State::kConnected:
        if (frame.step == kShellExecute) {
            // Each command opens a file in the window: a peer that sends more than a person
            // would is cut off rather than queued without end.
            if (++m_nCommands > kShellMaxCommands)
                return false;
            ShellRequest request = DecodeShellExecute(frame.body);
            const bool taken = !m_accept || m_accept(request);
            // The length is given because a string_view made from "\x00" alone would stop at the
            // zero byte and be empty.
            out.reply += EncodeShellFrame(kShellAck, taken ? std::string_view("\x01", 1) : std::string_view("\x00", 1));
            if (taken)
                out.commands.push_back(std::move(request.command));
            return true;
        }
        if (frame.step == kShellTerminate) {
            out.reply += EncodeShellFrame(kShellTerminate);
            // Returning true lets the loop in Receive go on; a further frame packed behind the
            // terminate then meets kClosed and ends it.
            m_state = State::kClosed;
            return true;
        }
        return false;
    case State::kClosed:
        return false;
    }
    return false;
}
