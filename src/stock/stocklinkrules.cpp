#include "stocklinkrules.h"

#include "linkage/processutils.h"

namespace stocklinkrules {

Exchange exchangeOf(const QString &code)
{
    if (code.startsWith(QLatin1Char('6')))
        return Exchange::Shanghai;
    if (code.startsWith(QLatin1Char('0')) || code.startsWith(QLatin1Char('3')))
        return Exchange::Shenzhen;
    if (code.startsWith(QLatin1String("92")))
        return Exchange::Beijing;
    return Exchange::None;
}

bool isAddressableCode(const QString &code)
{
    return ProcessUtils::isValidCode(code);
}

namespace {

// host + path (with an optional query); invalid when host is not a bare host name, so a
// setting cannot smuggle a path, a user or a port into the address.
QUrl https(const QString &host, const QString &pathAndQuery)
{
    const QString h = host.trimmed();
    if (h.isEmpty())
        return QUrl();
    for (const QChar c : h)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-')))
            return QUrl();
    QUrl url(QStringLiteral("https://") + h + pathAndQuery, QUrl::StrictMode);
    if (!url.isValid() || url.host() != h.toLower())
        return QUrl();
    return url;
}

QString lower(Exchange e)
{
    switch (e) {
    case Exchange::Shanghai: return QStringLiteral("sh");
    case Exchange::Shenzhen: return QStringLiteral("sz");
    case Exchange::Beijing: return QStringLiteral("bj");
    case Exchange::None: break;
    }
    return QString();
}

} // namespace

QUrl siteUrl(const QString &siteKey, const QString &code, const SiteHosts &hosts)
{
    const bool usable = isAddressableCode(code);
    const Exchange ex = usable ? exchangeOf(code) : Exchange::None;
    const QString prefix = lower(ex);

    if (siteKey == QStringLiteral("财联社")) {
        if (ex == Exchange::None)
            return https(hosts.cls, QStringLiteral("/"));
        if (ex == Exchange::Beijing)
            return https(hosts.cls, QStringLiteral("/stock?code=%1.BJ").arg(code));
        return https(hosts.cls, QStringLiteral("/stock?code=%1%2").arg(prefix, code));
    }
    if (siteKey == QStringLiteral("龙虎榜")) {
        if (ex == Exchange::None)
            return https(hosts.lhb, QStringLiteral("/market/longhu/"));
        return https(hosts.lhb, QStringLiteral("/market/lhbgg/code/%1/").arg(code));
    }
    if (siteKey == QStringLiteral("东财股吧")) {
        if (ex == Exchange::None)
            return https(hosts.eastmoneyHome, QStringLiteral("/"));
        if (ex == Exchange::Beijing)
            return https(hosts.eastmoneyForum, QStringLiteral("/list,%1.html").arg(code));
        return https(hosts.eastmoneyForum, QStringLiteral("/list,%1%2.html").arg(prefix, code));
    }
    if (siteKey == QStringLiteral("淘股吧")) {
        if (ex == Exchange::None)
            return https(hosts.taogubaNewsFlash, QStringLiteral("/newsFlash/"));
        return https(hosts.taoguba, QStringLiteral("/quotes/%1%2").arg(prefix, code));
    }
    if (siteKey == QStringLiteral("韭菜公社")) {
        if (!usable)
            return https(hosts.jiucai, QStringLiteral("/"));
        return https(hosts.jiucai, QStringLiteral("/search/new?k=%1&type=stock").arg(code));
    }
    if (siteKey == QStringLiteral("爱股票")) {
        if (!usable)
            return https(hosts.aigupiao, QStringLiteral("/"));
        return https(hosts.aigupiao, QStringLiteral("/search/lists/type/WZ/content/%1").arg(code));
    }
    if (siteKey == QStringLiteral("新浪财经")) {
        if (ex == Exchange::None)
            return https(hosts.sinaFinanceHome, QStringLiteral("/"));
        return https(hosts.sinaStockData,
                     QStringLiteral("/corp/go.php/vCB_AllNewsStock/symbol/%1%2.phtml").arg(prefix, code));
    }
    if (siteKey == QStringLiteral("雪球")) {
        if (ex == Exchange::None)
            return https(hosts.xueqiu, QString());
        return https(hosts.xueqiu, QStringLiteral("/S/%1%2").arg(prefix.toUpper(), code));
    }
    return QUrl();
}

QString siteButtonTooltip(const QString &buttonText, const QString &code)
{
    return QStringLiteral("点击打开 %1 查看股票 %2 的详细信息").arg(buttonText, code);
}

QString stockNameLink(const QString &name, const QString &code, const QString &color, int pointSize)
{
    const QString n = name.toHtmlEscaped();
    return QStringLiteral("<a href=\"search:%1\" style=\"color: %2; text-decoration: none; font-weight: bold; "
                          "font-size: %3pt;\">%1 %4</a>")
        .arg(n, color.toHtmlEscaped(), QString::number(pointSize), code.toHtmlEscaped());
}

QString blacklistBadge(int nameSize)
{
    return QStringLiteral("<span style='background-color: #e74c3c; color: white; padding: 2px 6px; border-radius: 3px; "
                          "font-size: %1pt; font-weight: bold; margin-right: 5px;'>⚠️黑名单</span>")
        .arg(nameSize - 2);
}

std::optional<QString> searchTextOf(const QString &link)
{
    static const QString scheme = QStringLiteral("search:");
    if (!link.startsWith(scheme))
        return std::nullopt;
    return link.mid(scheme.size());
}

} // namespace stocklinkrules
