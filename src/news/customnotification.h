#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;
class QPropertyAnimation;
class QTimer;

// Where the pop-up goes: the named position on the work area, kept inside the work area and
// the screen, with its top-left corner (title row and close button) never off the work area.
namespace notificationplacement {
// The names the settings may hold; any other name places the pop-up like "bottom_right".
QStringList positionNames();
QPoint position(const QString &name, const QSize &size, const QRect &workArea, const QRect &screen);
// Window and content heights for content text h pixels high on a work area that many pixels high.
struct Heights {
    int window;
    int content;
};
Heights heights(int textHeight, int workAreaHeight);
}

// The pop-up that announces a fresh news item matching a keyword.
class CustomNotification : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double windowOpacity READ windowOpacity WRITE setWindowOpacity)
public:
    explicit CustomNotification(QWidget *parent = nullptr);
    ~CustomNotification() override;

    void showNotification(const QString &title, const QString &content, int durationMs);
    // Takes effect at the next showNotification.
    void setPosition(const QString &name);
    QString position() const { return m_position; }
    int displayTime() const { return m_displayTime; }
    bool isFading() const;
    bool isCountingDown() const;
    int remainingTime() const;

signals:
    void notificationClicked();

public slots:
    void onCloseButtonClicked();
    void onAutoHideTimer();
    void fadeOut();
    void onFadeOutFinished();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updatePosition();
    void setupUi();
    void startFade();

    QLabel *m_iconLabel = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_contentLabel = nullptr;
    QPushButton *m_closeButton = nullptr;
    QTimer *m_autoHideTimer = nullptr;
    QPropertyAnimation *m_fadeAnimation = nullptr;
    bool m_hovered = false;
    int m_displayTime = 10000;
    QString m_position = QStringLiteral("bottom_right");
};
