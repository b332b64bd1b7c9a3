#include "newsdata.h"

#include "net/textcutrules.h"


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
int wholeInt(const jsonreader::Value &value)
{
    if (!value.isDouble())
        return 0;
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::floor(d) != d || d < double(std::numeric_limits<int>::min())
        || d > double(std::numeric_limits<int>::max()))
        return 0;
    return int(d);
}

// A string id as it is; a whole JSON number as its decimal text (ids sent as numbers
// would otherwise all read as "" and look alike).
QString idText(const jsonreader::Value &value)
{
    if (value.isString())
        return value.toString();
    if (!value.isDouble())
        return QString();
    const double d = value.toDouble();
    constexpr double kExact = 9007199254740992.0; // 2^53: every whole number below is exact
    if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > kExact)
        return QString();
    return QString::number(qint64(d));
}

QString cut(const jsonreader::Value &value, int maxLength)
{
    return textcut::cut(value.toStringForCut(maxLength), maxLength);
}

} // namespace

namespace {

// A local time is kept with its offset from UTC, worked out once here: the same instant
// and the same wall-clock text, but every later comparison or conversion is plain
// arithmetic instead of a look-up in the system's time zone rules (micro-seconds each,
// and the tables compare publish times all day).
QDateTime withFixedOffset(const QDateTime &dt)
{
    if (!dt.isValid() || dt.timeSpec() != Qt::LocalTime)
        return dt;
    return dt.toOffsetFromUtc(dt.offsetFromUtc());
}

} // namespace

QDateTime parseDateTime(const QString &text)
{
    if (text.isEmpty())
        return {};
    QDateTime dt = QDateTime::fromString(text, Qt::ISODate);
    if (dt.isValid())
        return withFixedOffset(dt);
    dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return dt.isValid() ? withFixedOffset(dt) : QDateTime();
}

NewsData parseNewsData(const jsonreader::Value &object)
{
    NewsData n;
    n.id = idText(object.value(QLatin1String("id"))).left(kMaxShortTextLength);
    n.title = cut(object.value(QLatin1String("title")), kMaxTitleLength);
    n.content = cut(object.value(QLatin1String("content")), kMaxContentLength);
    n.source = cut(object.value(QLatin1String("source")), kMaxShortTextLength);
    n.category = cut(object.value(QLatin1String("category")), kMaxShortTextLength);
    n.url = object.value(QLatin1String("url")).toString();
    if (n.url.size() > kMaxUrlLength)
        n.url.clear();
    n.publishTime = parseDateTime(object.value(QLatin1String("publish_time")).toString().left(64));
    n.hasKeywords = object.value(QLatin1String("has_keywords")).toBool(false);
    for (const jsonreader::Value v : object.value(QLatin1String("matched_keywords")).elements()) {
        if (n.matchedKeywords.size() >= kMaxMatchedKeywords)
            break;
        n.matchedKeywords << cut(v, kMaxShortTextLength);
    }
    return n;
}

KeywordData parseKeywordData(const jsonreader::Value &object)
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

QList<NewsData> parseNewsList(const jsonreader::Value &array, int maxItems)
{
    QList<NewsData> out;
    const int bound = maxItems > 0 ? qMin(maxItems, array.size()) : array.size();
    out.reserve(bound);
    for (const jsonreader::Value v : array.elements()) {
        if (maxItems > 0 && out.size() >= maxItems)
            break;
        if (v.isObject())
            out << parseNewsData(v);
    }
    return out;
}

QList<KeywordData> parseKeywordList(const jsonreader::Value &array)
{
    QList<KeywordData> out;
    out.reserve(array.size());
    for (const jsonreader::Value v : array.elements())
        if (v.isObject())
            out << parseKeywordData(v);
    return out;
}

QString extractSessionToken(const jsonreader::Value &reply)
{
    const QString top = reply.value(QLatin1String("session_token")).toString();
    if (!top.isEmpty())
        return top;
    return reply.value(QLatin1String("data")).value(QLatin1String("session_token")).toString();
}

} // namespace newsjson
