// The main window's news rules: merge, announcement, cuts, sorting and status texts.

#include "app/clock.h"
#include "news/sortabletablewidgetitem.h"
#include "news/newsrules.h"
#include "testsupport.h"

#include <QTableWidget>

using namespace newsrules;

namespace {

const QDateTime kNow(QDate(2026, 3, 2), QTime(10, 0, 0));

NewsData item(const QString &id, int ageSecs = 0, bool keyword = false, const QString &title = QString())
{
    NewsData n;
    n.id = id;
    n.title = title.isEmpty() ? QStringLiteral("标题 ") + id : title;
    n.publishTime = kNow.addSecs(-ageSecs);
    n.hasKeywords = keyword;
    return n;
}

QStringList ids(const QList<NewsData> &list)
{
    QStringList out;
    for (const NewsData &n : list)
        out << n.id;
    return out;
}

} // namespace

class TestNewsRules : public QObject {
    Q_OBJECT
private slots:
    void init() { Clock::setSource([] { return kNow; }); }
    void cleanup() { Clock::setSource({}); }

    void freshItems_data()
    {
        QTest::addColumn<QStringList>("known");
        QTest::addColumn<QStringList>("incoming");
        QTest::addColumn<QStringList>("fresh");
        QTest::newRow("all duplicates") << QStringList{"a", "b"} << QStringList{"b", "a"} << QStringList{};
        QTest::newRow("one new in front") << QStringList{"b"} << QStringList{"a", "b"} << QStringList{"a"};
        QTest::newRow("one new behind") << QStringList{"a"} << QStringList{"a", "b"} << QStringList{"b"};
        QTest::newRow("empty reply") << QStringList{"a"} << QStringList{} << QStringList{};
        QTest::newRow("empty table") << QStringList{} << QStringList{"c", "b"} << QStringList{"c", "b"};
        QTest::newRow("unknown id twice") << QStringList{"a"} << QStringList{"x", "a", "x"} << QStringList{"x", "x"};
        QTest::newRow("ids are case-sensitive") << QStringList{"A"} << QStringList{"a"} << QStringList{"a"};
    }
    void freshItems()
    {
        QFETCH(QStringList, known);
        QFETCH(QStringList, incoming);
        QFETCH(QStringList, fresh);
        QList<NewsData> reply;
        for (const QString &id : incoming)
            reply << item(id);
        const QSet<QString> knownSet(known.begin(), known.end());
        QCOMPARE(ids(newsrules::freshItems(knownSet, reply)), fresh);
    }

    void announcementWindow_data()
    {
        QTest::addColumn<int>("ageSecs");
        QTest::addColumn<bool>("announced");
        QTest::newRow("89 s old") << 89 << true;
        QTest::newRow("just now") << 0 << true;
        QTest::newRow("90 s old") << 90 << false;
        QTest::newRow("91 s old") << 91 << false;
        QTest::newRow("an hour old") << 3600 << false;
    }
    void announcementWindow()
    {
        QFETCH(int, ageSecs);
        QFETCH(bool, announced);
        AnnouncedIds seen;
        const QList<Announcement> plan = planAnnouncements({item("n1", ageSecs)}, seen, AnnounceSwitches());
        QCOMPARE(plan.size(), announced ? 1 : 0);
        // Items too old to announce are not remembered either.
        QCOMPARE(seen.ids(), announced ? QStringList{"n1"} : QStringList{});
        // The same id coming again is not announced twice.
        QVERIFY(planAnnouncements({item("n1", ageSecs)}, seen, AnnounceSwitches()).isEmpty());
    }

    void announcementClockIsReadOncePerCheck()
    {
        // One reading of "now" for the whole list, however long.
        int calls = 0;
        Clock::setSource([&calls] {
            ++calls;
            return kNow;
        });
        AnnouncedIds seen;
        QList<NewsData> reply{item("a", 80), item("b", 88)};
        for (int i = 0; i < 200; ++i)
            reply << item(QStringLiteral("old%1").arg(i), 600);
        const QList<Announcement> plan = planAnnouncements(reply, seen, AnnounceSwitches());
        Clock::setSource({});
        QCOMPARE(calls, 1);
        QCOMPARE(seen.ids(), (QStringList{"a", "b"}));
        QCOMPARE(plan.size(), 2);
    }

