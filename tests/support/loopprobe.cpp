#include "loopprobe.h"

LoopProbe::LoopProbe(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &LoopProbe::tick);
}

void LoopProbe::start()
{
    m_longest = 0;
    m_last = 0;
    m_clock.start();
    m_timer.start();
}

void LoopProbe::stop()
{
    tick();
    m_timer.stop();
}

qint64 LoopProbe::longestPauseMs() const
{
    return m_longest;
}

void LoopProbe::tick()
{
    const qint64 now = m_clock.elapsed();
    m_longest = qMax(m_longest, now - m_last);
    m_last = now;
}
