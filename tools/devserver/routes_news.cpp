// News and user routes of the stand-in service: newsapi/news, newsapi/keywords,
// newsapi/test, user/..., and the development routes under /__dev/ that tests use to
// publish news on demand and to steer the generator.

#include "devserver.h"

#include <httplib.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>
#include <map>
#include <vector>

namespace {

const char *const kGroup = "news";
const int kSeedCount = 300;
const qint64 kDefaultIntervalMs = 5000;
// A long idle time is caught up with at most this many items at once.
const int kMaxCatchUp = 200;
const int kMaxLimit = 1000;
const int kMaxKeywordLength = 50;

struct NewsItem {
    int seq = 0;
    QString id;
    QString title;
    QString content;
    QString source;
    QString category;
    QString url;
    qint64 publishMs = 0;
};

struct KeywordRec {
    int id = 0;
    QString keyword;
    bool active = true;
    bool selected = false;
    qint64 createdMs = 0;
    qint64 updatedMs = 0;
};

struct QrToken {
    int userId = 0;
    QString wechatId;
    qint64 expiresMs = 0;
};

// Ids of this run: its start in ms, then the item's number. A restarted service must not
// hand out ids a client already holds from the run before, or its new items read as known.
qint64 idBaseOfThisRun()
{
    constexpr qint64 kPerMs = 1000000; // room for a million items per millisecond between two starts
    static std::atomic<qint64> lastBase{0};
    qint64 last = lastBase.load();
    qint64 base = 0;
    // Two services started within one millisecond in one process still get ids of their own.
    do
        base = std::max(QDateTime::currentMSecsSinceEpoch() * kPerMs, last + kPerMs);
    while (!lastBase.compare_exchange_weak(last, base));
    return base;
}

struct NewsState {
    std::vector<NewsItem> items; // oldest first
    qint64 idBase = idBaseOfThisRun();
    int nextSeq = 1;
    std::map<int, std::vector<KeywordRec>> keywords; // by user id
    int nextKeywordId = 1;
    qint64 intervalMs = kDefaultIntervalMs;
    qint64 lastGeneratedMs = 0;
    std::map<QString, QrToken> qrTokens;
    std::map<int, QString> wechatIds; // by user id
};

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

QString isoTime(qint64 ms)
{
    return devjson::serviceTime(ms).toString(Qt::ISODate);
}

// --- generated content ---

const QStringList &companies()
{
    static const QStringList names{QStringLiteral("华晨科技"), QStringLiteral("东岳新材"), QStringLiteral("远航股份"),
        QStringLiteral("星辰电子"), QStringLiteral("汇通能源"), QStringLiteral("中联智造"), QStringLiteral("海川医药"),
        QStringLiteral("金桥控股"), QStringLiteral("天启软件"), QStringLiteral("北辰重工"), QStringLiteral("青禾农业"),
        QStringLiteral("云帆物流")};
    return names;
}

struct Template {
    const char *title; // %1 company, %2 a number
    const char *content;
    const char *category;
    const char *source;
};

const std::vector<Template> &templates()
{
    static const std::vector<Template> list{
        {"%1股票连续三个交易日涨停，公司提示交易风险",
            "%1公告称，公司股票连续三个交易日收盘价格涨幅偏离值累计超过20%，经自查不存在应披露而未披露的重大事项。",
            "公告", "交易所公告"},
        {"%1筹划重大资产重组，股票自明日起停牌",
            "%1拟以发行股份方式购买资产，预计构成重大资产重组，停牌时间不超过10个交易日。", "公告", "交易所公告"},
        {"%1发布人工智能行业大模型，在手订单同比增长%2%",
            "%1今日发布面向制造业的人工智能大模型，公司表示相关订单同比增长%2%。", "快讯", "星河快讯"},
        {"%1新能源电池项目投产，年产能提升至%2GWh", "%1新能源电池二期项目正式投产，达产后年产能将提升至%2GWh。", "快讯",
            "星河快讯"},
        {"%1回复投资者提问：目前产能利用率保持在%2%左右",
            "有投资者在互动平台提问公司产能情况，%1回复称目前产能利用率保持在%2%左右，订单饱满。", "互动平台",
            "投资者互动平台"},
        {"%1披露三季报：前三季度净利润同比增长%2%",
            "%1披露三季度报告，前三季度实现净利润同比增长%2%，经营活动现金流明显改善。", "公告", "交易所公告"},
        {"央行开展%2亿元逆回购操作，维护流动性合理充裕",
            "央行今日以利率招标方式开展%2亿元7天期逆回购操作，维护银行体系流动性合理充裕。", "宏观", "市场观察"},
        {"%1获北向资金连续%2日增持", "数据显示，北向资金已连续%2个交易日增持%1，持股比例持续提升。", "快讯",
            "市场观察"},
        {"%1中标重大工程项目，合同金额约%2亿元",
            "%1公告称，公司近日收到中标通知书，合同金额约%2亿元，占上年营业收入比例较高。", "公告", "交易所公告"},
        {"%1在互动平台表示：公司暂无并购重组计划",
            "%1在互动平台回复投资者称，截至目前公司暂无并购重组计划，如有将及时披露。", "互动平台", "投资者互动平台"},
        {"机构调研：%1人工智能业务收入占比提升至%2%",
            "多家机构近日调研%1，公司介绍人工智能相关业务收入占比已提升至%2%。", "研报", "机构研究"},
        {"%1午后直线拉升触及涨停，成交额突破%2亿元", "%1午后放量拉升触及涨停，全天成交额突破%2亿元，换手率显著放大。",
            "快讯", "星河快讯"},
    };
    return list;
}

// The templates hold literal "%" signs, so placeholders are replaced by name, not with arg().
QString fill(const char *text, const QString &company, const QString &number)
{
    return QString::fromUtf8(text).replace(QLatin1String("%1"), company).replace(QLatin1String("%2"), number);
}

NewsItem makeItem(NewsState &state, qint64 publishMs, const QString &title = QString(),
    const QString &content = QString(), const QString &category = QString())
{
    NewsItem n;
    n.seq = state.nextSeq++;
    n.id = QString::number(state.idBase + n.seq);
    // A fixed stride through the templates and companies: repeatable, but well mixed.
    const Template &t = templates()[size_t(n.seq * 7) % templates().size()];
    const QString company = companies()[(n.seq * 5) % companies().size()];
    const QString number = QString::number(10 + (n.seq * 37) % 90);
    n.title = title.isEmpty() ? fill(t.title, company, number) : title;
    if (!content.isEmpty())
        n.content = content;
    else // a given title is not paired with a generated text about something else
        n.content = title.isEmpty() ? fill(t.content, company, number) : title;
    n.category = category.isEmpty() ? QString::fromUtf8(t.category) : category;
    n.source = category.isEmpty() || category == QString::fromUtf8(t.category) ? QString::fromUtf8(t.source)
                                                                               : QStringLiteral("星河快讯");
    n.url = QStringLiteral("https://news.example.com/item/") + n.id;
    n.publishMs = publishMs;
    return n;
}

void seed(NewsState &state, int demoUserId)
{
    const qint64 now = nowMs();
    // The newest seeded item is a couple of minutes old, the oldest about a day.
    for (int i = kSeedCount - 1; i >= 0; --i)
        state.items.push_back(makeItem(state, now - 120000 - qint64(i) * 290000));
    state.lastGeneratedMs = now;

    const struct {
        const char *word;
        bool active;
        bool selected;
    } demoKeywords[] = {{"涨停", true, true}, {"人工智能", true, true}, {"重组", true, false}, {"新能源", false, true}};
    auto &list = state.keywords[demoUserId];
    for (const auto &k : demoKeywords) {
        KeywordRec rec;
        rec.id = state.nextKeywordId++;
        rec.keyword = QString::fromUtf8(k.word);
        rec.active = k.active;
        rec.selected = k.selected;
        rec.createdMs = rec.updatedMs = now - 86400000;
        list.push_back(rec);
    }
}

// Publishes what the generator would have published since the last request.
void catchUp(NewsState &state)
{
    const qint64 now = nowMs();
    if (state.intervalMs <= 0) {
        state.lastGeneratedMs = now;
        return;
    }
    qint64 due = (now - state.lastGeneratedMs) / state.intervalMs;
    if (due <= 0)
        return;
    qint64 first = state.lastGeneratedMs + state.intervalMs;
    if (due > kMaxCatchUp) {
        first += (due - kMaxCatchUp) * state.intervalMs;
        due = kMaxCatchUp;
    }
    for (qint64 i = 0; i < due; ++i)
        state.items.push_back(makeItem(state, first + i * state.intervalMs));
    state.lastGeneratedMs = first + (due - 1) * state.intervalMs;
}

NewsState &stateOf(DevServer &server)
{
    std::shared_ptr<void> &slot = server.groupState(kGroup);
    if (!slot) {
        auto state = std::make_shared<NewsState>();
        seed(*state, server.demoUser().id);
        slot = state;
    }
    return *std::static_pointer_cast<NewsState>(slot);
}

// --- JSON ---

QJsonObject keywordJson(const KeywordRec &k)
{
    return {{QStringLiteral("id"), k.id}, {QStringLiteral("keyword"), k.keyword},
        {QStringLiteral("is_active"), k.active}, {QStringLiteral("is_selected"), k.selected},
        {QStringLiteral("created_at"), isoTime(k.createdMs)}, {QStringLiteral("updated_at"), isoTime(k.updatedMs)}};
}

bool mentions(const NewsItem &n, const QString &word)
{
    return n.title.contains(word, Qt::CaseInsensitive) || n.content.contains(word, Qt::CaseInsensitive);
}

QJsonObject newsJson(const NewsItem &n, const std::vector<KeywordRec> &keywords)
{
    QJsonArray matched;
    for (const auto &k : keywords)
        if (k.active && mentions(n, k.keyword))
            matched.append(k.keyword);
    return {{QStringLiteral("id"), n.id}, {QStringLiteral("title"), n.title}, {QStringLiteral("content"), n.content},
        {QStringLiteral("source"), n.source}, {QStringLiteral("category"), n.category}, {QStringLiteral("url"), n.url},
        {QStringLiteral("publish_time"), isoTime(n.publishMs)}, {QStringLiteral("has_keywords"), !matched.isEmpty()},
        {QStringLiteral("matched_keywords"), matched}};
}

void fail(httplib::Response &res, int status, const QString &error)
{
    devjson::send(res, status, QJsonObject{{QStringLiteral("success"), false}, {QStringLiteral("error"), error}});
}

void ok(httplib::Response &res, const QString &message, QJsonObject extra = {})
{
    extra.insert(QStringLiteral("success"), true);
    extra.insert(QStringLiteral("message"), message);
    devjson::send(res, 200, extra);
}

int intParam(const httplib::Request &req, const char *name, int fallback)
{
    if (!req.has_param(name))
        return fallback;
    bool good = false;
    const int v = devjson::str(req.get_param_value(name)).toInt(&good);
    return good ? v : fallback;
}

bool boolParam(const httplib::Request &req, const char *name)
{
    const QString v = devjson::str(req.get_param_value(name)).toLower();
    return v == QLatin1String("true") || v == QLatin1String("1");
}

using SignedInHandler
    = std::function<void(const httplib::Request &, httplib::Response &, DevUser &user, NewsState &state)>;

// A route for signed-in users only (401 otherwise); it runs under the state lock.
httplib::Server::Handler signedIn(DevServer &server, SignedInHandler handler)
{
    return [&server, handler](const httplib::Request &req, httplib::Response &res) {
        auto user = server.userForRequest(req);
        if (!user)
            return fail(res, 401, QStringLiteral("API密钥无效或会话已过期"));
        std::lock_guard<std::recursive_mutex> lock(server.stateMutex());
        handler(req, res, *user, stateOf(server));
    };
}

std::vector<KeywordRec>::iterator findKeyword(std::vector<KeywordRec> &list, int id)
{
    return std::find_if(list.begin(), list.end(), [id](const KeywordRec &k) { return k.id == id; });
}

bool duplicateKeyword(const std::vector<KeywordRec> &list, const QString &word, int exceptId)
{
    return std::any_of(list.begin(), list.end(),
        [&](const KeywordRec &k) { return k.id != exceptId && k.keyword.compare(word, Qt::CaseInsensitive) == 0; });
}

// An empty text when the keyword is acceptable, else the refusal.
QString keywordProblem(const QString &word)
{
    if (word.isEmpty())
        return QStringLiteral("关键词不能为空");
    if (word.size() > kMaxKeywordLength)
        return QStringLiteral("关键词长度不能超过%1个字符").arg(kMaxKeywordLength);
    return {};
}

// --- routes ---

void getNews(const httplib::Request &req, httplib::Response &res, const DevUser &user, NewsState &state)
{
    catchUp(state);
    const std::vector<KeywordRec> &keywords = state.keywords[user.id];

    const QString keyword = devjson::str(req.get_param_value("keyword")).trimmed();
    const bool selectedOnly = boolParam(req, "selected_only");
    const bool interactiveOnly = boolParam(req, "interactive_platform_only");
    const int page = std::max(1, intParam(req, "page", 1));
    const int limit = std::clamp(intParam(req, "limit", 20), 1, kMaxLimit);

    int sinceSeq = 0;
    if (req.has_param("since_id")) {
        const QString sinceId = devjson::str(req.get_param_value("since_id"));
        for (const auto &n : state.items)
            if (n.id == sinceId)
                sinceSeq = n.seq;
    }
    // Items of the mark's own second come again: the client drops the ids it has,
    // and nothing published later within that second is lost.
    const qint64 sinceMs = req.has_param("since_timestamp") ? qint64(intParam(req, "since_timestamp", 0)) * 1000
                                                            : std::numeric_limits<qint64>::min();

    std::vector<const NewsItem *> hits;
    for (auto it = state.items.rbegin(); it != state.items.rend(); ++it) {
        const NewsItem &n = *it;
        if (n.seq <= sinceSeq || n.publishMs < sinceMs)
            continue;
        if (!keyword.isEmpty() && !mentions(n, keyword))
            continue;
        if (interactiveOnly && n.category != QStringLiteral("互动平台"))
            continue;
        if (selectedOnly && std::none_of(keywords.begin(), keywords.end(), [&](const KeywordRec &k) {
                return k.active && k.selected && mentions(n, k.keyword);
            }))
            continue;
        hits.push_back(&n);
    }

    QJsonArray news;
    const size_t from = size_t(page - 1) * size_t(limit);
    for (size_t i = from; i < hits.size() && i < from + size_t(limit); ++i)
        news.append(newsJson(*hits[i], keywords));
    const int total = int(hits.size());
    const QJsonObject pagination{{QStringLiteral("page"), page}, {QStringLiteral("limit"), limit},
        {QStringLiteral("total"), total}, {QStringLiteral("pages"), (total + limit - 1) / limit}};
    devjson::send(res, 200,
        QJsonObject{{QStringLiteral("success"), true},
            {QStringLiteral("data"),
                QJsonObject{{QStringLiteral("news"), news}, {QStringLiteral("pagination"), pagination}}}});
}

void registerKeywordRoutes(DevServer &server)
{
    server.http().Get("/newsapi/keywords",
        signedIn(server, [](const httplib::Request &, httplib::Response &res, DevUser &user, NewsState &state) {
            QJsonArray list;
            for (const auto &k : state.keywords[user.id])
                list.append(keywordJson(k));
            devjson::send(res, 200, QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("data"), list}});
        }));

    server.http().Post("/newsapi/keywords",
        signedIn(server, [](const httplib::Request &req, httplib::Response &res, DevUser &user, NewsState &state) {
            const QJsonObject body = devjson::body(req);
            const QString word = body.value(QStringLiteral("keyword")).toString().trimmed();
            const QString problem = keywordProblem(word);
            if (!problem.isEmpty())
                return fail(res, 400, problem);
            auto &list = state.keywords[user.id];
            if (duplicateKeyword(list, word, 0))
                return fail(res, 400, QStringLiteral("关键词已存在"));
            KeywordRec rec;
            rec.id = state.nextKeywordId++;
            rec.keyword = word;
            rec.active = body.value(QStringLiteral("is_active")).toBool(true);
            rec.selected = body.value(QStringLiteral("is_selected")).toBool(false);
            rec.createdMs = rec.updatedMs = nowMs();
            list.push_back(rec);
            QJsonObject reply{{QStringLiteral("success"), true},
                {QStringLiteral("message"), QStringLiteral("关键词添加成功")},
                {QStringLiteral("data"), keywordJson(rec)}};
            devjson::send(res, 201, reply);
        }));

    server.http().Put(R"(/newsapi/keywords/(\d+))",
        signedIn(server, [](const httplib::Request &req, httplib::Response &res, DevUser &user, NewsState &state) {
            const int id = std::atoi(req.matches[1].str().c_str());
            const QJsonObject body = devjson::body(req);
            auto &list = state.keywords[user.id];
            auto it = findKeyword(list, id);
            if (it == list.end())
                return fail(res, 404, QStringLiteral("关键词不存在"));
            if (body.contains(QStringLiteral("keyword"))) {
                const QString word = body.value(QStringLiteral("keyword")).toString().trimmed();
                const QString problem = keywordProblem(word);
                if (!problem.isEmpty())
                    return fail(res, 400, problem);
                if (duplicateKeyword(list, word, id))
                    return fail(res, 400, QStringLiteral("关键词已存在"));
                it->keyword = word;
            }
            if (body.value(QStringLiteral("is_active")).isBool())
                it->active = body.value(QStringLiteral("is_active")).toBool();
            if (body.value(QStringLiteral("is_selected")).isBool())
                it->selected = body.value(QStringLiteral("is_selected")).toBool();
            it->updatedMs = nowMs();
            ok(res, QStringLiteral("关键词更新成功"), {{QStringLiteral("data"), keywordJson(*it)}});
        }));

    server.http().Delete(R"(/newsapi/keywords/(\d+))",
        signedIn(server, [](const httplib::Request &req, httplib::Response &res, DevUser &user, NewsState &state) {
            const int id = std::atoi(req.matches[1].str().c_str());
            auto &list = state.keywords[user.id];
            auto it = findKeyword(list, id);
            if (it == list.end())
                return fail(res, 404, QStringLiteral("关键词不存在"));
            list.erase(it);
            ok(res, QStringLiteral("关键词删除成功"));
        }));
}

