#include "browserlink.h"

#include <QDesktopServices>

namespace browserlink {

bool open(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

QString notOpenedText(const QUrl &url)
{
    const QString address = url.toDisplayString();
    if (address.isEmpty())
        return QStringLiteral("未能打开浏览器");
    return QStringLiteral("未能打开浏览器: %1").arg(address);
}

} // namespace browserlink
