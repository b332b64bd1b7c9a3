// The news client against the stand-in service's own routes (nothing scripted).

#include "newsclienttest.h"

#include <QSignalSpy>

#include <memory>

using namespace newsclienttest;

class TestNewsRoutes : public QObject {
    Q_OBJECT
private:
    DevServer m_server;

    std::unique_ptr<ApiClient> client(const std::string &apiKey)
    {
        auto c = std::make_unique<ApiClient>();
        c->setBaseUrl(s(m_server.baseUrl()));
        c->setApiKey(s(apiKey));
        return c;
    }
    std::unique_ptr<ApiClient> demo() { return client(m_server.demoUser().apiKey); }

    template <typename Signal>
    QList<QVariant> await(ApiClient &c, Signal signal, const std::function<void()> &send)
    {
        QSignalSpy spy(&c, signal);
        send();
        if (!spy.wait(3000))
            return {};
        return spy.takeFirst();
    }

    QList<NewsData> newest(ApiClient &c, int limit = 1)
    {
        const auto args = await(c, &ApiClient::newsReceived, [&] { c.getNews(1, limit); });
        return args.isEmpty() ? QList<NewsData>() : args[0].value<QList<NewsData>>();
    }

    QStringList publish(int count, const char *title = nullptr)
    {
        QJsonObject body{{"count", count}};
        if (title)
            body.insert("title", QString::fromUtf8(title));
        const HttpResult r =
            http(m_server, "POST", "__dev/publish_news", QJsonDocument(body).toJson(QJsonDocument::Compact));
        QStringList ids;
        for (const QJsonValue &v : r.body.value("ids").toArray())
            ids << v.toString();
        return ids;
    }

    static QStringList idsOf(const QList<NewsData> &list)
    {
        QStringList out;
        for (const NewsData &n : list)
            out << n.id;
        return out;
    }

private slots:
    void initTestCase()
    {
        registerNewsMetaTypes();
        QVERIFY(m_server.start());
        holdGenerator(m_server);
    }

    void fullLoadIsNewestFirstWithStringIdsAndOffsets()
    {
        auto c = demo();
        const auto args = await(*c, &ApiClient::newsReceived, [&] { c->getNews(1, 200); });
        QVERIFY(!args.isEmpty());
        const auto page1 = args[0].value<QList<NewsData>>();
        QCOMPARE(page1.size(), 200);
        QVERIFY(args[1].toInt() >= 300);
        for (int i = 0; i < page1.size(); ++i) {
            QVERIFY(!page1[i].id.isEmpty());
            QVERIFY(page1[i].publishTime.isValid());
            QCOMPARE(page1[i].publishTime.offsetFromUtc(), 8 * 3600);
            QVERIFY(!page1[i].title.isEmpty() && !page1[i].url.isEmpty() && !page1[i].source.isEmpty());
            if (i > 0)
                QVERIFY(page1[i - 1].publishTime >= page1[i].publishTime);
        }
        const auto next = await(*c, &ApiClient::newsReceived, [&] { c->getNews(2, 200); });
        const auto page2 = next[0].value<QList<NewsData>>();
        QVERIFY(!page2.isEmpty());
        QVERIFY(page2.first().publishTime <= page1.last().publishTime);
        QVERIFY(!idsOf(page1).contains(page2.first().id));
    }

    void matchesComeFromTheUsersOwnActiveKeywords()
    {
        auto c = demo();
        const auto items = await(*c, &ApiClient::newsReceived, [&] { c->getNews(1, 300); })[0].value<QList<NewsData>>();
        int matched = 0;
        for (const NewsData &n : items) {
            const bool limitUp = n.title.contains("涨停") || n.content.contains("涨停");
            QCOMPARE(n.matchedKeywords.contains("涨停"), limitUp);
            QVERIFY(!n.matchedKeywords.contains("新能源")); // the demo's inactive keyword
            QCOMPARE(n.hasKeywords, !n.matchedKeywords.isEmpty());
            matched += n.hasKeywords;
        }
        QVERIFY(matched > 10 && matched < items.size());

        const DevUser other = m_server.addUser("other", "other@example.com", "pw123456");
        auto o = client(other.apiKey);
        const auto theirs = await(*o, &ApiClient::newsReceived, [&] { o->getNews(1, 300); })[0].value<QList<NewsData>>();
        for (const NewsData &n : theirs)
            QVERIFY(!n.hasKeywords);
    }

