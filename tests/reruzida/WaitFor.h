#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

// Checks `done` every 5 ms until it holds or the time is up, handling the events meanwhile
// unless `eventsQueued` (the protocol thread's messages, received records and ticks, then stay
// queued).
inline bool WaitUntil(const std::function<bool()>& done, int ms, bool eventsQueued) {
    QElapsedTimer waiting;
    waiting.start();
    while (!done()) {
        if (waiting.elapsed() > ms)
            return false;
        QThread::msleep(5);
        if (!eventsQueued)
            QCoreApplication::processEvents();
    }
    return true;
}

inline bool WaitFor(const std::function<bool()>& done, int ms = 15000) {
    return WaitUntil(done, ms, false);
}

// Posted messages (received records, ticks) stay queued meanwhile.
inline bool WaitWithEventsQueued(const std::function<bool()>& done, int ms = 15000) {
    return WaitUntil(done, ms, true);
}
