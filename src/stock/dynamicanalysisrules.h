#pragma once

// The abnormal-move note as the dialog shows it, and the rules of its manual entry.

#include "net/stockrecords.h"

#include <QDate>
#include <QString>

namespace dynamicanalysisrules {

struct NoteLook {
    QString boardColor;  // of the stock line
    QString nameColor;   // of the headline
    int nameSize = 26;   // pixels, stock line and headline
    QString textColor;
    int textSize = 24;   // pixels
    bool manualEdit = false; // the stock line carries the "修改" link
};

// The title after its first colon ("：" before ":"), trimmed; the whole title when nothing follows it.
QString headline(const QString &title);

// An RFC 2822 time as "yyyy-MM-dd HH:mm" in its own offset; any other text as it is.
QString publishTimeText(const QString &publishTime);

// The content with line breaks before its headings and numbered points.
QString normalisedContent(const QString &content);

// The body paragraphs of the content: headings, numbered points, spacers, the disclaimer;
// the market outlook and what follows it left out. Every text is escaped.
QString renderBody(const QString &content, const QString &stockCode, const NoteLook &look);

// Characters of the content that are rendered: the document grows some 27 times the text, so a
// longer content is cut there and ends in "...".
inline constexpr int kMaxRenderedContent = 5000;
// Paragraphs of the body that are rendered; the rest of a note of many tiny lines is left out.
inline constexpr int kMaxRenderedParagraphs = 400;

// The whole document for a note (an empty content gives "暂无异动信息").
QString renderNote(const DynamicAnalysisRecord &note, const NoteLook &look);

// The trade date a manual note is saved under: an RFC 2822 time or "yyyy-MM-dd HH:mm:ss" as
// its date, any other text unchanged, an empty one as today.
QString tradeDateForSave(const QString &tradeDate, const QDate &today);

// The title a pasted note suggests: the sentence after "个股异动解析：" up to its first
// numbered point or line end, else the first non-empty line. Empty when the text has neither.
QString titleFromPaste(const QString &text);

} // namespace dynamicanalysisrules
