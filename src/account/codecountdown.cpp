#include "codecountdown.h"

#include "accountwidgets.h"

#include <QPushButton>
#include <QTimer>

CodeCountdown::CodeCountdown(QPushButton *button, QWidget *owner)
    : QObject(owner)
    , m_button(button)
    , m_timer(new QTimer(owner))
{
    m_timer->setObjectName(QStringLiteral("countdownTimer"));
    m_timer->setSingleShot(false);
    m_timer->setInterval(1000);
}

void CodeCountdown::showSending()
{
    m_button->setEnabled(false);
    m_button->setText(QStringLiteral("发送中..."));
}

void CodeCountdown::start()
{
    m_seconds = kSeconds;
    m_button->setEnabled(false);
    m_button->setText(accountui::resendText(m_seconds));
    m_timer->start(1000);
}

bool CodeCountdown::tick()
{
    --m_seconds;
    if (m_seconds <= 0) {
        reset();
        return false;
    }
    m_button->setText(accountui::resendText(m_seconds));
    m_button->setEnabled(false);
    return true;
}

void CodeCountdown::reset()
{
    m_timer->stop();
    m_seconds = 0;
    m_button->setEnabled(true);
    m_button->setText(QStringLiteral("发送验证码"));
}

void CodeCountdown::showIdle()
{
    m_button->setText(running() ? accountui::resendText(m_seconds) : QStringLiteral("发送验证码"));
    m_button->setEnabled(!running());
}