    void pollByIdGetsExactlyTheNewItems()
    {
        auto c = demo();
        const QString mark = newest(*c).value(0).id;
        const QStringList published = publish(3);
        QCOMPARE(published.size(), 3);
        const auto args = await(*c, &ApiClient::incrementalNewsReceived, [&] { c->getNewsAfterId(mark, 50); });
        QCOMPARE(idsOf(args[0].value<QList<NewsData>>()), (QStringList{published[2], published[1], published[0]}));
        const auto none =
            await(*c, &ApiClient::incrementalNewsReceived, [&] { c->getNewsAfterId(published[2], 50); });
        QVERIFY(none[0].value<QList<NewsData>>().isEmpty());
    }

    void pollByTimeIncludesItsOwnSecond()
    {
        auto c = demo();
        const QDateTime mark = newest(*c).value(0).publishTime;
        const QStringList published = publish(2);
        const QDateTime since = QDateTime::currentDateTimeUtc().addSecs(-1);
        const auto args = await(*c, &ApiClient::incrementalNewsReceived, [&] { c->getNewsAfterTime(since, 50); });
        const auto items = args[0].value<QList<NewsData>>();
        QCOMPARE(idsOf(items).mid(0, 2), (QStringList{published[1], published[0]}));
        for (const NewsData &n : items)
            QVERIFY(n.publishTime.toSecsSinceEpoch() >= since.toSecsSinceEpoch());
        QVERIFY(mark.isValid());
    }

    // More than one poll's worth: the rest stays reachable page by page.
    void aBurstBeyondThePollLimitIsPaged()
    {
        auto c = demo();
        const QString mark = newest(*c).value(0).id;
        const QStringList published = publish(60);
        const auto args = await(*c, &ApiClient::incrementalNewsReceived, [&] { c->getNewsAfterId(mark, 50); });
        const auto first = args[0].value<QList<NewsData>>();
        QCOMPARE(first.size(), 50);
        QCOMPARE(first.first().id, published.last());
        const HttpResult rest = http(m_server, "GET", "newsapi/news?limit=50&page=2&since_id=" + mark, {},
                                     m_server.demoUser().apiKey);
        QCOMPARE(rest.body["data"].toObject()["pagination"].toObject()["total"].toInt(), 60);
        const QJsonArray tail = rest.body["data"].toObject()["news"].toArray();
        QCOMPARE(tail.size(), 10);
        QCOMPARE(tail.last().toObject()["id"].toString(), published.first());
    }

    void sideTabsAndSearchFilter()
    {
        auto c = demo();
        const auto interactive = await(*c, &ApiClient::interactivePlatformNewsReceived,
                                       [&] { c->getInteractivePlatformNews(1, 100); });
        QVERIFY(!interactive[0].value<QList<NewsData>>().isEmpty());
        for (const NewsData &n : interactive[0].value<QList<NewsData>>())
            QCOMPARE(n.category, QString("互动平台"));

        const auto selected = await(*c, &ApiClient::selectedNewsReceived, [&] { c->getSelectedNews(1, 100); });
        QVERIFY(!selected[0].value<QList<NewsData>>().isEmpty());
        for (const NewsData &n : selected[0].value<QList<NewsData>>()) {
            const QString text = n.title + n.content;
            // 涨停 and 人工智能 are the demo's selected active keywords; 重组 is not selected.
            QVERIFY2(text.contains("涨停") || text.contains("人工智能"), qPrintable(n.title));
        }

        const auto found = await(*c, &ApiClient::newsSearchResult, [&] { c->searchNews("人工智能"); });
        const auto hits = found[0].value<QList<NewsData>>();
        QVERIFY(!hits.isEmpty() && hits.size() <= 100);
        QVERIFY(found[1].toInt() >= hits.size());
        for (const NewsData &n : hits)
            QVERIFY(QString(n.title + n.content).contains("人工智能"));

        publish(1, "A+B 100% 重组 & 停牌 #1");
        const auto odd = await(*c, &ApiClient::newsSearchResult, [&] { c->searchNews("A+B 100% 重组 & 停牌 #1"); });
        QCOMPARE(odd[0].value<QList<NewsData>>().size(), 1);
    }

