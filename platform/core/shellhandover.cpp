/*
 * Hands a start's request to the instance holding the channel and tries again until it is
 * answered, nobody holds the lock or time runs out. CShellPatience fixes both its deadlines when
 * it is built, so all tries and sleeps draw on the same span. ShellHandOver also passes the
 * deadline and Tick into each send, so the notice need not wait for the send to return.
 */
#include "platform/core/shellhandover.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace {

constexpr std::chrono::milliseconds kNoticeAfter{1000};
constexpr std::chrono::milliseconds kGiveUpAfter{30000};
// Between tries while the holder does not listen yet or its queue of connections is full.
constexpr std::chrono::milliseconds kRetry{50};

// The whole text must be a number that fits: "250" gives 250, while "250ms", " 250", "-1" and an
// empty text give nullopt.
std::optional<long> Milliseconds(std::string_view text) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

}  // namespace

CShellPatience::CShellPatience(std::chrono::milliseconds noticeAfter, std::chrono::milliseconds giveUpAfter,
                               std::function<void()> notice)
    : m_noticeAt(Clock::now() + noticeAfter), m_giveUpAt(Clock::now() + giveUpAfter), m_notice(std::move(notice)) {}

CShellPatience CShellPatience::OfAStart(std::function<void()> notice) {
    std::chrono::milliseconds noticeAfter = kNoticeAfter, giveUpAfter = kGiveUpAfter;
    if (const char* seam = std::getenv("YORVEL_TEST_SHELL_WAIT")) {
        const std::string_view text = seam;
        const std::size_t comma = text.find(',');
        // Without a comma this takes the whole text, second stays empty and both defaults stand.
        // "200,900" gives the notice after 200 ms and the end after 900 ms.
        const auto first = Milliseconds(text.substr(0, comma));
        const auto second = comma == std::string_view::npos ? std::nullopt : Milliseconds(text.substr(comma + 1));
        if (first && second) {
            noticeAfter = std::chrono::milliseconds(*first);
            giveUpAfter = std::chrono::milliseconds(*second);
        }
    }
    return CShellPatience(noticeAfter, giveUpAfter, std::move(notice));
}

void CShellPatience::Tick() {
    if (m_bNoticed || Clock::now() < m_noticeAt)
        return;
    // Set before the call, so a notice that leads back into Tick is not given twice.
    m_bNoticed = true;
    if (m_notice)
        m_notice();
}

void CShellPatience::Sleep(std::chrono::milliseconds time) {
    const Clock::time_point until = std::min(Clock::now() + time, m_giveUpAt);
    for (Clock::time_point now = Clock::now(); now < until; now = Clock::now()) {
        // Sleeps in slices of at most 100 ms so that the notice comes close to its moment even in
        // a long wait.
        std::this_thread::sleep_for(std::min<Clock::duration>(until - now, std::chrono::milliseconds(100)));
        Tick();
    }
}

ShellHandOverResult ShellHandOver(const std::string& path, const std::string& service, const ShellRequest& request,
                                  CShellPatience& patience) {
    const std::function<void()> tick = [&patience] { patience.Tick(); };
    for (;;) {
        switch (ShellSendRequest(path, service, request, patience.GiveUpAt(), tick)) {
        case ShellSendResult::kAcknowledged:
            return ShellHandOverResult::kTaken;
        case ShellSendResult::kRefused:
            return ShellHandOverResult::kRefused;
        case ShellSendResult::kNoAnswer:
            // A listener is there, only busy (even one whose lock file has gone): wait for it.
            break;
        case ShellSendResult::kNoServer:
            // A socket left by an instance that died, or one that has just taken the lock and
            // not yet listens: only the lock tells them apart.
            if (!ShellChannelHeld(path))
                return ShellHandOverResult::kNoWindow;
            break;
        }
        // Checked only after a try, so the request is sent at least once even when patience has
        // already run out.
        if (patience.IsOver())
            return ShellHandOverResult::kNoAnswer;
        patience.Tick();
        patience.Sleep(kRetry);
    }
}
