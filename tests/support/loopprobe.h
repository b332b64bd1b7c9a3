#pragma once

// Measures whether the event loop keeps answering: while running, a 10 ms timer notes the
// longest gap between two of its firings (the longest time no event was handled), and the
// most processor time this thread spent within one gap (the longest stretch of work that
// held the loop; unlike the gap, it does not grow when a loaded machine runs other
// processes instead).

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class LoopProbe : public QObject {
public:
    explicit LoopProbe(QObject *parent = nullptr);
    void start();
    void stop();
    // Up to now while running, up to stop() after.
    qint64 longestPauseMs() const;
    qint64 longestBusyMs() const;

private:
    void tick();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_lastCpuNs = 0;
    qint64 m_longest = 0;
    qint64 m_longestBusyNs = 0;
};
