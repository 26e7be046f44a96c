#pragma once

#include <functional>

#include <QObject>
#include <QTimer>

#include "model/datecode.h"

// Tells when today is another day than the one shown: at local midnight (a timer to the next
// one, armed again each time it fires) and at the next minute's check after the clock jumped
// (a resume from suspend, where the timers stood still, or a changed time zone).
class CDayWatch : public QObject {
public:
    // onNewDay runs with the new today whenever it differs from the day last shown.
    CDayWatch(QObject* parent, DateCode shown, std::function<void(DateCode)> onNewDay);

    QTimer* MidnightTimer() { return &m_midnight; }
    QTimer* MinuteTimer() { return &m_minute; }

private:
    void Check();
    void ArmMidnight();

    DateCode m_shown;
    std::function<void(DateCode)> m_onNewDay;
    QTimer m_midnight;
    QTimer m_minute;
};
