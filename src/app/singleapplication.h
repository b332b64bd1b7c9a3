#pragma once

#include <QApplication>
#include <QString>

class QLocalServer;
class QLocalSocket;
class QSharedMemory;
class TerminationSignals;

// The application object, and the guard that keeps one copy of the program running:
// a named shared-memory segment marks the running copy, and a named local server lets
// a later start ask it to show its window ("SHOW_WINDOW"). Both names carry the user id,
// so each user of a machine has a copy of their own.
//
// The running copy ends through its normal quit path on SIGTERM, SIGINT and SIGHUP:
// terminationRequested() is emitted, then the event loop quits with 0.
//
// It also ends the program cleanly when an exception escapes an event handler: Qt cannot
// carry exceptions through its event loop, so they are caught in notify().
class SingleApplication : public QApplication {
    Q_OBJECT
public:
    // key: the instance key; empty means the application name.
    SingleApplication(int &argc, char **argv, const QString &key);
    ~SingleApplication() override;

    // True when another copy already ran when this one was constructed.
    bool isRunning() const { return m_running; }

    // The names of the guard's segment and local server: the key, the user id and a suffix.
    static QString sharedMemoryKeyFor(const QString &key);
    static QString serverNameFor(const QString &key);

    bool notify(QObject *receiver, QEvent *event) override;

    // Runs the event loop. When an exception escaped an event handler, the loop ends,
    // the box "程序异常" tells the user, and the result is 1.
    int execGuarded();

signals:
    // Another start of the program asked this copy to show its window.
    void instanceStarted();
    // A termination signal arrived; the event loop quits right after.
    void terminationRequested();

public slots:
    void showMainWindow();
    void onNewConnection();

private:
    void startServer();
    bool createSegment();
    // True when a running copy took the request.
    bool askRunningCopyToShow();
    void readRequest(QLocalSocket *socket);
    void closeRequest(QLocalSocket *socket);
    void exceptionEscaped(const QString &boxText);
    void onTerminationSignal(int signalNumber);

    QString m_key;
    QString m_sharedMemoryKey;
    QString m_serverName;
    QSharedMemory *m_sharedMemory = nullptr;
    QLocalServer *m_localServer = nullptr;
    bool m_running = false;
    TerminationSignals *m_termination = nullptr;
    bool m_terminationRequested = false;

    bool m_exceptionEscaped = false;
    QString m_exceptionText;
};
