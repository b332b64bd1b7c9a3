// The detail card of the chosen news item above each table, and its link.

#include "velarixapp.h"

#include "ui_velarixapp.h"

#include "app/browserlink.h"
#include "news/newstable.h"

#include <QScrollBar>
#include <QStringList>
#include <QTextBrowser>

namespace {

const char kCardTemplate[] =
    "<div style='font-family: Microsoft YaHei, SimSun, sans-serif;'><h1 style='color: %1; margin-bottom: 15px; "
    "border-bottom: 3px solid %1; padding-bottom: 10px; font-size: 16px; font-weight: bold; line-height: 1.2; "
    "word-wrap: break-word; overflow-wrap: break-word;'>%2</h1><div style='background-color: %8; padding: 8px; "
    "border-radius: 5px; margin-bottom: 12px;'><p style='margin: 3px 0; color: %9; font-size: 13px;'><strong "
    "style='color: %9;'>发布时间:</strong> %3 &nbsp;&nbsp;<strong style='color: %9;'>%4</strong></p></div><div "
    "style='line-height: 1.5; color: %5; background-color: %6; padding: 12px; border-radius: 5px; margin-bottom: "
    "12px; font-size: 15px; word-wrap: break-word; overflow-wrap: break-word;'>%7</div><div style='border-top: 1px "
    "solid %10; padding-top: 8px;'>%11</div></div>";

const char kKeywordTemplate[] = "<span style='color: %1; font-weight: bold;'>%3 %2</span>";

const char kLinkTemplate[] =
    "<p style='margin: 0; color: %2; font-size: 13px;'><strong style='color: %2;'>原文链接:</strong> <a href='%1' "
    "style='color: %3; text-decoration: none;'>点击查看原文</a></p>";

const char kBrowserStyle[] =
    "QTextBrowser {  font-family: 'Microsoft YaHei', 'SimSun', sans-serif;  font-size: 12px;  background-color: %1;"
    "  color: %2;  border: 1px solid %3;}";

// Fills the markers %1..%N of text in one pass: a value that itself holds "%1" or
// "%2F" stays as it is. Two-digit markers win when there are that many values.
QString fillTemplate(const QString &text, const QStringList &values)
{
    QString out;
    out.reserve(text.size() + 256);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('%') || i + 1 >= text.size() || !text.at(i + 1).isDigit()) {
            out += c;
            continue;
        }
        int marker = text.at(i + 1).digitValue();
        int length = 1;
        if (i + 2 < text.size() && text.at(i + 2).isDigit()) {
            const int twoDigits = marker * 10 + text.at(i + 2).digitValue();
            if (twoDigits <= values.size()) {
                marker = twoDigits;
                length = 2;
            }
        }
        if (marker >= 1 && marker <= values.size()) {
            out += values.at(marker - 1);
            i += length;
        } else {
            out += c;
        }
    }
    return out;
}

// Server text as HTML text, quotes included (the templates use single-quoted attributes).
QString escaped(const QString &text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

QString browserStyle(bool dark)
{
    return fillTemplate(QString::fromUtf8(kBrowserStyle),
                        dark ? QStringList{"#2b2b2b", "white", "#555555"} : QStringList{"white", "black", "#ccc"});
}

void showCard(QTextBrowser *browser, const NewsData &news, bool dark, const QString &keywordLabel, bool fresh)
{
    const QString card = VelarixApp::newsCardHtml(news, dark, keywordLabel);
    if (fresh)
        browser->clear();
    // Setting a style sheet repolishes the browser: only a change of look needs it, not
    // each card a poll brings.
    const QString style = browserStyle(dark);
    if (browser->styleSheet() != style)
        browser->setStyleSheet(style);
    browser->setHtml(card);
    if (fresh) {
        browser->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        browser->setLineWrapMode(QTextEdit::WidgetWidth);
    }
}

} // namespace

