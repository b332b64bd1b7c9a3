#include "net/newsdata.h"
#include "basetestsupport.h"
#include "parsedjson.h"

#include <QJsonDocument>
#include <QVariant>

namespace {
ParsedJson obj(const char *json)
{
    return ParsedJson(QByteArray(json));
}
ParsedJson arr(const char *json)
{
    return ParsedJson(QByteArray(json));
}
}

class TestNewsData : public QObject {
    Q_OBJECT
private slots:
    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime local(QDate(2024, 5, 6), QTime(7, 8, 9));
        QTest::newRow("iso local") << "2024-05-06T07:08:09" << local;
        QTest::newRow("plain") << "2024-05-06 07:08:09" << local;
        QTest::newRow("iso utc") << "2024-05-06T07:08:09Z" << QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);
        QTest::newRow("iso +08:00")
            << "2024-05-06T15:08:09+08:00" << QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);
        QTest::newRow("empty") << "" << QDateTime();
        QTest::newRow("other form") << "06/05/2024" << QDateTime();
        QTest::newRow("bad day") << "2024-02-30 07:08:09" << QDateTime();
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        const QDateTime got = newsjson::parseDateTime(text);
        QCOMPARE(got.isValid(), expected.isValid());
        if (expected.isValid())
            QCOMPARE(got.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
    }

    void offsetIsKept()
    {
        const QDateTime t = newsjson::parseDateTime("2024-05-06T15:08:09+08:00");
        QCOMPARE(t.offsetFromUtc(), 8 * 3600);
        QCOMPARE(t.time(), QTime(15, 8, 9));
    }

    void newsFields_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("hasKeywords");
        QTest::addColumn<QStringList>("matched");
        QTest::newRow("string id, true, list")
            << "{\"id\":\"123\",\"has_keywords\":true,\"matched_keywords\":[\"a\",5,\"b\"]}" << "123" << true
            << QStringList{"a", "", "b"};
        // Ids sent as numbers read as their decimal text, not all as "" (which would make
        // every item look like the same one).
        QTest::newRow("number id") << "{\"id\":123}" << "123" << false << QStringList();
        QTest::newRow("large number id") << "{\"id\":9007199254740991}" << "9007199254740991" << false << QStringList();
        QTest::newRow("negative number id") << "{\"id\":-4}" << "-4" << false << QStringList();
        QTest::newRow("fraction id") << "{\"id\":1.5}" << "" << false << QStringList();
        QTest::newRow("id beyond exact numbers") << "{\"id\":1e300}" << "" << false << QStringList();
        QTest::newRow("boolean id") << "{\"id\":true}" << "" << false << QStringList();
        QTest::newRow("number 1 is not true") << "{\"id\":\"x\",\"has_keywords\":1}" << "x" << false << QStringList();
        QTest::newRow("string true is not true") << "{\"has_keywords\":\"true\"}" << "" << false << QStringList();
        QTest::newRow("keywords as string") << "{\"matched_keywords\":\"a,b\"}" << "" << false << QStringList();
        QTest::newRow("empty object") << "{}" << "" << false << QStringList();
    }
    void newsFields()
    {
        QFETCH(QString, json);
        QFETCH(QString, id);
        QFETCH(bool, hasKeywords);
        QFETCH(QStringList, matched);
        const NewsData n = newsjson::parseNewsData(ParsedJson(json.toUtf8()));
        QCOMPARE(n.id, id);
        QCOMPARE(n.hasKeywords, hasKeywords);
        QCOMPARE(n.matchedKeywords, matched);
    }

    void newsTexts()
    {
        const NewsData n = newsjson::parseNewsData(obj("{\"id\":\"7\",\"title\":\"标题 & <b>\",\"content\":\"正文\",\"source\":\"来源\",\"category\":\"快讯\","
                                                   "\"url\":\"https://e.example/x?a=1\",\"publish_time\":\"2024-05-06 07:08:09\"}"));
        QCOMPARE(n.title, QString("标题 & <b>"));
        QCOMPARE(n.content, QString("正文"));
        QCOMPARE(n.source, QString("来源"));
        QCOMPARE(n.category, QString("快讯"));
        QCOMPARE(n.url, QString("https://e.example/x?a=1"));
        QCOMPARE(n.publishTime, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
        const NewsData wrongTypes = newsjson::parseNewsData(obj("{\"title\":5,\"publish_time\":1714979289}"));
        QVERIFY(wrongTypes.title.isEmpty());
        QVERIFY(!wrongTypes.publishTime.isValid());
    }

    // A local time keeps its instant and wall-clock text, with its offset fixed once.
    void localTimesKeepTheirText()
    {
        const QDateTime t = newsjson::parseDateTime("2024-05-06 07:08:09");
        QCOMPARE(t.toString("hh:mm:ss"), QStringLiteral("07:08:09"));
        QCOMPARE(t, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
        QCOMPARE(t.offsetFromUtc(), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)).offsetFromUtc());
    }

    // No field of a hostile item can make it cost more than a few kilobytes.
    void longTextsAreCut()
    {
        QJsonObject o{{"id", QString(500, 'i')},
                      {"title", QString(100000, QChar(0x6807))},
                      {"content", QString(1000000, 'c')},
                      {"source", QString(5000, 's')},
                      {"url", QString(QStringLiteral("https://e.example/") + QString(5000, 'u'))},
                      {"publish_time", QString(100000, QLatin1Char('9'))}};
        QJsonArray keywords;
        for (int i = 0; i < 1000; ++i)
            keywords.append(QString(1000, 'k'));
        o.insert("matched_keywords", keywords);
        const NewsData n = newsjson::parseNewsData(ParsedJson(o));
        QCOMPARE(n.title, QString(newsjson::kMaxTitleLength, QChar(0x6807)) + QChar(0x2026));
        QCOMPARE(n.content.size(), newsjson::kMaxContentLength + 1);
        QCOMPARE(n.source.size(), newsjson::kMaxShortTextLength + 1);
        QVERIFY(n.id.size() <= newsjson::kMaxShortTextLength);
        // A cut link would lead somewhere else: it is dropped.
        QVERIFY(n.url.isEmpty());
        QCOMPARE(n.matchedKeywords.size(), newsjson::kMaxMatchedKeywords);
        QCOMPARE(n.matchedKeywords.first().size(), newsjson::kMaxShortTextLength + 1);
        QVERIFY(!n.publishTime.isValid());
        // Texts within the bounds stay whole.
        const QString title(newsjson::kMaxTitleLength, 'x');
        QCOMPARE(newsjson::parseNewsData(ParsedJson(QJsonObject{{"title", title}})).title, title);
    }

    // A page never brings more items than were asked for.
    void listReaderStopsAtTheLimit()
    {
        QJsonArray many;
        for (int i = 0; i < 300; ++i)
        {
            QJsonObject item;
            item.insert("id", QString::number(i));
            many.append(i % 10 == 0 ? QJsonValue(i) : QJsonValue(item));
        }
        QCOMPARE(newsjson::parseNewsList(ParsedJson(many), 200).size(), 200);
        QCOMPARE(newsjson::parseNewsList(ParsedJson(many), 200).last().id, QStringLiteral("222"));
        QCOMPARE(newsjson::parseNewsList(ParsedJson(many)).size(), 270);
    }

    void keywordIds_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("id");
        QTest::newRow("whole number") << "{\"id\":7}" << 7;
        QTest::newRow("fraction") << "{\"id\":7.5}" << 0;
        QTest::newRow("string") << "{\"id\":\"7\"}" << 0;
        QTest::newRow("missing") << "{}" << 0;
        QTest::newRow("negative") << "{\"id\":-3}" << -3;
        QTest::newRow("beyond int") << "{\"id\":4294967296}" << 0;
    }
    void keywordIds()
    {
        QFETCH(QString, json);
        QFETCH(int, id);
        QCOMPARE(newsjson::parseKeywordData(ParsedJson(json.toUtf8())).id, id);
    }

    void keywordFields()
    {
        const KeywordData k = newsjson::parseKeywordData(obj("{\"id\":3,\"keyword\":\"涨停\",\"is_active\":true,\"is_selected\":1,"
                                                         "\"created_at\":\"2024-05-06T07:08:09+08:00\",\"updated_at\":\"bad\"}"));
        QCOMPARE(k.keyword, QString("涨停"));
        QVERIFY(k.isActive);
        QVERIFY(!k.isSelected);
        QCOMPARE(k.createdAt.toUTC(), QDateTime(QDate(2024, 5, 5), QTime(23, 8, 9), Qt::UTC));
        QVERIFY(!k.updatedAt.isValid());
    }

    void listsSkipNonObjects()
    {
        const QList<NewsData> news = newsjson::parseNewsList(arr("[{\"id\":\"1\"},5,null,\"x\",[],{\"id\":\"2\"}]"));
        QCOMPARE(news.size(), 2);
        QCOMPARE(news[0].id, QString("1"));
        QCOMPARE(news[1].id, QString("2"));
        const QList<KeywordData> keywords = newsjson::parseKeywordList(arr("[{\"id\":1},true,{\"id\":2}]"));
        QCOMPARE(keywords.size(), 2);
        QCOMPARE(keywords[1].id, 2);
        QVERIFY(newsjson::parseNewsList(ParsedJson(QJsonArray())).isEmpty());
    }

    void sessionToken_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("token");
        QTest::newRow("top level") << "{\"session_token\":\"t1\",\"data\":{\"session_token\":\"t2\"}}" << "t1";
        QTest::newRow("empty top, under data") << "{\"session_token\":\"\",\"data\":{\"session_token\":\"t2\"}}" << "t2";
        QTest::newRow("only under data") << "{\"data\":{\"session_token\":\"t2\"}}" << "t2";
        QTest::newRow("data is an array") << "{\"data\":[{\"session_token\":\"t2\"}]}" << "";
        QTest::newRow("not a string") << "{\"session_token\":5}" << "";
        QTest::newRow("none") << "{}" << "";
    }
    void sessionToken()
    {
        QFETCH(QString, json);
        QFETCH(QString, token);
        QCOMPARE(newsjson::extractSessionToken(ParsedJson(json.toUtf8())), token);
    }

    void metaTypesByName()
    {
        registerNewsMetaTypes();
        for (const char *name : {"NewsData", "KeywordData", "QList<NewsData>", "QList<KeywordData>"})
            QVERIFY2(QMetaType::type(name) != QMetaType::UnknownType, name);
        NewsData n;
        n.id = "42";
        n.matchedKeywords = QStringList{"a"};
        const QVariant v = QVariant::fromValue(n);
        QCOMPARE(v.typeName(), "NewsData");
        QCOMPARE(v.value<NewsData>().id, QString("42"));
        QCOMPARE(v.value<NewsData>().matchedKeywords, QStringList{"a"});
    }
};

VELARIX_BASE_TEST_MAIN(TestNewsData)
#include "tst_newsdata.moc"
