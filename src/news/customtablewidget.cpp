#include "customtablewidget.h"

#include "customtooltipwidget.h"

#include <QHelpEvent>
#include <QScreen>
#include <QTimer>

CustomTableWidget::CustomTableWidget(QWidget *parent)
    : QTableWidget(parent)
{
    setAttribute(Qt::WA_MouseTracking);
    m_tooltip = new CustomTooltipWidget(this);
    m_tooltip->hide();
    m_hideTimer = new QTimer(this);
    m_hideTimer->setSingleShot(true);
    m_hideTimer->setInterval(100);
    connect(m_hideTimer, &QTimer::timeout, this, &CustomTableWidget::hideTooltip);
    setStyleSheet(QStringLiteral("QTableWidget { border: none; }"));
}

CustomTableWidget::~CustomTableWidget()
{
    m_hideTimer->stop();
    m_hideTimer->disconnect();
    m_tooltip->hide();
}

void CustomTableWidget::showTooltip(const QString &text, const QPoint &globalPos)
{
    QTableWidgetItem *it = itemAt(viewport()->mapFromGlobal(globalPos));
    if (!it)
        return;
    const QRect rowRect = visualRect(model()->index(it->row(), 0));
    const int x0 = viewport()->mapToGlobal(rowRect.topLeft()).x();
    const int w = tooltipplacement::width(x0, window()->frameGeometry().right());

    m_tooltip->setWordWrap(true);
    m_tooltip->setText(text);
    // The height follows from wrapping at the final width; a wrapped label's own size hint
    // guesses a width of its own and depends on what was shown before.
    m_tooltip->setFixedWidth(w);
    const int h = m_tooltip->heightForWidth(w);
    m_tooltip->setFixedHeight(h);

    QScreen *s = screen();
    const QRect area = s ? s->availableGeometry() : QRect(globalPos - QPoint(10000, 10000), QSize(20000, 20000));
    m_tooltip->move(tooltipplacement::position(x0, globalPos, h, area));
    m_tooltip->show();
}

void CustomTableWidget::hideTooltip()
{
    m_tooltip->hide();
}

void CustomTableWidget::leaveEvent(QEvent *event)
{
    m_hideTimer->start();
    QTableWidget::leaveEvent(event);
}

bool CustomTableWidget::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        QTableWidgetItem *it = itemAt(help->pos());
        if (it && !it->toolTip().isEmpty()) {
            showTooltip(it->toolTip(), help->globalPos());
            m_hideTimer->stop();
            return true;
        }
        hideTooltip();
    }
    return QAbstractItemView::viewportEvent(event);
}
