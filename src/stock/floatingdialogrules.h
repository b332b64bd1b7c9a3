#pragma once

// Where the two floating stock dialogs stand, how the theme tags fill their rows, and the
// board colour of a stock line.

#include "net/stockrecords.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace floatingdialogrules {

// A stored position counts only with both coordinates 0 or more and not (0, 0).
bool isCustomPosition(const QPoint &p);

// A custom position pulled inside the available area (right and bottom first, then left and top).
QPoint clampedPosition(const QPoint &custom, const QRect &available, const QSize &size);

// Preset 0 left (50 from the area's left edge), 1 centre, 2 right (50 from its right edge),
// anything else the left edge; vertically centred. Counted from the area's own origin and
// kept inside it, so a second screen or a top panel is respected.
QPoint presetPosition(int preset, const QRect &available, const QSize &size);

// Centred in the available area.
QPoint centredPosition(const QRect &available, const QSize &size);

// The manual-entry dialog: at least 600 x 400, at most the area less 80, centred on its owner
// and pushed inside the area.
QRect entryGeometry(const QRect &owner, const QRect &available);

// The sector names in list order, each once; empty names left out.
QStringList distinctSectorNames(const QList<ThemeStockInfo> &themes);

// The tag rows: a tag is estimated at characters x fontSize + 20 and takes 10 more; a row
// holds what fits in rowLimit, its first tag whatever its width.
QList<QStringList> tagRows(const QStringList &names, int fontSize, int rowLimit);

struct BoardColors {
    QString mainBoard;
    QString gem;
    QString starMarket;
    QString beijing;
};

// "00"/"60" main board, "30" growth board, "68" star market, "92" Beijing, else "#ffa502".
QString boardColor(const QString &code, const BoardColors &colors);

} // namespace floatingdialogrules
