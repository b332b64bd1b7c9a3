#pragma once

// The stock page's rules that need no widget: which codes are queried, the linkage modes,
// the global hotkey names, the query error texts, badges and the font groups.

#include <QString>
#include <QStringList>
#include <qnamespace.h>

namespace stockrules {

// Codes the stock service has data for: those beginning with "6", "0", "3" or "92".
bool isQueriedCode(const QString &code);

// The code an answer names, as the page compares it with the code it asked for: its digits
// only, so "600519", "sh600519" and "600519.SH" all name 600519.
QString answerCode(const QString &code);
// True when a reply naming replyCode is about the stock shownCode, by answerCode. A reply
// naming no code, or a page showing none, is about no stock.
bool sameStock(const QString &replyCode, const QString &shownCode);

// Linkage modes, the index of the mode chooser.
enum LinkageMode { NoLinkage = 0, TdxToThs = 1, ThsToTdx = 2, TdxToTdx = 3 };
// The mode's name in the status line ("未知模式" for any other value).
QString linkageModeName(int mode);
// Where a new code read while following software ("tdx"/"ths") goes: "tdx", "ths" or "" (nowhere).
QString linkageTarget(int mode, const QString &software);

// "通达信" for "tdx", "同花顺" for anything else.
QString softwareName(const QString &software);
// The followed program: "ths" stays "ths", anything else reads as "tdx".
QString normalizedSoftware(const QString &software);
// Text and tooltip of the switch button for the followed program.
QString switchButtonText(const QString &software);
QString switchButtonToolTip(const QString &software);

// The key of a hotkey name as the settings store it; a name not in the table gives Tab.
Qt::Key hotkeyKey(const QString &name);

// What a failed request does to the page.
struct QueryErrorOutcome {
    QString status;       // the status line text
    bool resetPanels = false;
};
// error: the client's text; requestType: the request it belongs to ("" for the comprehensive
// query); code: the code on screen.
QueryErrorOutcome queryErrorOutcome(const QString &error, const QString &requestType, const QString &code);
// True for the request types of the comprehensive query.
bool isComprehensiveRequest(const QString &requestType);
// True when a failed limit-up detail query is the service's answer (no record of that stock on
// that day), which asking again does not change; false for a failure that may pass (no
// connection, a time-out, a server error).
bool isDetailAnswer(const QString &error);

// The status when a reply of the page's request is not about the stock on screen: what names
// the request ("主题信息查询"), namedCode is the code the reply named ("" for none).
QString foreignReplyStatus(const QString &what, const QString &namedCode);

// text, or its first maxChars characters followed by "..." when it is longer.
QString cutText(const QString &text, int maxChars);

// The five badge style sheets of the value labels.
QString redBadgeStyle();
QString greenBadgeStyle();
QString darkBadgeStyle();
QString purpleBadgeStyle();
QString solidGreenBadgeStyle();

// Background colours of the inline badge.
inline constexpr const char kInlinePurple[] = "#790a79";
inline constexpr const char kInlineGreen[] = "#007a00";
// A badge inside a label's rich text: value (escaped) followed by tail, width in pixels.
// prefix goes in front of the value (a "+" for a signed gain).
QString inlineBadge(int width, const QString &value, const QString &tail, const QString &background = kInlinePurple,
                    const QString &prefix = QString());

// Object names of the labels of each font group, in the order they are set.
const QStringList &basicInfoFontLabels();
const QStringList &historyStatsFontLabels();
const QStringList &openingMarketFontLabels();
// Value labels put back to "--" by the reset, and those whose badge the reset clears.
const QStringList &resetTextLabels();
const QStringList &resetStyleWidgets();

// Style sheet of the auto-refresh dot: a green dot when on, nothing when off.
QString autoRefreshIndicatorStyle(bool on);

// Style sheet of the page's small tool buttons: a thin grey frame, and the given pale colours on
// hover and press with dark text, which stays readable on them in the dark look too.
QString toolButtonStyle(const char *hoverBackground, const char *hoverBorder, const char *pressedBackground);
// The blacklist button of a stock that is not listed.
QString blacklistButtonStyle();

} // namespace stockrules
