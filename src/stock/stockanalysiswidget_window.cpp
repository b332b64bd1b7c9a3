// Compact mode and the page's behaviour as a window of its own.

#include "stockanalysiswidget.h"
#include "ui_stockanalysiswidget.h"

#include "app/configmanager.h"
#include "news/customnotification.h"
#include "stock/stockpanelrules.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>

bool StockAnalysisWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->recentLimitUpValueLabel) {
        if (event->type() == QEvent::Enter) {
            onRecentLimitUpLabelEntered();
            return true;
        }
        if (event->type() == QEvent::Leave) {
            onRecentLimitUpLabelLeft();
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (qobject_cast<CustomNotification *>(watched)) {
        if (event->type() == QEvent::Show || event->type() == QEvent::Move || event->type() == QEvent::Resize)
            onNewsPopupShownOrMoved();
        return QWidget::eventFilter(watched, event);
    }
    if (compactMode && watched == compactWindow && compactWindow) {
        QWidget *w = compactWindow;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton)
                break;
            const Qt::Edges edges = stockpanelrules::resizeEdgesAt(w->mapFromGlobal(mouse->globalPos()), w->rect().size());
            if (!edges)
                break;
            resizeEdges = edges;
            resizing = true;
            resizeStartPos = mouse->globalPos();
            resizeStartGeometry = w->geometry();
            // The moves would go to the widget under the press, and a rich-text label keeps them.
            w->grabMouse();
            return true;
        }
        case QEvent::MouseMove: {
            if (!resizing)
                break;
            auto *mouse = static_cast<QMouseEvent *>(event);
            // Too small leaves the window as it is; the next move starts again from the start.
            if (const auto r = stockpanelrules::resizedGeometry(resizeStartGeometry, resizeEdges,
                                                                mouse->globalPos() - resizeStartPos, w->minimumSize()))
                w->setGeometry(*r);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton || !resizing)
                break;
            resizing = false;
            resizeEdges = {};
            w->releaseMouse();
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void StockAnalysisWidget::mousePressEvent(QMouseEvent *event)
{
    QWidget *w = window();
    // Inside the border band the press goes on to the window, which resizes.
    if (!compactMode || event->button() != Qt::LeftButton
        || stockpanelrules::resizeEdgesAt(w->mapFromGlobal(event->globalPos()), w->rect().size())) {
        event->ignore();
        return;
    }
    dragging = true;
    // The panel has no frame, but right after the flags change Qt may still count the old one
    // in frameGeometry() and move(): the window's own geometry is free of it.
    dragOffset = event->globalPos() - w->geometry().topLeft();
    // The moves would go to the widget under the press, and a rich-text label keeps them.
    grabMouse();
    event->accept();
}

void StockAnalysisWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!compactMode || !dragging || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    QWidget *w = window();
    w->setGeometry(QRect(event->globalPos() - dragOffset, w->size()));
    event->accept();
}

void StockAnalysisWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // A release that ends no drag goes on to the window, which may be resizing.
    if (!compactMode || event->button() != Qt::LeftButton || !dragging) {
        event->ignore();
        return;
    }
    dragging = false;
    releaseMouse();
    event->accept();
}

void StockAnalysisWidget::onCompactModeToggled()
{
    compactMode = !compactMode;
    if (compactMode)
        enterCompactMode();
    else
        leaveCompactMode();
}

void StockAnalysisWidget::hideForCompactMode(QWidget *widget)
{
    if (!widget || widget->isHidden())
        return;
    widget->hide();
    compactHiddenWidgets << widget;
}

void StockAnalysisWidget::enterCompactMode()
{
    QWidget *w = window();
    compactWindow = w;
    normalWindowFlags = w->windowFlags();
    compactSavedGeometry = w->geometry();
    compactSavedState = w->windowState();

    compactHiddenWidgets.clear();
    hideForCompactMode(ui->controlGroup);
    ui->stockAnalysisLayout->setContentsMargins(0, 0, 0, 0);
    hideForCompactMode(ui->statusLabel);
    if (auto *tabs = w->findChild<QTabWidget *>(QStringLiteral("mainTabWidget")))
        hideForCompactMode(tabs->tabBar());
    hideForCompactMode(w->findChild<QStatusBar *>(QStringLiteral("statusbar")));
    hideForCompactMode(w->findChild<QMenuBar *>());
    hideForCompactMode(w->findChild<QGroupBox *>(QStringLiteral("searchGroupBox")));

    w->setContentsMargins(0, 0, 0, 0);
    w->setWindowFlags(w->windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    w->show();
    w->installEventFilter(this);
    // Ticked as if by the user: the main window stores that choice, so it stays on top after
    // the panel too. Ticked once the panel is on top, so the window is not shown anew twice.
    if (auto *topMost = w->findChild<QCheckBox *>(QStringLiteral("topMostCheckBox")))
        topMost->setChecked(true);

    ui->compactModeButton->setText(QStringLiteral("还"));
    ui->compactModeButton->setToolTip(QStringLiteral("点击还原正常模式"));
}

void StockAnalysisWidget::leaveCompactMode()
{
    QWidget *w = compactWindow ? compactWindow.data() : window();
    w->removeEventFilter(this);
    if (resizing)
        w->releaseMouse();
    if (dragging)
        releaseMouse();
    resizing = false;
    dragging = false;
    resizeEdges = {};

    for (const QPointer<QWidget> &widget : qAsConst(compactHiddenWidgets))
        if (widget)
            widget->show();
    compactHiddenWidgets.clear();
    ui->stockAnalysisLayout->setContentsMargins(9, 9, 9, 9);
    ui->statusLabel->setText(QStringLiteral("已恢复正常模式"));

    // On top by the choice entering stored; one the user made from the tray while the panel
    // was up holds instead, so the window, the box and the settings never disagree.
    Qt::WindowFlags flags = normalWindowFlags;
    flags.setFlag(Qt::WindowStaysOnTopHint, ConfigManager::instance()->getEnableTopmost());
    w->setWindowFlags(flags);
    w->setContentsMargins(9, 9, 9, 9);
    w->setGeometry(compactSavedGeometry);
    w->setWindowState(compactSavedState);
    w->show();
    compactWindow = nullptr;

    ui->compactModeButton->setText(QStringLiteral("简"));
    ui->compactModeButton->setToolTip(QStringLiteral("切换精简模式"));
}
