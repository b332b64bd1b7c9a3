#include "loopprobe.h"

#include <ctime>

namespace {

qint64 threadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

LoopProbe::LoopProbe(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &LoopProbe::tick);
}

void LoopProbe::start()
{
    m_longest = 0;
    m_longestBusyNs = 0;
    m_last = 0;
    m_clock.start();
    m_lastCpuNs = threadCpuNs();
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

qint64 LoopProbe::longestBusyMs() const
{
    return m_longestBusyNs / 1000000;
}

void LoopProbe::tick()
{
    const qint64 now = m_clock.elapsed();
    const qint64 cpu = threadCpuNs();
    m_longest = qMax(m_longest, now - m_last);
    m_longestBusyNs = qMax(m_longestBusyNs, cpu - m_lastCpuNs);
    m_last = now;
    m_lastCpuNs = cpu;
}
