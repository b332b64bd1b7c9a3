#pragma once

// Rules of the stock page's data panels, its limit-up detail pop-up and its compact window,
// as free functions without widgets (the badges themselves are stockrules'). Every server text that a rule puts into rich text is
// escaped here, so the page can hand the results to its labels as they are.

#include "net/stockrecords.h"

#include <QDate>
#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace stockpanelrules {

// ---- Reading the service's texts --------------------------------------------------------

// A C-locale decimal; a text that is not a finite number reads as 0.
double number(const QString &text);
// A base-10 whole number; anything else reads as 0.
int wholeNumber(const QString &text);
// Doubles as the panels write them: general format, six significant digits (5.20 -> "5.2").
QString numberText(double value);

// ---- Looks of a value label -------------------------------------------------------------

// Which of the page's badge style sheets a value label gets.
enum class Badge {
    Keep,       // leave the label's style sheet as it is
    None,       // empty style sheet: the label's normal look
    Red,
    Green,
    Dark,
    Purple,
    SolidGreen,
    Custom,     // the style sheet in Look::style
};

struct Look {
    QString text;
    Badge badge = Badge::None;
    QString style; // only for Badge::Custom
};

// ---- Board colour and the name link -----------------------------------------------------

struct BoardColors {
    QString mainBoard;
    QString gem;
    QString star;
    QString beijing;
};

// The colours the settings hold now (read at each call, so a change applies at once).
BoardColors boardColorsFromSettings();
// Colour of a code's market board; "#ffa502" for an empty code and for other boards.
QString boardColor(const QString &code, const BoardColors &colors);
QString boardColor(const QString &code);

// ---- Basic data -------------------------------------------------------------------------

// The business text: cut to 17 characters and "..." when longer than 20; "--" when empty.
QString businessText(const QString &business);
// "净利润" followed by the report quarter.
QString netProfitCaption(const QString &reportQuarter);

QString marketCapText(const QString &text, int badgeWidth);
QString netProfitText(const QString &text, int badgeWidth);
QString floatSharesText(const QString &text, int badgeWidth);
QString yoyGrowthText(const QString &text, int badgeWidth);

// Whether the name of an answer is spoken: a new code, a real name, speech on.
bool shouldSpeakName(const QString &code, const QString &lastDisplayedCode, const QString &name, bool speechOn);

// ---- Opening auction --------------------------------------------------------------------

// The figures belong to an earlier day: a weekday from 09:10 on, and actualDate
// ("yyyy-MM-dd") is not today. An empty or unreadable date is not today.
bool isOpeningStale(const QDateTime &now, const QString &actualDate);
bool isToday(const QDateTime &now, const QString &actualDate);

// The colour of the opening gain: purple above 0, else green; a stale gain counts as 0.
QString openingGainColor(const QString &gain, bool stale);

QString openingTurnoverText(const QString &text, bool stale, int badgeWidth);
QString openingGainText(const QString &text, bool stale, int badgeWidth);
QString openingAmountText(const QString &amount, bool stale, const QString &gainColor);
QString auctionVolumeRatioText(const QString &ratio, const QString &amount, bool stale, const QString &gainColor);
QString openAndLimitUpPriceText(double openPrice, const QString &limitUpPrice, const QString &gain, bool stale);

struct Ma5Input {
    double openPrice = 0;
    double ma5Price = 0;
    bool above = false;      // stood above its 5-day line
    int consecutiveDays = 0; // of that state before today
};
// The open against the 5-day line; an empty text comes with Badge::None.
Look ma5StatusLook(const Ma5Input &in, bool today, bool stale);

// Market activity: the bar's value (cut toward zero) and its style sheet (empty at 0 or below).
int marketActivityValue(double activity);
QString marketActivityStyle(double activity);

// An amount in yuan with a Chinese unit; highlighted ones in a badge of the given colour.
QString formatAmount(double value, bool highlight, const QString &color);

// ---- Limit-up statistics ----------------------------------------------------------------

Look firstLimitUpLook(int count);
Look firstLimitBreakLook(int count);
Look twoConsecutiveLimitLook(int count, int firstLimitUp);
Look maxConsecutiveLimitLook(int count);
Look consecutiveBreakLook(int count);

// Days from today to a "yyyy-MM-dd" date (negative for a past day); empty when unreadable.
std::optional<int> daysFromToday(const QString &date, const QDate &today);
// The age of the latest limit-up and of the latest break.
Look recentLimitUpLook(const QString &date, const QDate &today);
Look recentBreakLook(const QString &date, const QDate &today);

Look thirtyDayGainLook(double gain);
Look firstLimitClosingRateLook(double rate);
QString ma5DaysCaption(bool above);
Look ma5DaysLook(const QString &days, bool above);
// The 5-day gain (greenLimit -5) and the previous day's gain (greenLimit -1.5).
Look shortGainLook(const QString &text, double greenLimit);
constexpr double kIncrease5dGreenLimit = -5.0;
constexpr double kPreRiseGreenLimit = -1.5;
Look rsiLook(const QString &text);
Look priceTrendLook(const QString &trend); // plain text: the label shows no markup

bool isBullishSignal(const QString &text);
bool isBearishSignal(const QString &text);
// The trend signals, a JSON array of texts, as coloured spans.
QString formatTrendSignals(const QString &json);
Look trendSignalsLook(const QString &json);

// ---- Limit-up detail --------------------------------------------------------------------

QString classifyLimitBoard(const LimitUpDetailInfo &info);
QString limitBoardColor(const QString &kind);
QString sealAmountColor(const QString &formattedAmount);
QString formatDaysBoards(const QString &text);
QString formatLimitTime(const QString &text);
QString formatLargeNumber(const QString &text);
// The pop-up's rich text.
QString limitUpDetailHtml(const LimitUpDetailInfo &info, const QString &boardColor, int pointSize);

// Where the pop-up goes: right of the anchor, or left of it when it would leave the available
// area on the right; lifted when it would leave it at the bottom; and never outside the area.
// It keeps clear of keepClear (the news pop-up on screen; empty: nothing to avoid): failing
// that, the same side lifted above it, the other side, then the same side below it, whichever
// is clear first; where none is, the first place stands.
QPoint popupPosition(const QRect &anchor, const QSize &popup, const QRect &available,
                     const QRect &keepClear = QRect());

// ---- Compact window ---------------------------------------------------------------------

constexpr int kResizeBand = 8;

// Edges whose band holds p (window coordinates) in a window of the given size.
Qt::Edges resizeEdgesAt(const QPoint &p, const QSize &window);
// The geometry after dragging the edges by delta from start; empty when it would be smaller
// than minimum.
std::optional<QRect> resizedGeometry(const QRect &start, Qt::Edges edges, const QPoint &delta, const QSize &minimum);

} // namespace stockpanelrules