void registerUserRoutes(DevServer &server)
{
    server.http().Get("/user/info",
        signedIn(server, [](const httplib::Request &, httplib::Response &res, DevUser &user, NewsState &state) {
            const QString wechat = state.wechatIds[user.id];
            // The access key stays out: the card has no use for it.
            const QJsonObject data{{QStringLiteral("user_id"), user.id},
                {QStringLiteral("username"), devjson::str(user.username)},
                {QStringLiteral("email"), devjson::str(user.email)},
                {QStringLiteral("device_id"), devjson::str(user.deviceId)},
                {QStringLiteral("max_devices"), user.maxDevices},
                {QStringLiteral("enforce_device_limit"), user.enforceDeviceLimit},
                {QStringLiteral("wechat_id"), wechat}, {QStringLiteral("wechat_bound"), !wechat.isEmpty()},
                {QStringLiteral("created_at"), devjson::str(user.createdAt)}};
            devjson::send(res, 200, QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("data"), data}});
        }));

    server.http().Post("/user/bind_wechat",
        signedIn(server, [](const httplib::Request &req, httplib::Response &res, DevUser &user, NewsState &state) {
            const QString wechatId = devjson::body(req).value(QStringLiteral("wechat_id")).toString().trimmed();
            if (wechatId.isEmpty())
                return fail(res, 400, QStringLiteral("微信号不能为空"));
            state.wechatIds[user.id] = wechatId;
            ok(res, QStringLiteral("微信绑定成功"));
        }));

    server.http().Post("/user/bind_email",
        signedIn(server, [&server](const httplib::Request &req, httplib::Response &res, DevUser &user, NewsState &) {
            const QString email = devjson::body(req).value(QStringLiteral("email")).toString().trimmed();
            static const QRegularExpression shape(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
            if (!shape.match(email).hasMatch())
                return fail(res, 400, QStringLiteral("邮箱格式不正确"));
            const auto owner = server.userByLogin(devjson::utf8(email));
            if (owner && owner->id != user.id)
                return fail(res, 400, QStringLiteral("该邮箱已被其他账号使用"));
            user.email = devjson::utf8(email);
            server.updateUser(user);
            ok(res, QStringLiteral("邮箱绑定成功"));
        }));

    server.http().Post("/user/generate_wechat_qr",
        signedIn(server, [](const httplib::Request &req, httplib::Response &res, DevUser &user, NewsState &state) {
            const QString wechatId = devjson::body(req).value(QStringLiteral("wechat_id")).toString().trimmed();
            if (wechatId.isEmpty())
                return fail(res, 400, QStringLiteral("微信号不能为空"));
            const QString token = QStringLiteral("qr_") + QUuid::createUuid().toString(QUuid::Id128);
            state.qrTokens[token] = QrToken{user.id, wechatId, nowMs() + 300000};
            ok(res, QStringLiteral("二维码已生成"),
                {{QStringLiteral("qr_token"), token},
                    {QStringLiteral("qr_code"), QString(QStringLiteral("velarix://bind_wechat?token=") + token)},
                    {QStringLiteral("expires_in"), 300}});
        }));

    server.http().Post("/user/verify_wechat_qr",
        signedIn(server, [](const httplib::Request &req, httplib::Response &res, DevUser &user, NewsState &state) {
            const QString token = devjson::body(req).value(QStringLiteral("qr_token")).toString();
            auto it = state.qrTokens.find(token);
            if (it == state.qrTokens.end() || it->second.userId != user.id || it->second.expiresMs < nowMs()) {
                devjson::send(res, 200,
                    QJsonObject{{QStringLiteral("success"), false},
                        {QStringLiteral("message"), QStringLiteral("二维码无效或已过期")}});
                return;
            }
            state.wechatIds[user.id] = it->second.wechatId;
            state.qrTokens.erase(it);
            ok(res, QStringLiteral("微信绑定成功"));
        }));
}

