#include "customtooltipwidget.h"

#include <QPainter>
#include <QPainterPath>

namespace tooltipplacement {

int width(int x0, int windowRight)
{
    return qMax(windowRight - x0 - 10, kMinimumWidth);
}

QPoint position(int x0, const QPoint &pointer, int height, const QRect &workArea)
{
    const int below = pointer.y() + 15;
    const int roomBelow = workArea.bottom() - below;
    const int roomAbove = pointer.y() - workArea.top();
    int y = below;
    if (height > roomBelow) {
        if (height <= roomAbove)
            y = pointer.y() - height - 5;
        else if (roomAbove > roomBelow)
            y = workArea.top() + 5;
    }
    return QPoint(x0, y);
}

} // namespace tooltipplacement

CustomTooltipWidget::CustomTooltipWidget(QWidget *parent)
    : QLabel(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = font();
    f.setPointSize(13);
    f.setWeight(QFont::Normal);
    setFont(f);
    // News titles come from the server: never let them be read as markup.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setContentsMargins(8, 8, 8, 8);
}

CustomTooltipWidget::~CustomTooltipWidget() = default;

void CustomTooltipWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 10, 10);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#16213e"));
    p.drawPath(path);
    p.setPen(QPen(QColor("#2ed573"), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(QColor("#eeeeee"));
    p.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text());
}
