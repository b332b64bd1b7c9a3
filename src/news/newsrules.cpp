#include "newsrules.h"

#include "app/clock.h"

#include <QtGlobal>

namespace newsrules {

int effectiveRefreshInterval(int seconds)
{
    return qMax(seconds, 10);
}

QString cutText(const QString &text, int maxChars)
{
    if (text.length() <= maxChars)
        return text;
    return text.left(maxChars) + QStringLiteral("...");
}

QString formatNewsTime(const QDateTime &time)
{
    return QStringLiteral("%1\n%2").arg(time.toString(QStringLiteral("MM-dd")), time.toString(QStringLiteral("hh:mm")));
}

QList<NewsData> freshItems(const QSet<QString> &knownIds, const QList<NewsData> &incoming)
{
    QList<NewsData> fresh;
    for (const NewsData &item : incoming) {
        if (!knownIds.contains(item.id))
            fresh.append(item);
    }
    return fresh;
}

int countKeywordItems(const QList<NewsData> &items)
{
    int count = 0;
    for (const NewsData &item : items)
        count += item.hasKeywords ? 1 : 0;
    return count;
}

AnnouncedIds::AnnouncedIds(const QStringList &ids)
    : m_ids(ids)
    , m_lookup(ids.begin(), ids.end())
{
}

void AnnouncedIds::append(const QString &id)
{
    m_ids.append(id);
    m_lookup.insert(id);
}

void AnnouncedIds::trim()
{
    if (m_ids.size() <= kAnnouncedIdsLimit)
        return;
    // The oldest half goes, and after a burst as many more as bring the list within the
    // bound: left above it, every later append would trim and rebuild the lookup again.
    const int keep = qMin(int(m_ids.size()) - kAnnouncedIdsKeepFrom, kAnnouncedIdsLimit);
    m_ids = m_ids.mid(m_ids.size() - keep);
    m_lookup = QSet<QString>(m_ids.begin(), m_ids.end());
}

QList<Announcement> planAnnouncements(const QList<NewsData> &list, AnnouncedIds &announced,
                                      const AnnounceSwitches &switches)
{
    // One clock read per check: reading the local clock costs more than the whole walk.
    const qint64 cutoff = Clock::now().addSecs(-kAnnounceWindowSecs).toMSecsSinceEpoch();
    QList<Announcement> plan;
    for (const NewsData &item : list) {
        if (announced.contains(item.id) || !item.publishTime.isValid())
            continue;
        if (item.publishTime.toMSecsSinceEpoch() <= cutoff)
            continue;
        announced.append(item.id);
        Announcement a;
        a.id = item.id;
        if (item.hasKeywords) {
            a.playSound = switches.sound;
            a.showPopup = switches.notification;
            if (a.showPopup)
                a.popupText = cutText(item.title, kPopupTextLength);
        }
        a.speak = switches.speech;
        if (a.speak)
            a.speechText = cutText(item.title, kSpeechTextLength);
        plan.append(a);
    }
    announced.trim();
    return plan;
}

namespace {

const QString kRedCross = QStringLiteral("API: <span style='color: red;'>✕</span> ");

bool containsAny(const QString &text, std::initializer_list<const char *> needles)
{
    for (const char *needle : needles) {
        if (text.contains(QString::fromUtf8(needle)))
            return true;
    }
    return false;
}

} // namespace

StatusTexts apiErrorTexts(const QString &errorMessage)
{
    if (containsAny(errorMessage, {"JSON", "解析"}))
        return {QStringLiteral("API错误: 数据解析失败"), kRedCross + QStringLiteral("数据格式错误")};
    if (containsAny(errorMessage, {"404", "Not Found"}))
        return {QStringLiteral("API错误: 请求的资源不存在"), kRedCross + QStringLiteral("资源未找到")};
    if (containsAny(errorMessage, {"500", "Internal Server Error"}))
        return {QStringLiteral("API错误: 服务器内部错误"), kRedCross + QStringLiteral("服务器错误")};
    if (containsAny(errorMessage, {"401", "Unauthorized"}))
        return {QStringLiteral("API错误: 认证失败"), kRedCross + QStringLiteral("认证失败")};
    return {QStringLiteral("API错误: %1").arg(errorMessage), kRedCross + QStringLiteral("操作失败")};
}

QString serverAddressFromMessage(const QString &message)
{
    const QString marker = QStringLiteral("服务器地址:");
    const int at = message.indexOf(marker);
    if (at < 0)
        return QStringLiteral("未知");
    const int start = at + marker.length();
    const int end = message.indexOf(QLatin1Char('\n'), start);
    return message.mid(start, end < 0 ? -1 : end - start).trimmed();
}

StatusTexts networkErrorTexts(const QString &errorMessage, const QString &localHostName)
{
    // The address comes from the server's or the network layer's text: escape it, the
    // connection label renders rich text.
    const QString addressLabel = kRedCross + serverAddressFromMessage(errorMessage).toHtmlEscaped();
    if (containsAny(errorMessage, {"网络通讯异常", "连续", "请求被取消"}))
        return {QStringLiteral("网络错误: 通讯异常"), addressLabel};
    if ((!localHostName.isEmpty() && errorMessage.contains(localHostName))
        || errorMessage.contains(QStringLiteral("127.0.0.1")))
        return {QStringLiteral("网络错误: 请检查API服务器地址配置"), kRedCross + localHostName.toHtmlEscaped()};
    if (containsAny(errorMessage, {"timeout", "超时"}))
        return {QStringLiteral("网络错误: 连接超时，请检查网络连接"), kRedCross + QStringLiteral("连接超时")};
    if (containsAny(errorMessage, {"refused", "拒绝"}))
        return {QStringLiteral("网络错误: 服务器拒绝连接，请检查服务器状态"), addressLabel};
    if (containsAny(errorMessage, {"not found", "未找到"}))
        return {QStringLiteral("网络错误: 服务器未找到，请检查地址配置"), addressLabel};
    return {QStringLiteral("网络错误: %1").arg(errorMessage), addressLabel};
}

bool isNetworkFailureMessage(const QString &message)
{
    for (const char *word : {"网络", "network", "connection", "timeout"}) {
        if (message.contains(QString::fromUtf8(word), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace newsrules
