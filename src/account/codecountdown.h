#pragma once

// The e-mail code button of the account dialogs and its 60-second resend countdown:
// "发送验证码" when free, "发送中..." while a request for a code is out, then
// "重新发送(60)" down to "重新发送(1)", disabled, until it is free again.

#include <QObject>

class QPushButton;
class QTimer;
class QWidget;

class CodeCountdown final : public QObject {
    Q_OBJECT
public:
    static constexpr int kSeconds = 60;

    // button: the dialog's code button. owner: the dialog; it holds this object and the
    // timer (object name "countdownTimer", repeating, 1000 ms). The dialog connects timer()
    // to its own tick slot, which calls tick().
    CodeCountdown(QPushButton *button, QWidget *owner);

    QTimer *timer() const { return m_timer; }
    int secondsLeft() const { return m_seconds; }
    bool running() const { return m_seconds > 0; }

    // A request for a code is out: disabled, "发送中...".
    void showSending();
    // A code went out: disabled, "重新发送(60)", the timer started.
    void start();
    // One second less: the seconds left on the button, disabled; at 0 the button is free
    // again (reset()). Returns false when the countdown ended with this tick.
    bool tick();
    // The countdown ends at once: timer stopped, enabled, "发送验证码".
    void reset();
    // A request brought no code: "发送验证码" and enabled; while a countdown still runs,
    // its text and disabled.
    void showIdle();

private:
    QPushButton *m_button;
    QTimer *m_timer;
    int m_seconds = 0;
};
