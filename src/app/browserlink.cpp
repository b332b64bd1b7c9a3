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
        return QStringLiteral("无法在浏览器中打开链接，请检查默认浏览器设置");
    return QStringLiteral("无法在浏览器中打开 %1，请检查默认浏览器设置").arg(address);
}

} // namespace browserlink
