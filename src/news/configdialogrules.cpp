#include "configdialogrules.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace configdialogrules {

namespace {

// sRGB channel (0..255) to linear light.
double linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

QSize dialogSize(const QSize &preferred, int tabsWidth, const QSize &available)
{
    int width = std::max(preferred.width(), tabsWidth);
    int height = preferred.height();
    if (available.width() > 0)
        width = std::min(width, available.width());
    if (available.height() > 0)
        height = std::min(height, available.height());
    return {width, height};
}

QString readableTextColor(const QString &background)
{
    static const QRegularExpression rrggbb(QStringLiteral("^#([0-9A-Fa-f]{2})([0-9A-Fa-f]{2})([0-9A-Fa-f]{2})$"));
    const QRegularExpressionMatch m = rrggbb.match(background);
    if (!m.hasMatch())
        return QString();
    const double luminance = 0.2126 * linear(m.captured(1).toInt(nullptr, 16))
        + 0.7152 * linear(m.captured(2).toInt(nullptr, 16)) + 0.0722 * linear(m.captured(3).toInt(nullptr, 16));
    // Contrast ratios against black (luminance 0) and white (1).
    const double onBlack = (luminance + 0.05) / 0.05;
    const double onWhite = 1.05 / (luminance + 0.05);
    return onBlack >= onWhite ? QStringLiteral("black") : QStringLiteral("white");
}

QString colorButtonStyle(const QString &background)
{
    const QString text = readableTextColor(background);
    if (text.isEmpty())
        return QStringLiteral("background-color: %1;").arg(background);
    return QStringLiteral("background-color: %1; color: %2;").arg(background, text);
}

} // namespace configdialogrules
