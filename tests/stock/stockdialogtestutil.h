#pragma once

// Shared by the stock dialog and page tests: records fetched from the stand-in service,
// a mouse drag by hand (QTest cannot hold a button while moving), and the hidden setting
// that turns on manual note editing.

#include "app/configmanager.h"
#include "devserver.h"
#include "loopprobe.h"
#include "net/stockapiclient.h"
#include "stockpagefixture.h"
#include "testsupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QMouseEvent>
#include <QSettings>
#include <QUrl>

namespace stockdialogtest {

// Catches the links opened through QDesktopServices.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

// Texts of the message boxes the answerer saw (it also records other modal dialogs).
inline QStringList boxTexts(const testsupport::ModalAnswerer &answerer)
{
    QStringList out;
    for (const auto &s : answerer.seen())
        if (s.className == QLatin1String("QMessageBox"))
            out << s.text;
    return out;
}

inline QList<ThemeStockInfo> fetchThemes(const QString &code)
{
    StockApiClient client;
    QList<ThemeStockInfo> got;
    bool done = false;
    QObject::connect(&client, &StockApiClient::themeStocksReceived, [&](const QList<ThemeStockInfo> &l) {
        got = l;
        done = true;
    });
    client.getThemeStocks(code);
    testsupport::waitFor([&] { return done; }, 3000);
    return got;
}

inline QList<DynamicAnalysisRecord> fetchNotes(const QString &code)
{
    StockApiClient client;
    QList<DynamicAnalysisRecord> got;
    bool done = false;
    QObject::connect(&client, &StockApiClient::dynamicAnalysisReceived, [&](const QList<DynamicAnalysisRecord> &l) {
        got = l;
        done = true;
    });
    client.getDynamicAnalysis(code);
    testsupport::waitFor([&] { return done; }, 3000);
    return got;
}

// Press at from (widget coordinates), move by delta with the button held, release.
inline void drag(QWidget *w, QPoint from, QPoint delta)
{
    const QPoint global = w->mapToGlobal(from);
    QMouseEvent press(QEvent::MouseButtonPress, from, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent move(QEvent::MouseMove, from + delta, global + delta, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, from + delta, global + delta, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// "DynamicAnalysis/EnableManualEdit" has no setter: the user turns it on in the file.
inline void setManualEdit(bool on)
{
    ConfigManager::instance()->sync();
    QSettings file(ConfigManager::instance()->fileName(), QSettings::IniFormat);
    file.setValue(QStringLiteral("DynamicAnalysis/EnableManualEdit"), on);
    file.sync();
}

// The longest pause of the event loop while work ran and then until done held (or timeoutMs
// passed): what a user would feel as a freeze; and the time it all took.
struct LoopPause {
    qint64 longestMs = 0;     // the longest gap between two ticks of the loop
    qint64 longestBusyMs = 0; // the most processor time this thread spent within one gap
    qint64 totalMs = 0;
    bool done = false;
};
inline LoopPause measureLoop(const std::function<void()> &work, const std::function<bool()> &done,
                             int timeoutMs = 10000)
{
    LoopProbe probe;
    QElapsedTimer clock;
    LoopPause result;
    clock.start();
    probe.start();
    work();
    result.done = testsupport::waitFor(done, timeoutMs);
    result.totalMs = clock.elapsed();
    probe.stop();
    result.longestMs = probe.longestPauseMs();
    result.longestBusyMs = probe.longestBusyMs();
    return result;
}

// measureLoop of a dialog's fill, until the fitting the fill queued (a zero-time timer) has run.
inline LoopPause measureFill(QObject *dialog, const std::function<void()> &fill)
{
    bool fitted = false;
    return measureLoop(
        [&] {
            fill();
            QTimer::singleShot(0, dialog, [&] { fitted = true; });
        },
        [&] { return fitted; });
}

// The window kept answering: the work that held its loop stayed under 100 ms, and the loop
// never stood for a second (on a loaded machine other processes may run within a gap while
// this one does nothing, so the gap alone is no measure of the work).
inline bool pauseBounded(const LoopPause &p)
{
    return p.longestBusyMs < 100 && p.longestMs < 1000;
}

inline QString pauseText(const LoopPause &p)
{
    return QStringLiteral("busy %1 ms, gap %2 ms, %3 ms in all").arg(p.longestBusyMs).arg(p.longestMs).arg(p.totalMs);
}

inline QJsonObject bodyOf(const RecordedRequest &r)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object();
}

} // namespace stockdialogtest
