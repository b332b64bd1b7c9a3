#include "testsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QRegularExpression>
#include <QTest>

namespace testsupport {

namespace {
const char *const kWebSchemes[] = {"http", "https"};
}

NoBrowser::NoBrowser()
{
    for (const char *scheme : kWebSchemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_handler, "cannotOpen");
}

NoBrowser::~NoBrowser()
{
    for (const char *scheme : kWebSchemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void NoBrowser::expectAttempt()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No such method .*cannotOpen")));
}

ModalAnswerer::ModalAnswerer(QMessageBox::StandardButton button, QObject *parent)
    : QObject(parent)
    , m_button(button)
{
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer.start();
}

QStringList ModalAnswerer::texts() const
{
    QStringList out;
    for (const Seen &s : m_seen)
        out << s.text;
    return out;
}

void ModalAnswerer::poll()
{
    QWidget *w = QApplication::activeModalWidget();
    if (!w || w == m_lastHandled)
        return;
    m_lastHandled = w;
    Seen seen;
    seen.className = QString::fromLatin1(w->metaObject()->className());
    seen.title = w->windowTitle();
    if (auto *box = qobject_cast<QMessageBox *>(w))
        seen.text = box->text();
    m_seen.append(seen);
    if (m_handler && m_handler(w))
        return;
    if (auto *box = qobject_cast<QMessageBox *>(w)) {
        QAbstractButton *b = box->button(m_button);
        if (!b && !box->buttons().isEmpty())
            b = box->buttons().first();
        if (b)
            b->click();
        else
            box->close();
        return;
    }
    if (auto *dlg = qobject_cast<QDialog *>(w))
        dlg->reject();
    else
        w->close();
}

} // namespace testsupport
