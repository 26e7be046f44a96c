#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "platform/core/shellchannel.h"

// One window per user: a start that finds the channel's lock held hands its request to the
// instance holding it, and never opens a window beside one that lives. The holder may be busy
// (a large open, a hung mount, a dialog's own loop) or still about to listen; the start waits
// for it, says so once, and gives up after a while.

inline constexpr const char* kShellWaitingText = "Waiting for the running Yorvel window...";
inline constexpr const char* kShellNoAnswerText = "The running Yorvel window does not answer.";

// How long a start waits, and when it tells its user that it does.
class CShellPatience {
public:
    using Clock = std::chrono::steady_clock;

    CShellPatience(std::chrono::milliseconds noticeAfter, std::chrono::milliseconds giveUpAfter,
                   std::function<void()> notice);
    // A second before the notice, 30 seconds in all. YORVEL_TEST_SHELL_WAIT="NOTICE_MS,GIVE_UP_MS"
    // shortens both: a seam for the tests of the real executable, which cannot wait that long.
    static CShellPatience OfAStart(std::function<void()> notice);

    Clock::time_point GiveUpAt() const { return m_giveUpAt; }
    bool IsOver() const { return Clock::now() >= m_giveUpAt; }
    // Called while waiting: the notice, once its moment has come, and only once.
    void Tick();
    // Waits for the time given (at most until giving up), ticking meanwhile.
    void Sleep(std::chrono::milliseconds time);

private:
    Clock::time_point m_noticeAt, m_giveUpAt;
    std::function<void()> m_notice;
    bool m_bNoticed = false;
};

enum class ShellHandOverResult {
    kTaken,     // the running instance acknowledged the request
    kRefused,   // it answered, refusing it
    kNoWindow,  // nobody holds the channel: the caller may start its own window
    kNoAnswer,  // the holder lives but did not answer before patience ran out
};

// Sends the request to the instance on path; while the lock is held and no answer comes, waits
// and tries again.
ShellHandOverResult ShellHandOver(const std::string& path, const std::string& service, const ShellRequest& request,
                                  CShellPatience& patience);
