#pragma once

// Where the main window may stand: inside the screen's available area, so a panel does not
// cover its status bar.

#include <QMargins>
#include <QRect>
#include <QSize>

namespace windowrules {

// The largest client size up to wanted that, with the frame around it, fits into area.
QSize fittedClientSize(const QSize &wanted, const QMargins &frame, const QSize &area);

// A frame geometry no larger than area, pulled up and left until its bottom and right edges
// lie inside area, then down and right onto its top and left edges if it went past them. One
// that fits comes back unchanged; one that only sticks out at the top or left (where the
// window manager put it) is left there.
QRect fittedFrame(const QRect &frame, const QRect &area);

} // namespace windowrules
