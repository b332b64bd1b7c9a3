#include "newsdata.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

void registerNewsMetaTypes()
{
    qRegisterMetaType<NewsData>("NewsData");
    qRegisterMetaType<KeywordData>("KeywordData");
    qRegisterMetaType<DeviceData>("DeviceData");
    qRegisterMetaType<QList<NewsData>>("QList<NewsData>");
    qRegisterMetaType<QList<KeywordData>>("QList<KeywordData>");
    qRegisterMetaType<QList<DeviceData>>("QList<DeviceData>");
}

namespace newsjson {

namespace {

// A JSON number that is a whole number within the int range; anything else is 0.
int wholeInt(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::floor(d) != d || d < double(std::numeric_limits<int>::min())
        || d > double(std::numeric_limits<int>::max()))
        return 0;
    return int(d);
}

} // namespace

QDateTime parseDateTime(const QString &text)
{
    if (text.isEmpty())
        return {};
    QDateTime dt = QDateTime::fromString(text, Qt::ISODate);
    if (dt.isValid())
        return dt;
    dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return dt.isValid() ? dt : QDateTime();
}

NewsData parseNewsData(const QJsonObject &object)
{
    NewsData n;
    n.id = object.value(QLatin1String("id")).toString();
    n.title = object.value(QLatin1String("title")).toString();
    n.content = object.value(QLatin1String("content")).toString();
    n.source = object.value(QLatin1String("source")).toString();
    n.category = object.value(QLatin1String("category")).toString();
    n.url = object.value(QLatin1String("url")).toString();
    n.publishTime = parseDateTime(object.value(QLatin1String("publish_time")).toString());
    n.hasKeywords = object.value(QLatin1String("has_keywords")).toBool(false);
    const QJsonValue matched = object.value(QLatin1String("matched_keywords"));
    if (matched.isArray()) {
        const QJsonArray array = matched.toArray();
        for (const QJsonValue &v : array)
            n.matchedKeywords << v.toString();
    }
    return n;
}

KeywordData parseKeywordData(const QJsonObject &object)
{
    KeywordData k;
    k.id = wholeInt(object.value(QLatin1String("id")));
    k.keyword = object.value(QLatin1String("keyword")).toString();
    k.isActive = object.value(QLatin1String("is_active")).toBool(false);
    k.isSelected = object.value(QLatin1String("is_selected")).toBool(false);
    k.createdAt = parseDateTime(object.value(QLatin1String("created_at")).toString());
    k.updatedAt = parseDateTime(object.value(QLatin1String("updated_at")).toString());
    return k;
}

QList<NewsData> parseNewsList(const QJsonArray &array)
{
    QList<NewsData> out;
    out.reserve(array.size());
    for (const QJsonValue &v : array)
        if (v.isObject())
            out << parseNewsData(v.toObject());
    return out;
}

QList<KeywordData> parseKeywordList(const QJsonArray &array)
{
    QList<KeywordData> out;
    out.reserve(array.size());
    for (const QJsonValue &v : array)
        if (v.isObject())
            out << parseKeywordData(v.toObject());
    return out;
}

QString extractSessionToken(const QJsonObject &reply)
{
    const QString top = reply.value(QLatin1String("session_token")).toString();
    if (!top.isEmpty())
        return top;
    return reply.value(QLatin1String("data")).toObject().value(QLatin1String("session_token")).toString();
}

} // namespace newsjson
