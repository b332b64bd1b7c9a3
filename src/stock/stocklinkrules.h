#pragma once

// The finance-site addresses of a stock and the name link that starts a news search.

#include <QString>
#include <QUrl>

#include <optional>

namespace stocklinkrules {

enum class Exchange { None, Shanghai, Shenzhen, Beijing };

// "6" Shanghai, "0"/"3" Shenzhen, "92" Beijing; anything else, the empty code included, none.
Exchange exchangeOf(const QString &code);

// Six ASCII digits: the only codes that go into an address.
bool isAddressableCode(const QString &code);

// Host names of the eight sites; three sites have a second host for the page opened
// without a usable code.
struct SiteHosts {
    QString cls;
    QString lhb;
    QString eastmoneyForum;
    QString eastmoneyHome;
    QString taoguba;
    QString taogubaNewsFlash;
    QString jiucai;
    QString aigupiao;
    QString sinaStockData;
    QString sinaFinanceHome;
    QString xueqiu;
};

// The address site (its key: "财联社", "龙虎榜", "东财股吧", "淘股吧", "韭菜公社", "爱股票",
// "新浪财经", "雪球") opens for code; a code that is not six digits opens the site's general
// page. An unknown key or a host that is not a plain host name gives an invalid address.
QUrl siteUrl(const QString &siteKey, const QString &code, const SiteHosts &hosts);

// "点击打开 %1 查看股票 %2 的详细信息".
QString siteButtonTooltip(const QString &buttonText, const QString &code);

// The rich-text name link: "name code" in the board colour, activating it searches for the
// name. Name and code are escaped; the name goes into the href as written.
QString stockNameLink(const QString &name, const QString &code, const QString &color, int pointSize);

// The red badge after the name link of a blacklisted stock.
QString blacklistBadge(int nameSize);

// The text to search for, when link is a "search:" link (case-sensitive).
std::optional<QString> searchTextOf(const QString &link);

} // namespace stocklinkrules
