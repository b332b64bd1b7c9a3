// The abnormal-move note renderer and the rules of the manual entry.

#include "stock/dynamicanalysisrules.h"
#include "basetestsupport.h"

#include <QRegularExpression>

using namespace dynamicanalysisrules;

namespace {

NoteLook look()
{
    NoteLook l;
    l.boardColor = "#b1";
    l.nameColor = "#n1";
    l.nameSize = 26;
    l.textColor = "#t1";
    l.textSize = 24;
    return l;
}

QString heading(const QString &text, int top = 4)
{
    return QStringLiteral("<p style='margin:%1px 0 6px 0; color:#t1; font-size:24px; font-weight:bold;'>%2</p>").arg(top).arg(text);
}
QString item(const QString &text, int top)
{
    return QStringLiteral("<p style='margin:%1px 0 4px 0; color:#t1; font-size:24px;'>%2</p>").arg(top).arg(text);
}
QString para(const QString &text)
{
    return QStringLiteral("<p style='margin:4px 0; color:#t1; font-size:24px;'>%1</p>").arg(text);
}
const QString spacer = QStringLiteral("<p style='margin:0 0 6px 0;'>&nbsp;</p>");

} // namespace

class TestDynamicAnalysisRules : public QObject {
    Q_OBJECT
private slots:
    void body_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("html");
        QTest::newRow("headings and points")
            << "今日走势：大涨。异动原因揭秘：行业原因：政策利好。1、公司公告。2、订单增加。后市分析：谨慎。"
            << heading("今日走势：大涨。") + spacer + heading("异动原因揭秘：") + spacer + heading("行业原因：")
                   + para("政策利好。") + item("1、公司公告。", 6) + item("2、订单增加。", 12);
        QTest::newRow("ascii colons")
            << "异动原因揭秘: 行业原因: 政策"
            << heading("异动原因揭秘:") + spacer + heading("行业原因:") + para("政策");
        QTest::newRow("ten and more stay whole")
            << "公司原因：9、九。10、十。11、十一。12、十二。"
            << heading("公司原因：", 10) + item("9、九。", 6) + item("10、十。", 12) + item("11、十一。", 12)
                   + item("12、十二。", 12);
        QTest::newRow("point at a line start")
            << "概述\n10、十。"
            << para("概述") + item("10、十。", 6);
        QTest::newRow("windows line ends")
            << "第一段\r\n第二段\r第三段"
            << para("第一段") + para("第二段") + para("第三段");
        QTest::newRow("markup is text")
            << "<b>粗</b> & <a href='x'>链</a>\n1、<script>x</script>"
            << para("&lt;b&gt;粗&lt;/b&gt; &amp; &lt;a href='x'&gt;链&lt;/a&gt;")
                   + item("1、&lt;script&gt;x&lt;/script&gt;", 6);
        QTest::newRow("disclaimer")
            << "正文。（免责声明：仅供参考）"
            << para("正文。") + QStringLiteral("<p style='margin:6px 0;'>&nbsp;</p>")
                   + QStringLiteral("<p style='margin:8px 0 4px 0; color:#t1; font-size:23px;'>（免责声明：仅供参考）</p>");
        QTest::newRow("code line and colon-less today dropped")
            << "600519\n今日大涨\n）今日涨停\n正文"
            << para("正文");
        QTest::newRow("outlook cuts the rest")
            << "正文\n后市分析：看多\n（免责声明）"
            << para("正文") + spacer + spacer;
        QTest::newRow("empty lines before content add nothing")
            << "\n\n正文"
            << para("正文");
        QTest::newRow("a digit run without text stays a paragraph")
            << "2024、"
            << para("2024、");
    }
    void body()
    {
        QFETCH(QString, content);
        QFETCH(QString, html);
        QCOMPARE(renderBody(content, QStringLiteral("600519"), look()), html);
    }

    void stockLineAndHeadline_data()
    {
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("publish");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QStringList>("contains");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("plain line") << false << "异动：放量涨停" << "Fri, 18 Dec 2026 10:05:00 +0800" << "正文"
                                    << QStringList{"A&amp;B 600519</p>", ">放量涨停</h3>", "发布时间：2026-12-18 10:05"}
                                    << QStringList{"manual:edit", "暂无异动信息"};
        QTest::newRow("edit link") << true << "异动：" << "2026/12/18" << "正文"
                                   << QStringList{"600519&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;<a href='manual:edit'",
                                                  ">修改</a>", ">异动：</h3>", "发布时间：2026/12/18"}
                                   << QStringList{};
        QTest::newRow("empty note") << false << "" << "" << ""
                                    << QStringList{">暂无异动信息</h3>", "<div style='line-height:1.5;'></div>"}
                                    << QStringList{"发布时间"};
        QTest::newRow("escaped title") << false << "<img src=x>" << "" << "正文"
                                       << QStringList{"&lt;img src=x&gt;"} << QStringList{"<img"};
    }
    void stockLineAndHeadline()
    {
        QFETCH(bool, manual);
        QFETCH(QString, title);
        QFETCH(QString, publish);
        QFETCH(QString, content);
        QFETCH(QStringList, contains);
        QFETCH(QStringList, absent);
        NoteLook l = look();
        l.manualEdit = manual;
        const DynamicAnalysisRecord note{"2026-12-18", "600519", "A&B", title, publish, content, "https://x"};
        const QString html = renderNote(note, l);
        for (const QString &c : contains)
            QVERIFY2(html.contains(c), qPrintable(c + " in " + html));
        for (const QString &a : absent)
            QVERIFY2(!html.contains(a), qPrintable(a + " in " + html));
        QVERIFY(!html.contains(QStringLiteral("https://x")));
    }

    // The rendered document grows with the content: only the first characters are rendered.
    void longContentIsCut_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("lastShown");
        QTest::newRow("numbered points") << QStringLiteral("1、").repeated(500000) << QStringLiteral(">...");
        QTest::newRow("one line") << QString(1000000, QLatin1Char('x')) << QStringLiteral("xxx...");
        // A character outside the basic plane is two units: never cut between them.
        QTest::newRow("thousands of empty lines") << QStringLiteral("a") + QString(4999, QLatin1Char('\n'))
                                                  << QStringLiteral(">...");
        QTest::newRow("pair at the cut") << QString(kMaxRenderedContent - 1, QLatin1Char('x')) + QString::fromUtf8("😀😀")
                                         << QStringLiteral("xxx...");
    }
    void longContentIsCut()
    {
        QFETCH(QString, content);
        QFETCH(QString, lastShown);
        const DynamicAnalysisRecord note{"2026-12-18", "600519", "贵州茅台", "异动", "", content, ""};
        const QString html = renderNote(note, look());
        const DynamicAnalysisRecord whole{"2026-12-18", "600519", "贵州茅台", "异动", "", content.left(kMaxRenderedContent), ""};
        // No more than the document of the first characters and the mark.
        QVERIFY2(html.size() < renderNote(whole, look()).size() + 200, qPrintable(QString::number(html.size())));
        QVERIFY2(html.contains(lastShown + QStringLiteral("</p>")), qPrintable(html.right(200)));
        QVERIFY(!html.contains(QChar(0xD83D)) || html.count(QChar(0xD83D)) == html.count(QChar(0xDE00)));
        QVERIFY(html.count(QStringLiteral("<p ")) <= kMaxRenderedParagraphs + 5);
    }

    void headline_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        QTest::newRow("full-width colon") << "异动：放量涨停" << "放量涨停";
        QTest::newRow("full-width before ascii") << "a:b：c" << "c";
        QTest::newRow("ascii colon") << "异动: 拉升 " << "拉升";
        QTest::newRow("only colon at end") << "异动：" << "异动：";
        QTest::newRow("no colon") << "放量涨停" << "放量涨停";
    }
    void headline()
    {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        QCOMPARE(dynamicanalysisrules::headline(title), shown);
    }

    void publishTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("rfc 2822 in its own offset") << "Fri, 18 Dec 2026 10:05:00 +0800" << "2026-12-18 10:05";
        QTest::newRow("rfc 2822 gmt") << "Fri, 18 Dec 2026 02:05:00 +0000" << "2026-12-18 02:05";
        QTest::newRow("other text") << "2026-12-18 10:05:00" << "2026-12-18 10:05:00";
    }
    void publishTime()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(publishTimeText(text), shown);
    }

    void tradeDate_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("sent");
        QTest::newRow("rfc 2822") << "Fri, 18 Dec 2026 00:00:00 +0800" << "2026-12-18";
        QTest::newRow("date and time") << "2026-12-17 15:00:00" << "2026-12-17";
        QTest::newRow("date") << "2026-12-16" << "2026-12-16";
        QTest::newRow("other text unchanged") << "昨天" << "昨天";
        QTest::newRow("empty is today") << "" << "2026-12-19";
    }
    void tradeDate()
    {
        QFETCH(QString, stored);
        QFETCH(QString, sent);
        QCOMPARE(tradeDateForSave(stored, QDate(2026, 12, 19)), sent);
    }

    void pasteTitle_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("marker then point") << "前言\n个股异动解析：公司签订大单。1、订单。2、调研。" << "公司签订大单。";
        QTest::newRow("ascii marker") << "个股异动解析: 机构调研\n细节" << "机构调研";
        QTest::newRow("marker then point at once") << "个股异动解析：1、订单。2、调研。" << "1、订单。2、调研。";
        QTest::newRow("marker at the end") << "标题行\n个股异动解析：" << "标题行";
        QTest::newRow("no marker: first line") << "\r\n\r\n  第一行  \r\n第二行" << "第一行";
        QTest::newRow("only line ends") << "\n\r\n" << "";
    }
    void pasteTitle()
    {
        QFETCH(QString, text);
        QFETCH(QString, title);
        QCOMPARE(titleFromPaste(text), title);
    }
};

VELARIX_BASE_TEST_MAIN(TestDynamicAnalysisRules)
#include "tst_dynamicanalysisrules.moc"