    void keywordsPerUser()
    {
        auto c = demo();
        auto list = await(*c, &ApiClient::keywordsReceived, [&] { c->getKeywords(); })[0].value<QList<KeywordData>>();
        QStringList words;
        for (const KeywordData &k : list)
            words << k.keyword;
        QVERIFY2(words.contains("涨停") && words.contains("人工智能"), qPrintable(words.join(',')));

        const auto added = await(*c, &ApiClient::keywordAdded, [&] { c->addKeyword("央行", true, true); });
        const KeywordData k = added[0].value<KeywordData>();
        QVERIFY(k.id > 0);
        QCOMPARE(k.keyword, QString("央行"));
        QVERIFY(k.isActive && k.isSelected && k.createdAt.isValid());

        // The new keyword marks news at once.
        publish(1, "央行宣布降准0.5个百分点");
        const NewsData top = newest(*c).value(0);
        QCOMPARE(top.matchedKeywords, QStringList{"央行"});

        const auto dup = await(*c, &ApiClient::errorOccurred, [&] { c->addKeyword("央行", true, false); });
        QCOMPARE(dup[0].toString(), QString("关键词已存在"));
        const auto empty = await(*c, &ApiClient::errorOccurred, [&] { c->addKeyword("  ", true, false); });
        QCOMPARE(empty[0].toString(), QString("关键词不能为空"));

        const auto updated =
            await(*c, &ApiClient::keywordUpdated, [&] { c->updateKeyword(k.id, "央行降准", false, true); });
        QCOMPARE(updated[0].toInt(), k.id);
        list = await(*c, &ApiClient::keywordsReceived, [&] { c->getKeywords(); })[0].value<QList<KeywordData>>();
        const auto it = std::find_if(list.begin(), list.end(), [&](const KeywordData &d) { return d.id == k.id; });
        QVERIFY(it != list.end());
        QCOMPARE(it->keyword, QString("央行降准"));
        QVERIFY(!it->isActive);

        // Another user sees none of them and cannot touch them.
        const DevUser other = m_server.addUser("other2", "other2@example.com", "pw123456");
        auto o = client(other.apiKey);
        QVERIFY(await(*o, &ApiClient::keywordsReceived, [&] { o->getKeywords(); })[0]
                    .value<QList<KeywordData>>()
                    .isEmpty());
        const auto refused = await(*o, &ApiClient::networkError, [&] { o->deleteKeyword(k.id); });
        QVERIFY(refused[0].toString().startsWith("网络错误 (203)"));

        const auto deleted = await(*c, &ApiClient::keywordDeleted, [&] { c->deleteKeyword(k.id); });
        QCOMPARE(deleted[0].toInt(), k.id);
        const auto again = await(*c, &ApiClient::networkError, [&] { c->deleteKeyword(k.id); });
        QVERIFY(!again.isEmpty());
    }

    void healthUserInfoAndRefusal()
    {
        auto c = demo();
        const auto health = await(*c, &ApiClient::healthCheckResult, [&] { c->healthCheck(); });
        QCOMPARE(health[0].toBool(), true);
        QVERIFY(!health[1].toString().isEmpty() && health[1].toString() != "未知版本");

        const auto info = await(*c, &ApiClient::userInfoReceived, [&] { c->getUserInfo(); });
        const QJsonObject user = info[0].toJsonObject();
        QCOMPARE(user["username"].toString(), QString("demo"));
        QCOMPARE(user["user_id"].toInt(), m_server.demoUser().id);
        QVERIFY(!user.contains("api_key"));

        auto anonymous = client("");
        const auto refused = await(*anonymous, &ApiClient::authenticationFailed, [&] { anonymous->getNews(1, 10); });
        QCOMPARE(refused[0].toString(), QString("API密钥无效或会话已过期"));
        auto wrongKey = client("vk_wrong");
        QVERIFY(!await(*wrongKey, &ApiClient::authenticationFailed, [&] { wrongKey->getKeywords(); }).isEmpty());

        QCOMPARE(http(m_server, "GET", "newsapi/test", {}, m_server.demoUser().apiKey).status, 200);
        QCOMPARE(http(m_server, "GET", "newsapi/test").status, 401);
    }