void registerDevRoutes(DevServer &server)
{
    server.http().Post("/__dev/publish_news", [&server](const httplib::Request &req, httplib::Response &res) {
        const QJsonObject body = devjson::body(req);
        const int count = std::clamp(body.value(QStringLiteral("count")).toInt(1), 0, 10000);
        const QString title = body.value(QStringLiteral("title")).toString();
        const QString content = body.value(QStringLiteral("content")).toString();
        const QString category = body.value(QStringLiteral("category")).toString();
        std::lock_guard<std::recursive_mutex> lock(server.stateMutex());
        NewsState &state = stateOf(server);
        catchUp(state);
        const qint64 now = nowMs();
        QJsonArray ids;
        for (int i = 0; i < count; ++i) {
            state.items.push_back(makeItem(state, now, title, content, category));
            ids.append(state.items.back().id);
        }
        ok(res, QStringLiteral("已发布%1条新闻").arg(count),
            {{QStringLiteral("published"), count}, {QStringLiteral("ids"), ids}});
    });

    server.http().Post("/__dev/generator", [&server](const httplib::Request &req, httplib::Response &res) {
        const QJsonObject body = devjson::body(req);
        if (!body.value(QStringLiteral("interval_ms")).isDouble())
            return fail(res, 400, QStringLiteral("interval_ms必须是数字"));
        const qint64 interval = std::max<qint64>(0, qint64(body.value(QStringLiteral("interval_ms")).toDouble()));
        std::lock_guard<std::recursive_mutex> lock(server.stateMutex());
        NewsState &state = stateOf(server);
        catchUp(state); // what the old interval owed is published first
        state.intervalMs = interval;
        state.lastGeneratedMs = nowMs();
        ok(res, interval > 0 ? QStringLiteral("生成器已启动") : QStringLiteral("生成器已停止"),
            {{QStringLiteral("interval_ms"), double(interval)}});
    });
}

} // namespace

void registerNewsRoutes(DevServer &server)
{
    server.http().Get("/newsapi/news", signedIn(server, getNews));

    server.http().Get("/newsapi/test", [&server](const httplib::Request &req, httplib::Response &res) {
        const auto user = server.userForRequest(req);
        if (!user)
            return fail(res, 401, QStringLiteral("API Key无效"));
        ok(res, QStringLiteral("API Key验证成功"), {{QStringLiteral("username"), devjson::str(user->username)}});
    });

    registerKeywordRoutes(server);
    registerUserRoutes(server);
    registerDevRoutes(server);
}