    void announcementSwitches_data()
    {
        QTest::addColumn<bool>("keyword");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<bool>("popup");
        QTest::addColumn<bool>("speech");
        QTest::addColumn<bool>("expectSound");
        QTest::addColumn<bool>("expectPopup");
        QTest::addColumn<bool>("expectSpeech");
        QTest::newRow("keyword, all on") << true << true << true << true << true << true << true;
        QTest::newRow("keyword, speech off") << true << true << true << false << true << true << false;
        QTest::newRow("keyword, sound off") << true << false << true << true << false << true << true;
        QTest::newRow("keyword, pop-up off") << true << true << false << true << true << false << true;
        QTest::newRow("keyword, all off") << true << false << false << false << false << false << false;
        QTest::newRow("plain, all on") << false << true << true << true << false << false << true;
        QTest::newRow("plain, speech off") << false << true << true << false << false << false << false;
    }
    void announcementSwitches()
    {
        QFETCH(bool, keyword);
        QFETCH(bool, sound);
        QFETCH(bool, popup);
        QFETCH(bool, speech);
        AnnouncedIds seen;
        AnnounceSwitches switches;
        switches.sound = sound;
        switches.notification = popup;
        switches.speech = speech;
        const QList<Announcement> plan = planAnnouncements({item("k", 10, keyword)}, seen, switches);
        QCOMPARE(plan.size(), 1);
        QTEST(plan.first().playSound, "expectSound");
        QTEST(plan.first().showPopup, "expectPopup");
        QTEST(plan.first().speak, "expectSpeech");
        // Remembered even when every switch is off: switching one on later does not replay it.
        QCOMPARE(seen.ids(), QStringList{"k"});
    }

    void announcementOrderAndCuts()
    {
        const QString long120 = QString(120, QChar(0x4E2D));
        AnnouncedIds seen(QStringList{"old"});
        const QList<Announcement> plan = planAnnouncements(
            {item("a", 5, true, long120), item("old", 1, true), item("b", 6, true, QString(90, 'x'))}, seen,
            AnnounceSwitches());
        QCOMPARE(plan.size(), 2);
        QCOMPARE(plan.at(0).id, QStringLiteral("a"));
        QCOMPARE(plan.at(1).id, QStringLiteral("b"));
        QCOMPARE(plan.at(0).popupText, QString(90, QChar(0x4E2D)) + "...");
        QCOMPARE(plan.at(0).speechText, QString(100, QChar(0x4E2D)) + "...");
        QCOMPARE(plan.at(1).popupText, QString(90, 'x'));
        QCOMPARE(plan.at(1).speechText, QString(90, 'x'));
        QCOMPARE(seen.ids(), (QStringList{"old", "a", "b"}));
    }

