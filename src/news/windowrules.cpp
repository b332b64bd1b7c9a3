#include "windowrules.h"

#include <algorithm>

namespace windowrules {

QSize fittedClientSize(const QSize &wanted, const QMargins &frame, const QSize &area)
{
    const int width = area.width() - frame.left() - frame.right();
    const int height = area.height() - frame.top() - frame.bottom();
    return QSize(std::min(wanted.width(), std::max(width, 1)), std::min(wanted.height(), std::max(height, 1)));
}

QRect fittedFrame(const QRect &frame, const QRect &area)
{
    if (area.isEmpty())
        return frame;
    QRect out = frame;
    out.setSize(frame.size().boundedTo(area.size()));
    const int shiftX = std::max(0, out.right() - area.right());
    const int shiftY = std::max(0, out.bottom() - area.bottom());
    if (shiftX == 0 && shiftY == 0)
        return out;
    out.translate(-shiftX, -shiftY);
    if (shiftX > 0 && out.left() < area.left())
        out.moveLeft(area.left());
    if (shiftY > 0 && out.top() < area.top())
        out.moveTop(area.top());
    return out;
}

} // namespace windowrules
