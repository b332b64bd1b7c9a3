#include "dynamicanalysisrules.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

namespace dynamicanalysisrules {

namespace {

const QChar kFullColon(0xFF1A); // ：

QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

// "1、" to "99…9、" at the start of a line, with text after it.
bool isNumberedPoint(const QString &line)
{
    static const QRegularExpression re(QStringLiteral("^\\d+、."));
    return re.match(line).hasMatch();
}

} // namespace

QString headline(const QString &title)
{
    int p = title.indexOf(kFullColon);
    if (p < 0)
        p = title.indexOf(QLatin1Char(':'));
    if (p < 0 || p + 1 >= title.size())
        return title;
    return title.mid(p + 1).trimmed();
}

QString publishTimeText(const QString &publishTime)
{
    const QDateTime t = QDateTime::fromString(publishTime, Qt::RFC2822Date);
    if (!t.isValid())
        return publishTime;
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString normalisedContent(const QString &content)
{
    QString c = content;
    c.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    c.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    static const std::pair<const char *, const char *> breaks[] = {
        {"今日走势：", "\n今日走势："},
        {"今日走势:", "\n今日走势:"},
        {"异动原因揭秘：行业原因：", "\n异动原因揭秘：\n行业原因："},
        {"异动原因揭秘: 行业原因:", "\n异动原因揭秘:\n行业原因:"},
        {"异动原因揭秘：", "\n异动原因揭秘："},
        {"异动原因揭秘:", "\n异动原因揭秘:"},
        {"板块异动原因：", "\n板块异动原因：\n"},
        {"板块异动原因:", "\n板块异动原因:\n"},
        {"行业原因：", "\n行业原因：\n"},
        {"行业原因:", "\n行业原因:\n"},
        {"公司原因：", "\n公司原因："},
        {"公司原因:", "\n公司原因:"},
        {"后市分析：", "\n后市分析："},
        {"后市分析:", "\n后市分析:"},
        {"（免责声明", "\n（免责声明"},
    };
    for (const auto &b : breaks)
        c.replace(QString::fromUtf8(b.first), QString::fromUtf8(b.second));
    // A whole number: "10、" must not split into "1" and "0、".
    static const QRegularExpression point(QStringLiteral("(?<![\\n\\r\\d])(\\d+、)"));
    c.replace(point, QStringLiteral("\n\\1"));
    return c;
}

QString renderBody(const QString &content, const QString &stockCode, const NoteLook &look)
{
    static const char *const headings[] = {"今日走势", "异动原因揭秘", "行业原因", "板块异动原因", "个股异动解析", "公司原因"};
    const QString textSize = QString::number(look.textSize);
    QString body;
    bool skipRest = false;
    bool hadContent = false;
    bool firstItem = true;
    int paragraphs = 0;
    const auto add = [&body, &paragraphs](const QString &paragraph) {
        body += paragraph;
        ++paragraphs;
    };
    const QStringList parts = normalisedContent(content).split(QLatin1Char('\n'));
    for (const QString &part : parts) {
        // Each paragraph costs layout time: a note of thousands of tiny lines ends early.
        if (paragraphs >= kMaxRenderedParagraphs) {
            body += QStringLiteral("<p style='margin:4px 0; color:%1; font-size:%2px;'>...</p>")
                        .arg(esc(look.textColor), textSize);
            break;
        }
        QString l = part.trimmed();
        if (l.isEmpty()) {
            if (hadContent)
                add(QStringLiteral("<p style='margin:0 0 6px 0;'>&nbsp;</p>"));
            continue;
        }
        if (skipRest || l.startsWith(QStringLiteral("后市分析"))) {
            skipRest = true;
            continue;
        }
        if (l.startsWith(QChar(0xFF09)) || l.startsWith(QLatin1Char(')'))) {
            const QString rest = l.mid(1).trimmed();
            if (rest.startsWith(QStringLiteral("今日")))
                l = rest;
        }
        if (l.startsWith(QStringLiteral("今日")) && !l.contains(kFullColon) && !l.contains(QLatin1Char(':')))
            continue;
        if (!stockCode.isEmpty() && l == stockCode)
            continue;
        bool heading = false;
        for (const char *h : headings)
            heading = heading || l.startsWith(QString::fromUtf8(h));
        if (heading) {
            const bool wide = l.startsWith(QStringLiteral("公司原因")) || l.startsWith(QStringLiteral("个股异动解析"));
            add(QStringLiteral("<p style='margin:%1px 0 6px 0; color:%2; font-size:%3px; font-weight:bold;'>%4</p>")
                    .arg(wide ? QStringLiteral("10") : QStringLiteral("4"), esc(look.textColor), textSize, esc(l)));
            hadContent = true;
        } else if (l.startsWith(QStringLiteral("（免责声明"))) {
            add(QStringLiteral("<p style='margin:6px 0;'>&nbsp;</p>"));
            add(QStringLiteral("<p style='margin:8px 0 4px 0; color:%1; font-size:%2px;'>%3</p>")
                    .arg(esc(look.textColor), QString::number(look.textSize - 1), esc(l)));
        } else if (isNumberedPoint(l)) {
            add(QStringLiteral("<p style='margin:%1px 0 4px 0; color:%2; font-size:%3px;'>%4</p>")
                    .arg(firstItem ? QStringLiteral("6") : QStringLiteral("12"), esc(look.textColor), textSize, esc(l)));
            firstItem = false;
            hadContent = true;
        } else {
            add(QStringLiteral("<p style='margin:4px 0; color:%1; font-size:%2px;'>%3</p>")
                    .arg(esc(look.textColor), textSize, esc(l)));
            hadContent = true;
        }
    }
    return body;
}

QString renderNote(const DynamicAnalysisRecord &note, const NoteLook &look)
{
    const QString nameSize = QString::number(look.nameSize);
    QString h;
    if (look.manualEdit) {
        h += QStringLiteral("<p style='color:%1; font-size:%2px; font-weight:bold; margin:0 0 4px 0;'>%3 %4"
                            "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"
                            "<a href='manual:edit' style='font-size:%5px; font-weight:normal; color:#2ecc71; "
                            "text-decoration:none;'>%6</a></p>")
                 .arg(esc(look.boardColor), nameSize, esc(note.stockName), esc(note.stockCode),
                      QString::number(look.textSize), QStringLiteral("修改"));
    } else {
        h += QStringLiteral("<p style='color:%1; font-size:%2px; font-weight:bold; margin:0 0 4px 0;'>%3 %4</p>")
                 .arg(esc(look.boardColor), nameSize, esc(note.stockName), esc(note.stockCode));
    }
    const QString h3 = QStringLiteral("<h3 style='color:%1; font-size:%2px; margin:0 0 6px 0;'>%3</h3>");
    if (note.content.isEmpty())
        h += h3.arg(esc(look.nameColor), nameSize, QStringLiteral("暂无异动信息"));
    h += h3.arg(esc(look.nameColor), nameSize, esc(headline(note.title)));
    if (!note.publishTime.isEmpty())
        h += QStringLiteral("<p style='color:%1; font-size:%2px;'>发布时间：%3</p>")
                 .arg(esc(look.textColor), QString::number(look.textSize), esc(publishTimeText(note.publishTime)));
    h += QStringLiteral("<hr style='border:1px solid #34495e;'/>");
    QString content = note.content;
    if (content.size() > kMaxRenderedContent) {
        int cut = kMaxRenderedContent;
        if (content.at(cut - 1).isHighSurrogate())
            --cut; // never half a character
        content = content.left(cut) + QStringLiteral("...");
    }
    h += QStringLiteral("<div style='line-height:1.5;'>%1</div>").arg(renderBody(content, note.stockCode, look));
    return h;
}

QString tradeDateForSave(const QString &tradeDate, const QDate &today)
{
    if (tradeDate.isEmpty())
        return today.toString(QStringLiteral("yyyy-MM-dd"));
    QDateTime t = QDateTime::fromString(tradeDate, Qt::RFC2822Date);
    if (!t.isValid())
        t = QDateTime::fromString(tradeDate, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid())
        return tradeDate;
    return t.date().toString(QStringLiteral("yyyy-MM-dd"));
}

QString titleFromPaste(const QString &text)
{
    QString s;
    int p = text.indexOf(QStringLiteral("个股异动解析："));
    if (p < 0)
        p = text.indexOf(QStringLiteral("个股异动解析:"));
    if (p >= 0) {
        const int ascii = text.indexOf(QLatin1Char(':'), p);
        const int full = text.indexOf(kFullColon, p);
        const int colon = ascii < 0 ? full : (full < 0 ? ascii : std::min(ascii, full));
        if (colon >= 0 && colon + 1 < text.size())
            s = text.mid(colon + 1).trimmed();
        static const QRegularExpression point(QStringLiteral("\\b(\\d+、)"));
        const QRegularExpressionMatch m = point.match(s);
        int cut = m.hasMatch() ? m.capturedStart() : -1;
        static const QRegularExpression lineEnd(QStringLiteral("[\\r\\n]"));
        const int eol = s.indexOf(lineEnd);
        if (eol >= 0 && (cut < 0 || eol < cut))
            cut = eol;
        if (cut > 0)
            s = s.left(cut).trimmed();
    }
    if (!s.isEmpty())
        return s;
    static const QRegularExpression lines(QStringLiteral("[\\r\\n]+"));
    const QStringList parts = text.split(lines, Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.first().trimmed();
}

} // namespace dynamicanalysisrules
