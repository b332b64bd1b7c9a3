#include "marketrules.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace marketrules {

bool isDarkWindow(const Rgb &window)
{
    const int hi = std::max({window.r, window.g, window.b});
    const int lo = std::min({window.r, window.g, window.b});
    return (hi + lo) / 2 < 128;
}

QString percentText(double value)
{
    return QStringLiteral("%1%").arg(value, 0, 'f', 2);
}

QString valueColor(double value)
{
    return value >= 0 ? QStringLiteral("#FF0000") : QStringLiteral("#00AA00");
}

QString valueStyle(double value, int pointSize)
{
    return QStringLiteral("color: %1; font-weight: bold; font-size: %2pt;").arg(valueColor(value)).arg(pointSize);
}

QString promotionRateColor(double rate)
{
    if (rate > 70)
        return QStringLiteral("#790a79");
    if (rate > 50)
        return QStringLiteral("#bf2800");
    if (rate >= 33)
        return QStringLiteral("#FF4500");
    return QStringLiteral("#007a00");
}

QString promotionRateStyle(double rate)
{
    return QStringLiteral("QLabel { background-color: %1; color: white; border: 1px solid #555; border-radius: 3px;"
                          " padding: 2px 4px; }")
        .arg(promotionRateColor(rate));
}

int sealingBarValue(double rate)
{
    if (!std::isfinite(rate))
        return 0;
    // A value outside the bar's range would leave the previous one standing.
    return int(std::clamp(std::trunc(rate), 0.0, 100.0));
}

QString sealingChunkColor(double rate)
{
    if (rate >= 75)
        return QStringLiteral("#4CAF50");
    if (rate >= 65)
        return QStringLiteral("#FF9800");
    return QStringLiteral("#F44336");
}

QString sealingBarStyle(double rate)
{
    return QStringLiteral("QProgressBar { border: 1px solid #555; border-radius: 3px; text-align: center;"
                          " background-color: #5a5a5a; } QProgressBar::chunk { background-color: %1; }")
        .arg(sealingChunkColor(rate));
}

QString updateTimeText(const QString &updateTime)
{
    const QString prefix = QStringLiteral("更新时间: %1");
    if (updateTime.isEmpty())
        return prefix.arg(QStringLiteral("--"));
    const QDateTime t = QDateTime::fromString(updateTime, Qt::ISODate);
    if (t.isValid())
        return prefix.arg(t.toString(QStringLiteral("HH:mm:ss")));
    const int i = updateTime.indexOf(QLatin1Char('T'));
    if (i >= 0 && updateTime.size() >= i + 9)
        return prefix.arg(updateTime.mid(i + 1, 8));
    return prefix.arg(updateTime);
}

QDateTime parseUpdateTime(const QString &updateTime)
{
    QDateTime t = QDateTime::fromString(updateTime, Qt::ISODate);
    if (!t.isValid())
        t = QDateTime::fromString(updateTime, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return t;
}

bool isOlderThanShown(const QString &candidate, const QString &shown, const QDateTime &now)
{
    const QDateTime c = parseUpdateTime(candidate);
    const QDateTime s = parseUpdateTime(shown);
    return c.isValid() && s.isValid() && c < s && s <= now.addSecs(3600);
}

bool isRankingStale(const QDateTime &now, const QString &tradingDate)
{
    if (now.date().dayOfWeek() > 5 || now.time() < QTime(9, 10))
        return false;
    return QDate::fromString(tradingDate, QStringLiteral("yyyy-MM-dd")) != now.date();
}

RowKind rowKind(const TopBoardInfo &entry)
{
    if (entry.priceChange >= 9.8 && entry.askVolume == 0)
        return RowKind::LimitUp;
    if (entry.priceChange <= -9.8 && entry.bidVolume == 0)
        return RowKind::LimitDown;
    return RowKind::Normal;
}

RowColors rowColors(const TopBoardInfo &entry, bool dark)
{
    switch (rowKind(entry)) {
    case RowKind::LimitUp:
        return dark ? RowColors{{80, 20, 20}, {255, 100, 100}} : RowColors{{255, 200, 200}, {255, 0, 0}};
    case RowKind::LimitDown:
        return dark ? RowColors{{20, 80, 20}, {100, 255, 100}} : RowColors{{200, 255, 200}, {0, 170, 0}};
    case RowKind::Normal:
        break;
    }
    const Rgb background = dark ? Rgb{45, 45, 48} : Rgb{255, 255, 255};
    return {background, changeColor(entry.priceChange, dark)};
}

Rgb changeColor(double value, bool dark)
{
    if (value >= 0)
        return dark ? Rgb{255, 100, 100} : Rgb{255, 0, 0};
    return dark ? Rgb{100, 255, 100} : Rgb{0, 170, 0};
}

QString priceChangeText(const TopBoardInfo &entry)
{
    switch (rowKind(entry)) {
    case RowKind::LimitUp:
        return QStringLiteral("涨停");
    case RowKind::LimitDown:
        return QStringLiteral("跌停");
    case RowKind::Normal:
        break;
    }
    return percentText(entry.priceChange);
}

QString boardCountText(int boardCount)
{
    return QStringLiteral("%1板").arg(boardCount);
}

QString volumeText(const TopBoardInfo &entry)
{
    return QStringLiteral("买一量: %1\n卖一量: %2").arg(entry.bidVolume).arg(entry.askVolume);
}

int refreshIntervalSeconds(int stored)
{
    return std::max(stored, 10);
}

int fontPointSize(int stored, int fallback)
{
    return stored >= 4 && stored <= 96 ? stored : fallback;
}

QString staleText(const QString &shownUpdateTime, const QString &error)
{
    const QString reason = error.isEmpty() ? QStringLiteral("未知错误") : error;
    if (shownUpdateTime.isEmpty())
        return QStringLiteral("⚠ 市场统计获取失败：%1").arg(reason);
    const QDateTime t = parseUpdateTime(shownUpdateTime);
    const QString when = t.isValid() ? t.toString(QStringLiteral("HH:mm:ss")) : shownUpdateTime;
    return QStringLiteral("⚠ 数据未更新，显示的是 %1 的数据；更新失败：%2").arg(when, reason);
}

} // namespace marketrules
