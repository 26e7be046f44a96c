#pragma once

#include <cstddef>
#include <string_view>

#include "interchange/interchange.h"

// The two readers behind ReadContactsOrCalendar; each adds to result.
namespace interchange {

// A reader's progress told to the callback every so often (every 64 KiB of the source), and a
// request to stop remembered. Each reader has its own; nothing here is shared.
class ProgressReport {
public:
    ProgressReport(const ReadProgress& progress, std::size_t total) : m_progress(progress), m_total(total) {}
    // done bytes of the source read; false once the callback asked to stop.
    bool At(std::size_t done) {
        if (m_stopped) return false;
        if (!m_progress || done - m_told < kStep) return true;
        m_told = done;
        m_stopped = !m_progress(done, m_total);
        return !m_stopped;
    }
    bool Stopped() const { return m_stopped; }

private:
    static constexpr std::size_t kStep = 64 << 10;
    const ReadProgress& m_progress;
    std::size_t m_total;
    std::size_t m_told = 0;
    bool m_stopped = false;
};

// A day that exists: the model's calendar leaves its code as it is.
inline bool IsRealDay(DateCode code) { return AddDaysToDateCode(code, 0) == code; }

void ReadVCards(std::string_view bytes, ImportResult& result, ProgressReport& progress);
void ReadICalendar(std::string_view bytes, DateCode today, ImportResult& result, ProgressReport& progress);

}  // namespace interchange
