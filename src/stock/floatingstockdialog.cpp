#include "floatingstockdialog.h"

#include "stock/floatingdialogrules.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

FloatingStockDialog::FloatingStockDialog(const QString &title, QWidget *parent)
    : QDialog(parent)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_frameLayout = new QVBoxLayout(this);
    m_frameLayout->setContentsMargins(1, 1, 1, 1);
    m_frameLayout->setSpacing(0);

    titleBar = new QWidget(this);
    titleBar->setObjectName(QStringLiteral("titleBar"));
    titleBar->setFixedHeight(30);
    auto *bar = new QHBoxLayout(titleBar);
    bar->setContentsMargins(10, 0, 10, 0);
    titleLabel = new QLabel(title, titleBar);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setStyleSheet(QStringLiteral("QLabel { font-size: 16px; font-weight: bold; color: white; }"));
    closeButton = new QPushButton(QStringLiteral("×"), titleBar);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setFixedSize(30, 30);
    closeButton->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: transparent; border: none; font-size: 28px; font-weight: bold; color: #bdc3c7; }"
        "QPushButton:hover { background-color: #e74c3c; color: white; }"));
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    bar->addWidget(titleLabel);
    bar->addStretch();
    bar->addWidget(closeButton);
    m_frameLayout->addWidget(titleBar);
}

QRect FloatingStockDialog::availableArea()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void FloatingStockDialog::applyFrameStyle(const QString &background)
{
    titleBar->setStyleSheet(QStringLiteral("QWidget { background-color: %1; }").arg(background));
    setStyleSheet(QStringLiteral("%1 {   background-color: %2;   border: 1px solid #34495e;}")
                      .arg(QString::fromLatin1(metaObject()->className()), background));
}

void FloatingStockDialog::takeStoredPosition(const QPoint &stored)
{
    if (floatingdialogrules::isCustomPosition(stored)) {
        hasCustomPosition = true;
        customPosition = stored;
    }
}

void FloatingStockDialog::moveToCustomPosition()
{
    customPosition = floatingdialogrules::clampedPosition(customPosition, availableArea(), size());
    move(customPosition);
}

void FloatingStockDialog::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && titleBar->geometry().contains(event->pos())) {
        dragging = true;
        dragOffset = event->globalPos() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void FloatingStockDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPos() - dragOffset);
        event->accept();
        return;
    }
    QDialog::mouseMoveEvent(event);
}

void FloatingStockDialog::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && dragging) {
        dragging = false;
        hasCustomPosition = true;
        customPosition = pos();
        event->accept();
        return;
    }
    QDialog::mouseReleaseEvent(event);
}
