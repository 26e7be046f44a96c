#include "ui/daywatch.h"

namespace {
constexpr int kCheckEveryMs = 60 * 1000;
// Past the full second of midnight, so the local date has surely moved on when it fires.
constexpr int kPastMidnightMs = 500;
}  // namespace

CDayWatch::CDayWatch(QObject* parent, DateCode shown, std::function<void(DateCode)> onNewDay)
    : QObject(parent), m_shown(shown), m_onNewDay(std::move(onNewDay)), m_midnight(this), m_minute(this) {
    m_midnight.setObjectName("midnight");
    m_midnight.setSingleShot(true);
    // A coarse timer may fire up to 5% early, an hour and more before midnight.
    m_midnight.setTimerType(Qt::PreciseTimer);
    connect(&m_midnight, &QTimer::timeout, this, [this] {
        Check();
        ArmMidnight();
    });
    m_minute.setObjectName("minute");
    m_minute.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_minute, &QTimer::timeout, this, [this] {
        Check();
        // A jump of the clock leaves the midnight timer counting to the old midnight.
        ArmMidnight();
    });
    m_minute.start(kCheckEveryMs);
    ArmMidnight();
}

void CDayWatch::Check() {
    const DateCode today = TodayDateCode();
    if (today == m_shown)
        return;
    m_shown = today;
    m_onNewDay(today);
}

void CDayWatch::ArmMidnight() {
    m_midnight.start(static_cast<int>(SecondsToNextLocalMidnight() * 1000 + kPastMidnightMs));
}