    void bindingsAndQrCodes()
    {
        auto c = demo();
        const auto qr = await(*c, &ApiClient::wechatQrGenerated, [&] { c->generateWechatQr("wx_demo"); });
        QCOMPARE(qr[0].toBool(), true);
        const QString token = qr[1].toString();
        QVERIFY(!token.isEmpty());
        QVERIFY(qr[2].toString().contains(token));
        const auto ok = await(*c, &ApiClient::wechatQrVerified, [&] { c->verifyWechatQr(token); });
        QCOMPARE(ok[0].toBool(), true);
        QCOMPARE(ok[1].toString(), QString("微信绑定成功"));
        const auto used = await(*c, &ApiClient::wechatQrVerified, [&] { c->verifyWechatQr(token); });
        QCOMPARE(used[0].toBool(), false);
        QCOMPARE(used[1].toString(), QString("二维码无效或已过期"));
        const auto info = await(*c, &ApiClient::userInfoReceived, [&] { c->getUserInfo(); });
        QCOMPARE(info[0].toJsonObject()["wechat_id"].toString(), QString("wx_demo"));

        const auto bound = await(*c, &ApiClient::bindWechatResponse, [&] { c->bindWechat("wx_2"); });
        QCOMPARE(bound[0].toBool(), true);
        const auto badWechat = await(*c, &ApiClient::networkError, [&] { c->bindWechat(""); });
        QCOMPARE(badWechat[0].toString(), QString("微信号不能为空"));
        const auto badEmail = await(*c, &ApiClient::networkError, [&] { c->bindEmail("not-an-address"); });
        QCOMPARE(badEmail[0].toString(), QString("邮箱格式不正确"));

        const DevUser other = m_server.addUser("binder", "binder@example.com", "pw123456");
        auto o = client(other.apiKey);
        const auto taken = await(*o, &ApiClient::networkError, [&] { o->bindEmail("demo@example.com"); });
        QCOMPARE(taken[0].toString(), QString("该邮箱已被其他账号使用"));
        const auto moved = await(*o, &ApiClient::bindEmailResponse, [&] { o->bindEmail("binder2@example.com"); });
        QCOMPARE(moved[0].toBool(), true);
        QCOMPARE(s(m_server.userById(other.id)->email), QString("binder2@example.com"));
    }

    void generatorKeepsPublishing()
    {
        auto c = demo();
        const QString mark = newest(*c).value(0).id;
        QCOMPARE(http(m_server, "POST", "__dev/generator", js("{'interval_ms':40}")).status, 200);
        QTest::qWait(200);
        const auto args = await(*c, &ApiClient::incrementalNewsReceived, [&] { c->getNewsAfterId(mark, 50); });
        const auto fresh = args[0].value<QList<NewsData>>();
        holdGenerator(m_server);
        QVERIFY2(fresh.size() >= 3, qPrintable(QString::number(fresh.size())));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const NewsData &n : fresh)
            QVERIFY(qAbs(n.publishTime.secsTo(now)) <= 2);

        // Stopped: nothing more after what it owed when it stopped.
        const QString last = newest(*c).value(0).id;
        QTest::qWait(100);
        const auto still = await(*c, &ApiClient::incrementalNewsReceived, [&] { c->getNewsAfterId(last, 50); });
        QVERIFY(still[0].value<QList<NewsData>>().isEmpty());
        QCOMPARE(http(m_server, "POST", "__dev/generator", js("{'interval':5}")).status, 400);
    }
};

VELARIX_BASE_TEST_MAIN(TestNewsRoutes)
#include "tst_newsroutes.moc"
