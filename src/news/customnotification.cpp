#include "customnotification.h"

#include "app/appresources.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kWidth = 640;
constexpr int kMinimumWidth = 210;
constexpr int kContentWidth = 610;
constexpr int kMaximumHeight = 800;
// Rows and margins around the content label: header, spacing and the outer margins.
constexpr int kChrome = 52;
constexpr int kContentExtra = 5;
constexpr int kEdge = 20;
constexpr int kSizeLimit = 16777215;
}

namespace notificationplacement {

QStringList positionNames()
{
    return {QStringLiteral("top_left"), QStringLiteral("top_center"), QStringLiteral("top_right"),
            QStringLiteral("center"), QStringLiteral("one_fifth"), QStringLiteral("one_third"),
            QStringLiteral("bottom_one_third"), QStringLiteral("bottom_one_fifth"), QStringLiteral("bottom_left"),
            QStringLiteral("bottom_center"), QStringLiteral("bottom_right")};
}

QPoint position(const QString &name, const QSize &size, const QRect &a, const QRect &s)
{
    const int w = size.width();
    const int h = size.height();
    const int centreX = a.left() + (a.width() - w) / 2;
    int x = a.right() - kEdge - w;
    int y = a.bottom() - kEdge - h;
    if (name == QLatin1String("top_left")) {
        x = a.left() + kEdge;
        y = a.top() + kEdge;
    } else if (name == QLatin1String("top_center")) {
        x = centreX;
        y = a.top() + kEdge;
    } else if (name == QLatin1String("top_right")) {
        y = a.top() + kEdge;
    } else if (name == QLatin1String("center")) {
        x = centreX;
        y = a.top() + (a.height() - h) / 2;
    } else if (name == QLatin1String("one_fifth")) {
        x = centreX;
        y = a.top() + a.height() / 5 - h / 2;
    } else if (name == QLatin1String("one_third")) {
        x = centreX;
        y = a.top() + a.height() / 3 - h / 2;
    } else if (name == QLatin1String("bottom_one_third")) {
        x = centreX;
        y = a.bottom() - a.height() / 3 - h / 2;
    } else if (name == QLatin1String("bottom_one_fifth")) {
        x = centreX;
        y = a.bottom() - a.height() / 5 - h / 2;
    } else if (name == QLatin1String("bottom_left")) {
        x = a.left() + kEdge;
    } else if (name == QLatin1String("bottom_center")) {
        x = centreX;
    }
    for (const QRect &r : {a, s}) {
        if (x < r.left())
            x = r.left() + kEdge;
        if (y < r.top())
            y = r.top() + kEdge;
        if (x + w > r.right())
            x = r.right() - kEdge - w;
        if (y + h > r.bottom())
            y = r.bottom() - kEdge - h;
    }
    // Larger than the work area: keep the title row and the close button reachable and let the
    // bottom (the tail of the message) run off instead.
    if (y < a.top())
        y = a.top();
    if (x < a.left())
        x = a.left();
    return QPoint(x, y);
}

Heights heights(int textHeight, int workAreaHeight)
{
    int window = textHeight + kChrome;
    int limit = kMaximumHeight;
    // A pop-up taller than the work area would hide its own title row.
    if (workAreaHeight > 0)
        limit = qMin(limit, qMax(workAreaHeight - 2 * kEdge, kChrome + kContentExtra));
    if (window > limit)
        window = limit;
    return {window, window - kChrome + kContentExtra};
}

} // namespace notificationplacement

CustomNotification::CustomNotification(QWidget *parent)
    : QWidget(parent)
{
    initAppResources();
    setupUi();
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);

    m_autoHideTimer = new QTimer(this);
    m_autoHideTimer->setSingleShot(true);
    connect(m_autoHideTimer, &QTimer::timeout, this, &CustomNotification::fadeOut);

    m_fadeAnimation = new QPropertyAnimation(this, "windowOpacity", this);
    m_fadeAnimation->setDuration(300);
    m_fadeAnimation->setStartValue(1.0);
    m_fadeAnimation->setEndValue(0.0);
    connect(m_fadeAnimation, &QPropertyAnimation::finished, this, &CustomNotification::onFadeOutFinished);
}

CustomNotification::~CustomNotification()
{
    if (m_autoHideTimer && m_autoHideTimer->isActive())
        m_autoHideTimer->stop();
    if (m_fadeAnimation && m_fadeAnimation->state() == QAbstractAnimation::Running)
        m_fadeAnimation->stop();
}

