#include "singleapplication.h"

#include "terminationsignals.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QMessageBox>
#include <QSharedMemory>
#include <QTimer>

#include <QThread>

#include <exception>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
const QByteArray kShowWindow = QByteArrayLiteral("SHOW_WINDOW");
constexpr int kConnectWaitMs = 1000;
constexpr int kWriteWaitMs = 1000;
constexpr int kRequestWaitMs = 3000;
constexpr int kStartGateWaitMs = 3000;
constexpr int kTakeOverAttempts = 10;
constexpr int kTakeOverPauseMs = 50;

// Local names and the segment's key file live in the temporary folder, which other users
// share: without the user in the names a second user's copy is never guarded.
QString userKey(const QString &key)
{
#ifdef Q_OS_UNIX
    return key + QLatin1Char('_') + QString::number(::getuid());
#else
    return key + QLatin1Char('_') + qEnvironmentVariable("USERNAME");
#endif
}

QString exceptionBoxText(std::exception_ptr exception)
{
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception &e) {
        return QStringLiteral("程序运行过程中发生异常:\n%1").arg(QString::fromUtf8(e.what()));
    } catch (...) {
        return QStringLiteral("程序运行过程中发生未知异常");
    }
}
} // namespace

SingleApplication::SingleApplication(int &argc, char **argv, const QString &key)
    : QApplication(argc, argv)
{
    m_key = key.isEmpty() ? applicationName() : key;
    m_sharedMemoryKey = sharedMemoryKeyFor(m_key);
    m_serverName = serverNameFor(m_key);
    m_sharedMemory = new QSharedMemory(m_sharedMemoryKey, this);

    // Copies that start together take turns, so the clean-up of a stale segment below
    // cannot remove the segment another copy has just created. A crashed holder's lock
    // is stale at once (its process is gone).
    const QString gatePath = QDir::tempPath() + QLatin1Char('/') + userKey(m_key) + QStringLiteral("_StartGate.lock");
    QLockFile gate(gatePath);
    const bool gated = gate.tryLock(kStartGateWaitMs);
    if (!gated)
        qWarning("SingleApplication: start gate %s not taken; testing for a running copy anyway",
                 qPrintable(gatePath));

    bool created = createSegment();
    if (!created && m_sharedMemory->error() == QSharedMemory::AlreadyExists) {
        // Another copy holds the segment. A live one answers on its server; a copy killed a
        // moment ago may still hold it while the system releases its memory, so look again
        // briefly before giving up on it.
        for (int attempt = 0; !created; ++attempt) {
            if (askRunningCopyToShow()) {
                m_running = true;
                break;
            }
            if (attempt == kTakeOverAttempts) {
                qWarning("SingleApplication: the copy holding %s does not answer; running on our own",
                         qPrintable(m_sharedMemoryKey));
                break;
            }
            QThread::msleep(kTakeOverPauseMs);
            created = createSegment();
        }
        if (!m_running)
            startServer();
    } else if (created) {
        startServer();
    } else {
        qWarning("SingleApplication: cannot create the segment %s (%s); running without the single-instance guard",
                 qPrintable(m_sharedMemoryKey), qPrintable(m_sharedMemory->errorString()));
        startServer();
    }
    if (gated)
        gate.unlock();

}

QString SingleApplication::sharedMemoryKeyFor(const QString &key)
{
    return userKey(key) + QStringLiteral("_SharedMemory");
}

QString SingleApplication::serverNameFor(const QString &key)
{
    return userKey(key) + QStringLiteral("_LocalServer");
}

void SingleApplication::onTerminationSignal(int signalNumber)
{
    if (m_terminationRequested)
        return;
    qInfo("SingleApplication: signal %d received; quitting", signalNumber);
    m_terminationRequested = true;
    emit terminationRequested();
    // Before exec() a quit would be forgotten; execGuarded() sees the flag instead.
    quit();
}

