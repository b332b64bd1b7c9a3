#include "clock.h"

namespace {
std::function<QDateTime()> &source()
{
    static std::function<QDateTime()> s;
    return s;
}
}

namespace Clock {

QDateTime now()
{
    return source() ? source()().toLocalTime() : QDateTime::currentDateTime();
}

QDateTime nowUtc()
{
    return source() ? source()().toUTC() : QDateTime::currentDateTimeUtc();
}

qint64 currentMSecsSinceEpoch()
{
    return source() ? source()().toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
}

void setSource(std::function<QDateTime()> s)
{
    source() = std::move(s);
}

} // namespace Clock