void CustomNotification::setupUi()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(15, 6, 15, 6);
    outer->setSpacing(3);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(16);

    m_iconLabel = new QLabel(this);
    m_iconLabel->setObjectName(QStringLiteral("iconLabel"));
    m_iconLabel->setFixedSize(24, 24);
    m_iconLabel->setScaledContents(true);
    QIcon icon(QStringLiteral(":/images/keyword.png"));
    if (icon.isNull())
        icon = QApplication::windowIcon();
    if (!icon.isNull())
        m_iconLabel->setPixmap(icon.pixmap(24, 24));

    m_titleLabel = new QLabel(QStringLiteral("Velarix"), this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setTextFormat(Qt::PlainText);
    QFont tf = m_titleLabel->font();
    tf.setPointSize(10);
    tf.setWeight(QFont::Bold);
    m_titleLabel->setFont(tf);
    m_titleLabel->setStyleSheet(QStringLiteral("color: #333333;"));

    m_closeButton = new QPushButton(QStringLiteral("\u00D7"), this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setFixedSize(20, 20);
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setStyleSheet(QStringLiteral(
        "QPushButton {   border: none;   background: transparent;   color: #666666;   font-size: 18px;   "
        "font-weight: bold;}QPushButton:hover {   color: #333333;   background: #E0E0E0;   border-radius: 3px;}"));
    connect(m_closeButton, &QPushButton::clicked, this, &CustomNotification::onCloseButtonClicked);

    header->addWidget(m_iconLabel);
    header->addWidget(m_titleLabel);
    header->addStretch();
    header->addWidget(m_closeButton);

    m_contentLabel = new QLabel(this);
    m_contentLabel->setObjectName(QStringLiteral("contentLabel"));
    m_contentLabel->setWordWrap(true);
    m_contentLabel->setTextFormat(Qt::PlainText);
    m_contentLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont cf = m_contentLabel->font();
    cf.setPointSize(13);
    m_contentLabel->setFont(cf);
    m_contentLabel->setStyleSheet(QStringLiteral("color: #000000; padding: 0px;"));
    m_contentLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_contentLabel->setContentsMargins(0, 0, 0, 0);

    outer->addLayout(header);
    outer->addWidget(m_contentLabel);
}

void CustomNotification::showNotification(const QString &title, const QString &content, int durationMs)
{
    m_displayTime = durationMs;
    if (m_fadeAnimation->state() == QAbstractAnimation::Running)
        m_fadeAnimation->stop();
    m_autoHideTimer->stop();
    setWindowOpacity(1.0);
    m_hovered = false;

    m_titleLabel->setText(title.isEmpty() ? QStringLiteral("Velarix") : title);
    m_contentLabel->setText(content);
    m_contentLabel->setFixedWidth(kContentWidth);

    const QFontMetrics fm(m_contentLabel->font());
    const int textHeight = fm.boundingRect(QRect(0, 0, kContentWidth, 10000),
                                           Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, content)
                               .height();
    QScreen *primary = QGuiApplication::primaryScreen();
    const auto hs = notificationplacement::heights(textHeight, primary ? primary->availableGeometry().height() : 0);

    setMinimumSize(0, 0);
    setMaximumSize(kSizeLimit, kSizeLimit);
    resize(kWidth, hs.window);
    setMinimumSize(kMinimumWidth, hs.window);
    setMaximumSize(kWidth, hs.window);
    m_contentLabel->setMinimumHeight(hs.content);
    m_contentLabel->setMaximumHeight(hs.content);

    updatePosition();
    show();
    raise();
    m_autoHideTimer->start(m_displayTime);
}

void CustomNotification::setPosition(const QString &name)
{
    m_position = name;
}

bool CustomNotification::isFading() const
{
    return m_fadeAnimation->state() == QAbstractAnimation::Running;
}

bool CustomNotification::isCountingDown() const
{
    return m_autoHideTimer->isActive();
}

int CustomNotification::remainingTime() const
{
    return m_autoHideTimer->remainingTime();
}

void CustomNotification::updatePosition()
{
    QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return;
    move(notificationplacement::position(m_position, size(), primary->availableGeometry(), primary->geometry()));
}

void CustomNotification::startFade()
{
    m_autoHideTimer->stop();
    if (m_fadeAnimation->state() != QAbstractAnimation::Running)
        m_fadeAnimation->start();
}

void CustomNotification::onCloseButtonClicked()
{
    startFade();
}

void CustomNotification::onAutoHideTimer()
{
    if (!m_hovered)
        startFade();
}

void CustomNotification::fadeOut()
{
    startFade();
}

void CustomNotification::onFadeOutFinished()
{
    m_titleLabel->clear();
    m_contentLabel->clear();
    hide();
}

void CustomNotification::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        emit notificationClicked();
        startFade();
    }
    QWidget::mousePressEvent(event);
}

void CustomNotification::enterEvent(QEvent *event)
{
    m_hovered = true;
    if (m_autoHideTimer->isActive())
        m_autoHideTimer->stop();
    QWidget::enterEvent(event);
}

void CustomNotification::leaveEvent(QEvent *event)
{
    m_hovered = false;
    // Leaving during the fade must not queue a second fade after the pop-up is gone.
    if (!m_autoHideTimer->isActive() && isVisible() && !isFading())
        m_autoHideTimer->start(1000);
    QWidget::leaveEvent(event);
}

void CustomNotification::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor("#d9dbdc"));
    p.drawRoundedRect(r, 12, 12);
    p.setPen(QPen(QColor(200, 200, 200, 255), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