bool SingleApplication::createSegment()
{
    // System V memory outlives a crashed owner. Attaching and detaching again removes
    // such a segment when nobody else is attached, and leaves a live copy's alone.
    if (m_sharedMemory->attach())
        m_sharedMemory->detach();
    if (m_sharedMemory->create(8))
        return true;
    if (m_sharedMemory->error() != QSharedMemory::AlreadyExists)
        return false;
    // The segment's key comes from the inode of a key file that create() has only now
    // made, so the attach above may have missed a stale segment that matches the new key.
    if (m_sharedMemory->attach())
        m_sharedMemory->detach();
    return m_sharedMemory->create(8);
}

SingleApplication::~SingleApplication()
{
    if (m_sharedMemory) {
        m_sharedMemory->detach();
        delete m_sharedMemory;
        m_sharedMemory = nullptr;
    }
    if (m_localServer) {
        m_localServer->close();
        delete m_localServer;
        m_localServer = nullptr;
    }
}

void SingleApplication::startServer()
{
    // Before the server answers: whoever finds this copy may end it at once, cleanly.
    if (!m_termination) {
        m_termination = new TerminationSignals(this);
        connect(m_termination, &TerminationSignals::received, this, &SingleApplication::onTerminationSignal);
    }
    m_localServer = new QLocalServer(this);
    // Only this user's programs may ask this copy to show itself.
    m_localServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_localServer, &QLocalServer::newConnection, this, &SingleApplication::onNewConnection);
    QLocalServer::removeServer(m_serverName);
    if (!m_localServer->listen(m_serverName))
        qWarning("SingleApplication: cannot listen on %s (%s); later starts cannot bring this copy forward",
                 qPrintable(m_serverName), qPrintable(m_localServer->errorString()));
}

bool SingleApplication::askRunningCopyToShow()
{
    QLocalSocket socket;
    socket.connectToServer(m_serverName, QIODevice::ReadWrite);
    if (!socket.waitForConnected(kConnectWaitMs))
        return false;
    socket.write(kShowWindow);
    if (!socket.waitForBytesWritten(kWriteWaitMs))
        qWarning("SingleApplication: the show request was not delivered (%s)", qPrintable(socket.errorString()));
    socket.disconnectFromServer();
    return true;
}

void SingleApplication::showMainWindow()
{
    emit instanceStarted();
}

void SingleApplication::onNewConnection()
{
    if (!m_localServer)
        return;
    while (QLocalSocket *socket = m_localServer->nextPendingConnection()) {
        // The request is read as it arrives: a client that sends nothing must not freeze
        // the window while it is waited for.
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { closeRequest(socket); });
        QTimer::singleShot(kRequestWaitMs, socket, [this, socket] { closeRequest(socket); });
        if (socket->bytesAvailable() > 0)
            readRequest(socket);
    }
}

void SingleApplication::readRequest(QLocalSocket *socket)
{
    const QString text = QString::fromUtf8(socket->readAll());
    closeRequest(socket);
    if (text == QLatin1String(kShowWindow))
        emit instanceStarted();
}

void SingleApplication::closeRequest(QLocalSocket *socket)
{
    socket->disconnect(this);
    socket->disconnectFromServer();
    socket->deleteLater();
}

bool SingleApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        exceptionEscaped(exceptionBoxText(std::current_exception()));
    }
    return false;
}

void SingleApplication::exceptionEscaped(const QString &boxText)
{
    qWarning("SingleApplication: %s", qPrintable(boxText));
    if (m_exceptionEscaped)
        return; // the first one is the one the user sees
    m_exceptionEscaped = true;
    m_exceptionText = boxText;
    exit(1);
}

int SingleApplication::execGuarded()
{
    int result = 0;
    // One that escaped, or a termination signal that came, before the loop ends it too.
    if (!m_exceptionEscaped && !m_terminationRequested) {
        try {
            result = exec();
        } catch (...) {
            exceptionEscaped(exceptionBoxText(std::current_exception()));
        }
    }
    if (!m_exceptionEscaped)
        return result;
    QMessageBox::critical(nullptr, QStringLiteral("程序异常"), m_exceptionText, QMessageBox::Ok);
    return 1;
}
