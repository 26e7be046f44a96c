#pragma once

#include <functional>

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGHUP delivered to the event loop. The handler only writes the signal's
// number to a pipe (no other work is safe there); a socket notifier on the pipe's other end
// calls onSignal from the event loop, inside modal loops too. One instance at a time; the
// destructor puts the previous handlers back.
class CTerminationSignals : public QObject {
public:
    explicit CTerminationSignals(std::function<void(int)> onSignal, QObject* parent = nullptr);
    ~CTerminationSignals() override;
    CTerminationSignals(const CTerminationSignals&) = delete;
    CTerminationSignals& operator=(const CTerminationSignals&) = delete;

    bool IsInstalled() const { return m_pNotifier != nullptr; }

private:
    void OnReadable();

    std::function<void(int)> m_onSignal;
    int m_fds[2] = {-1, -1};
    QSocketNotifier* m_pNotifier = nullptr;
    bool m_bHandlersSet = false;
};