QString VelarixApp::newsCardHtml(const NewsData &news, bool dark, const QString &keywordLabel)
{
    const bool matched = news.hasKeywords;
    const QString titleColor = dark ? (matched ? "#4CAF50" : "#64B5F6") : (matched ? "#2E8B57" : "#1E90FF");
    const QString contentColor = dark ? "#E0E0E0" : (matched ? "#CD5C5C" : "#333333");
    const QString contentBackground = dark ? "#2E2E2E" : (matched ? "#FFF8F8" : "#FFFFFF");

    QString keywords;
    if (matched && !news.matchedKeywords.isEmpty())
        keywords = fillTemplate(QString::fromUtf8(kKeywordTemplate),
                                {dark ? "#FFB74D" : "#FF6347", escaped(news.matchedKeywords.join(QLatin1Char(' '))),
                                 escaped(keywordLabel)});

    // Only a web link gets the paragraph. The rich-text reader takes an href as it
    // stands (entities included), so the link goes in percent-encoded, not escaped.
    QString link;
    const QUrl url(news.url, QUrl::TolerantMode);
    if (news.url.contains(QLatin1String("http")) && isOpenableLink(url)) {
        const QString href = QString::fromLatin1(url.toEncoded().replace('\'', "%27"));
        link = fillTemplate(QString::fromUtf8(kLinkTemplate),
                            {href, dark ? "#E0E0E0" : "#2C3E50", dark ? "#81C784" : "#007bff"});
    }

    // Plain text content keeps its line breaks.
    QString content = escaped(news.content);
    content.replace(QLatin1Char('\n'), QLatin1String("<br>"));

    return fillTemplate(QString::fromUtf8(kCardTemplate),
                        {titleColor, escaped(news.title), news.publishTime.toString(QStringLiteral("MM-dd hh:mm:ss")),
                         keywords, contentColor, contentBackground, content, dark ? "#424242" : "#f8f9fa",
                         dark ? "#E0E0E0" : "#2C3E50", dark ? "#555555" : "#ddd", link});
}

bool VelarixApp::isOpenableLink(const QUrl &link)
{
    if (!link.isValid() || link.host().isEmpty())
        return false;
    const QString scheme = link.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

void VelarixApp::showNewsDetails(const NewsData &news)
{
    if (!ui)
        return;
    showCard(ui->detailsTextEdit, news, config.darkMode, QStringLiteral("关键词"), true);
    shownCards.insert(ui->detailsTextEdit, {news, QStringLiteral("关键词")});
}

void VelarixApp::showInteractivePlatformDetails(const NewsData &news)
{
    if (!ui)
        return;
    showCard(ui->interactivePlatformDetailsTextEdit, news, config.darkMode, QStringLiteral("关键词"), false);
    shownCards.insert(ui->interactivePlatformDetailsTextEdit, {news, QStringLiteral("关键词")});
}

void VelarixApp::showSelectedNewsDetails(const NewsData &news)
{
    if (!ui)
        return;
    showCard(ui->selectedNewsDetailsTextEdit, news, config.darkMode, QStringLiteral("自选关键词"), false);
    shownCards.insert(ui->selectedNewsDetailsTextEdit, {news, QStringLiteral("自选关键词")});
}

void VelarixApp::showSearchResultDetails(const NewsData &news)
{
    if (!ui)
        return;
    showCard(ui->searchDetailsTextEdit, news, config.darkMode, QStringLiteral("关键词"), false);
    shownCards.insert(ui->searchDetailsTextEdit, {news, QStringLiteral("关键词")});
}

void VelarixApp::restyleShownNews()
{
    if (!ui)
        return;
    newstable::recolour(ui->newsTableWidget, config.darkMode);
    newstable::recolour(ui->interactivePlatformTableWidget, config.darkMode);
    newstable::recolour(ui->searchResultsTableWidget, config.darkMode);
    for (auto it = shownCards.cbegin(); it != shownCards.cend(); ++it) {
        // Keep the reader's place in a long card.
        QScrollBar *bar = it.key()->verticalScrollBar();
        const int position = bar->value();
        showCard(it.key(), it.value().first, config.darkMode, it.value().second, false);
        bar->setValue(position);
    }
}

void VelarixApp::onDetailsLinkClicked(const QUrl &link)
{
    // A card's link comes from the server: only web pages go to the browser, never
    // local files or other handlers.
    if (isOpenableLink(link))
        openInBrowser(link);
}

void VelarixApp::openInBrowser(const QUrl &url)
{
    if (!browserlink::open(url) && ui)
        ui->statusLabel->setText(browserlink::notOpenedText(url));
}
