#pragma once

// Shared test helpers: an isolated environment per test program, a main() macro,
// and an answerer for modal boxes.

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace testsupport {

// Points HOME, the XDG folders and TMPDIR at a fresh temporary folder and turns on
// QStandardPaths test mode. Call before the application object exists.
void isolateEnvironment(const char *programName);

// The temporary root made by isolateEnvironment. It is removed when the program ends,
// unless keepEnvironment() was called.
QString testRoot();

// Keeps the temporary root after the program ends (for a look at a failed run).
void keepEnvironment();

// Waits for cond, spinning the event loop, up to timeoutMs.
bool waitFor(const std::function<bool()> &cond, int timeoutMs = 5000);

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
        TestClass tc;                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                     \
        const int failures = QTest::qExec(&tc, argc, argv);            \
        if (failures != 0)                                             \
            testsupport::keepEnvironment();                            \
        return failures;                                               \
    }
