#pragma once

// Shared test helpers for widget tests: the widget-free ones, an answerer for modal boxes
// and a main() macro with a QApplication.

#include "basetestsupport.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

namespace testsupport {

// The child of root named name that does not lie inside an object of class skipClass (a page
// that has a widget of the same name, as the stock page has its own "statusLabel").
template <class T>
T *findChildOutside(const QObject &root, const QString &name, const char *skipClass)
{
    for (T *child : root.findChildren<T *>(name)) {
        bool inside = false;
        for (const QObject *o = child->parent(); o && o != &root; o = o->parent())
            inside = inside || o->inherits(skipClass);
        if (!inside)
            return child;
    }
    return nullptr;
}

// A desktop where no browser takes web pages, while it lives: http(s) links go to a handler
// Qt cannot call, which QDesktopServices::openUrl reports as a page not opened (a handler
// that is called counts as opened, whatever it does). expectAttempt() before each opening
// the test causes; the test function fails when that opening never comes.
class NoBrowser {
public:
    NoBrowser();
    ~NoBrowser();
    static void expectAttempt();

private:
    QObject m_handler;
};

// Records and answers modal widgets (message boxes, dialogs) as they appear.
class ModalAnswerer : public QObject {
    Q_OBJECT
public:
    struct Seen {
        QString className;
        QString title;
        QString text;
    };
    // button: the standard button to press on a QMessageBox; for other dialogs reject() is called
    // unless a custom handler is set.
    explicit ModalAnswerer(QMessageBox::StandardButton button = QMessageBox::Ok, QObject *parent = nullptr);
    void setButton(QMessageBox::StandardButton button) { m_button = button; }
    // Custom handler: return true when it handled the widget.
    void setHandler(std::function<bool(QWidget *)> handler) { m_handler = std::move(handler); }
    const QList<Seen> &seen() const { return m_seen; }
    QStringList texts() const;
    void clear() { m_seen.clear(); }

private:
    void poll();
    QTimer m_timer;
    QMessageBox::StandardButton m_button;
    std::function<bool(QWidget *)> m_handler;
    QList<Seen> m_seen;
    QPointer<QWidget> m_lastHandled;
};

} // namespace testsupport

// main() for a QtTest class, with the isolated environment.
#define VELARIX_TEST_MAIN(TestClass)                                   \
    int main(int argc, char **argv)                                    \
    {                                                                  \
        testsupport::isolateEnvironment(#TestClass);                   \
        QApplication app(argc, argv);                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                       \
        QTEST_SET_MAIN_SOURCE_PATH                                     \
        return testsupport::runTest<TestClass>(argc, argv);            \
    }
