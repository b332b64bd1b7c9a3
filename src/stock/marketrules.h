#pragma once

// Rules of the market-statistics page: texts, colours, thresholds and the freshness of a
// reply. Pure functions, no widgets.

#include "net/stockrecords.h"

#include <QDateTime>
#include <QString>

namespace marketrules {

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

// HSL lightness below 128 counts as a dark look.
bool isDarkWindow(const Rgb &window);

// "33.30%": fixed notation, two decimals.
QString percentText(double value);
// "#FF0000" for 0 and above, "#00AA00" below.
QString valueColor(double value);
// The value labels' style sheet; the size is the settings' value size.
QString valueStyle(double value, int pointSize);

// Background of the promotion-rate badge and the badge style sheet.
QString promotionRateColor(double rate);
QString promotionRateStyle(double rate);

// The sealing bar: value cut to a whole number within the bar's 0..100, and its style by the unrounded rate.
int sealingBarValue(double rate);
QString sealingChunkColor(double rate);
QString sealingBarStyle(double rate);

// "更新时间: ..." from the reply's update time.
QString updateTimeText(const QString &updateTime);
// The update time as a moment: ISO 8601 or "yyyy-MM-dd HH:mm:ss"; invalid otherwise.
QDateTime parseUpdateTime(const QString &updateTime);
// True when a reply stamped candidate is older than the one shown; unparsable stamps never count
// as older, nor does anything against a shown stamp more than an hour ahead of now (a wrong
// clock there would otherwise hold the page still for the rest of the day).
bool isOlderThanShown(const QString &candidate, const QString &shown, const QDateTime &now);

// On a weekday from 09:10 on, a ranking dated another day than today is yesterday's.
bool isRankingStale(const QDateTime &now, const QString &tradingDate);

enum class RowKind { LimitUp, LimitDown, Normal };
RowKind rowKind(const TopBoardInfo &entry);

struct RowColors {
    Rgb background;
    Rgb text;
};
RowColors rowColors(const TopBoardInfo &entry, bool dark);
// Text colour of the opening, low and high columns.
Rgb changeColor(double value, bool dark);
// Column 2: "涨停", "跌停" or the change.
QString priceChangeText(const TopBoardInfo &entry);
QString boardCountText(int boardCount);
// The bid and ask volumes of a row, whole whatever their size.
QString volumeText(const TopBoardInfo &entry);

// The poll interval in seconds: at least 10.
int refreshIntervalSeconds(int stored);
// A stored font size, or the default when it is not a usable point size.
int fontPointSize(int stored, int fallback);

// The stale mark: the time of the values shown (or none yet) and the error.
QString staleText(const QString &shownUpdateTime, const QString &error);

} // namespace marketrules
