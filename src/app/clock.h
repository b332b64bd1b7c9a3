#pragma once

#include <QDateTime>

#include <functional>

// The program's notion of "now". Time rules ask this instead of QDateTime directly,
// so tests can set the time instead of waiting.
namespace Clock {
QDateTime now();        // local time
QDateTime nowUtc();
qint64 currentMSecsSinceEpoch();
// Replace the source of "now"; an empty function restores the system clock.
void setSource(std::function<QDateTime()> source);
}
