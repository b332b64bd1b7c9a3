#include "floatingdialogrules.h"

#include <QSet>

#include <algorithm>

namespace floatingdialogrules {

bool isCustomPosition(const QPoint &p)
{
    return p.x() >= 0 && p.y() >= 0 && !(p.x() == 0 && p.y() == 0);
}

namespace {

// Inside [lo, lo + span - extent]; the low edge wins when the extent is larger than the span.
int within(int v, int lo, int span, int extent)
{
    return std::max(std::min(v, lo + span - extent), lo);
}

} // namespace

QPoint clampedPosition(const QPoint &custom, const QRect &available, const QSize &size)
{
    return QPoint(within(custom.x(), available.x(), available.width(), size.width()),
                  within(custom.y(), available.y(), available.height(), size.height()));
}

QPoint presetPosition(int preset, const QRect &available, const QSize &size)
{
    const int w = size.width();
    int x = 0;
    switch (preset) {
    case 0: x = 50; break;
    case 1: x = (available.width() - w) / 2; break;
    case 2: x = available.width() - 50 - w; break;
    default: x = 0; break;
    }
    const int y = (available.height() - size.height()) / 2;
    return clampedPosition(QPoint(available.x() + x, available.y() + y), available, size);
}

QPoint centredPosition(const QRect &available, const QSize &size)
{
    return QPoint(available.x() + (available.width() - size.width()) / 2,
                  available.y() + (available.height() - size.height()) / 2);
}

QRect entryGeometry(const QRect &owner, const QRect &available)
{
    const int w = std::min(std::max(owner.width() - 80, 600), available.width() - 80);
    const int h = std::min(std::max(owner.height() * 7 / 10, 400), available.height() - 80);
    QRect r(0, 0, w, h);
    r.moveCenter(owner.center());
    if (r.left() < available.left())
        r.moveLeft(available.left());
    if (r.top() < available.top())
        r.moveTop(available.top());
    if (r.right() > available.right())
        r.moveRight(available.right());
    if (r.bottom() > available.bottom())
        r.moveBottom(available.bottom());
    return r;
}

QStringList distinctSectorNames(const QList<ThemeStockInfo> &themes)
{
    // A set, not a search of the list per theme: a list of many distinct sectors stays linear.
    QStringList names;
    QSet<QString> seen;
    for (const ThemeStockInfo &t : themes) {
        if (t.sectorName.isEmpty() || seen.contains(t.sectorName))
            continue;
        seen.insert(t.sectorName);
        names << t.sectorName;
    }
    return names;
}

QList<QStringList> tagRows(const QStringList &names, int fontSize, int rowLimit)
{
    QList<QStringList> rows;
    int used = 0;
    for (const QString &name : names) {
        const int estimate = name.size() * fontSize + 20;
        if (rows.isEmpty() || used + estimate > rowLimit) {
            rows.append(QStringList());
            used = 0;
        }
        rows.last() << name;
        used += estimate + 10;
    }
    return rows;
}

} // namespace floatingdialogrules
