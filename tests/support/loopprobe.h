#pragma once

// Measures whether the event loop keeps answering: while running, a 10 ms timer notes the
// longest gap between two of its firings, the longest time no event could be handled.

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

private:
    void tick();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};