    void announcedIdsAreBounded_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("added");
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("firstKept");
        QTest::newRow("reaches 1000: untouched") << 999 << 1 << 1000 << "id0";
        QTest::newRow("passes 1000: newer half") << 1000 << 1 << 501 << "id500";
        QTest::newRow("a big reply") << 990 << 20 << 510 << "id500";
        QTest::newRow("far past 1000: down to 1000 at once") << 1400 << 200 << 1000 << "id600";
        QTest::newRow("a burst of 20,000") << 0 << 20000 << 1000 << "new19000";
    }
    void announcedIdsAreBounded()
    {
        QFETCH(int, before);
        QFETCH(int, added);
        QStringList stored;
        for (int i = 0; i < before; ++i)
            stored << QStringLiteral("id%1").arg(i);
        AnnouncedIds seen(stored);
        QList<NewsData> reply;
        for (int i = 0; i < added; ++i)
            reply << item(QStringLiteral("new%1").arg(i), 1);
        const QList<Announcement> plan = planAnnouncements(reply, seen, AnnounceSwitches());
        QCOMPARE(plan.size(), added);
        QTEST(int(seen.ids().size()), "after");
        QTEST(seen.ids().first(), "firstKept");
        QCOMPARE(seen.ids().last(), QStringLiteral("new%1").arg(added - 1));
        // The forgotten ids may be announced again; the kept ones not.
        QVERIFY(!seen.contains(QStringLiteral("id0")) || before + added <= 1000);
        QVERIFY(seen.contains(seen.ids().first()));
    }

    // After a burst the polls that follow only add their ids: the list is not left above
    // the bound, where every poll would trim it again.
    void afterABurstPollsOnlyAppend()
    {
        AnnouncedIds seen;
        QList<NewsData> burst;
        for (int i = 0; i < 5000; ++i)
            burst << item(QStringLiteral("burst%1").arg(i), 1);
        planAnnouncements(burst, seen, AnnounceSwitches());
        QCOMPARE(seen.ids().size(), 1000);
        planAnnouncements({item("poll0", 1)}, seen, AnnounceSwitches());
        QCOMPARE(seen.ids().size(), 501);
        for (int i = 1; i <= 10; ++i) {
            planAnnouncements({item(QStringLiteral("poll%1").arg(i), 1)}, seen, AnnounceSwitches());
            QCOMPARE(seen.ids().size(), 501 + i);
        }
        QCOMPARE(seen.ids().first(), QStringLiteral("burst4500"));
        QVERIFY(seen.contains(QStringLiteral("poll0")));
        QVERIFY(!seen.contains(QStringLiteral("burst4499")));
    }

    void cutText_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("shownLength");
        QTest::newRow("50 of 50") << 50 << 50 << 50;
        QTest::newRow("51 of 50") << 51 << 50 << 53;
        QTest::newRow("empty") << 0 << 50 << 0;
    }
    void cutText()
    {
        QFETCH(int, length);
        QFETCH(int, limit);
        const QString text(length, QChar(0x65B0));
        const QString shown = newsrules::cutText(text, limit);
        QTEST(int(shown.length()), "shownLength");
        QCOMPARE(shown.endsWith("..."), length > limit);
        QVERIFY(shown.startsWith(text.left(limit)));
    }

    void refreshInterval_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("effective");
        QTest::newRow("3") << 3 << 10;
        QTest::newRow("10") << 10 << 10;
        QTest::newRow("45") << 45 << 45;
        QTest::newRow("negative") << -5 << 10;
    }
    void refreshInterval()
    {
        QFETCH(int, seconds);
        QTEST(effectiveRefreshInterval(seconds), "effective");
    }

    void formatNewsTime()
    {
        QCOMPARE(newsrules::formatNewsTime(QDateTime(QDate(2026, 1, 5), QTime(9, 7, 30))),
                 QStringLiteral("01-05\n09:07"));
    }

    void sortableItemsOrderByTheirValue()
    {
        // Time cells: the text "09:00:00" of yesterday sorts before "08:00:00" of today.
        QTableWidget table(0, 2);
        const QDateTime times[] = {QDateTime(QDate(2026, 3, 2), QTime(8, 0)), QDateTime(QDate(2026, 3, 1), QTime(9, 0)),
                                   QDateTime(QDate(2026, 3, 2), QTime(7, 0))};
        const bool keyword[] = {false, true, true};
        table.setRowCount(3);
        for (int row = 0; row < 3; ++row) {
            auto *time = new SortableTableWidgetItem(times[row].toString("hh:mm:ss"));
            time->setData(Qt::UserRole, times[row]);
            auto *title = new SortableTableWidgetItem(QStringLiteral("t%1").arg(row));
            title->setData(Qt::UserRole, keyword[row] ? times[row].toSecsSinceEpoch() : qint64(0));
            table.setItem(row, 0, time);
            table.setItem(row, 1, title);
        }
        table.sortItems(0, Qt::DescendingOrder);
        QCOMPARE(table.item(0, 1)->text(), QStringLiteral("t0"));
        QCOMPARE(table.item(1, 1)->text(), QStringLiteral("t2"));
        QCOMPARE(table.item(2, 1)->text(), QStringLiteral("t1"));
        // Title column: keyword rows by time, the others all at 0 below them.
        table.sortItems(1, Qt::DescendingOrder);
        QCOMPARE(table.item(0, 1)->text(), QStringLiteral("t2"));
        QCOMPARE(table.item(1, 1)->text(), QStringLiteral("t1"));
        QCOMPARE(table.item(2, 1)->text(), QStringLiteral("t0"));

        // Without a value on either side the text decides.
        SortableTableWidgetItem a(QStringLiteral("a")), b(QStringLiteral("b"));
        b.setData(Qt::UserRole, 0);
        QVERIFY(a < b);
        QVERIFY(!(b < a));
    }

    void apiErrorTexts_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("connectionTail");
        QTest::newRow("404 and JSON: parse first") << "HTTP 404 JSON" << "API错误: 数据解析失败" << "数据格式错误";
        QTest::newRow("not found") << "Not Found" << "API错误: 请求的资源不存在" << "资源未找到";
        QTest::newRow("500") << "HTTP 500" << "API错误: 服务器内部错误" << "服务器错误";
        QTest::newRow("401") << "Unauthorized" << "API错误: 认证失败" << "认证失败";
        QTest::newRow("case-sensitive") << "json broken" << "API错误: json broken" << "操作失败";
    }
    void apiErrorTexts()
    {
        QFETCH(QString, message);
        const StatusTexts texts = newsrules::apiErrorTexts(message);
        QTEST(texts.status, "status");
        QFETCH(QString, connectionTail);
        QCOMPARE(texts.connection, "API: <span style='color: red;'>✕</span> " + connectionTail);
    }

    void networkErrorTexts_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("connectionTail");
        QTest::newRow("cancelled, address on a later line")
            << "请求被取消\n服务器地址:  http://10.0.0.5:8888/  \n其他" << "网络错误: 通讯异常"
            << "http://10.0.0.5:8888/";
        QTest::newRow("loopback") << "Connection refused 127.0.0.1" << "网络错误: 请检查API服务器地址配置"
                                  << "workstation";
        QTest::newRow("host name") << "cannot reach workstation" << "网络错误: 请检查API服务器地址配置"
                                   << "workstation";
        QTest::newRow("timeout in Chinese") << "请求超时" << "网络错误: 连接超时，请检查网络连接" << "连接超时";
        QTest::newRow("refused") << "Connection refused" << "网络错误: 服务器拒绝连接，请检查服务器状态" << "未知";
        QTest::newRow("host not found") << "Host not found\n服务器地址: http://10.1.1.1:8888"
                                        << "网络错误: 服务器未找到，请检查地址配置" << "http://10.1.1.1:8888";
        QTest::newRow("anything else") << "boom" << "网络错误: boom" << "未知";
        QTest::newRow("address is escaped") << "连续失败\n服务器地址: <b>x</b>&" << "网络错误: 通讯异常"
                                            << "&lt;b&gt;x&lt;/b&gt;&amp;";
    }
    void networkErrorTexts()
    {
        QFETCH(QString, message);
        const StatusTexts texts = newsrules::networkErrorTexts(message, QStringLiteral("workstation"));
        QTEST(texts.status, "status");
        QFETCH(QString, connectionTail);
        QCOMPARE(texts.connection, "API: <span style='color: red;'>✕</span> " + connectionTail);
    }

    void networkFailureMessages_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("network");
        QTest::newRow("TIMEOUT any case") << "Request TimeOut" << true;
        QTest::newRow("Chinese") << "网络不可用" << true;
        QTest::newRow("connection") << "Connection reset" << true;
        QTest::newRow("wrong password") << "密码错误" << false;
    }
    void networkFailureMessages()
    {
        QFETCH(QString, message);
        QTEST(isNetworkFailureMessage(message), "network");
    }
};

VELARIX_TEST_MAIN(TestNewsRules)
#include "tst_newsrules.moc"
