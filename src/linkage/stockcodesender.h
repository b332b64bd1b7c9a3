#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace platform {
class ProcessAccess;
class WindowSystem;
} // namespace platform

// Makes a running trading program switch to a stock: TDX through the registered message
// "Stock" to every top-level window, THS through a record written into its memory whose
// address goes to its main window with message 0x490.
class StockCodeSender : public QObject {
    Q_OBJECT
public:
    // How long a send waits by default for the receiving windows: a hung program must not hang us.
    static constexpr int kDefaultAnswerTimeoutMs = 1000;

    explicit StockCodeSender(QObject *parent = nullptr);
    StockCodeSender(platform::ProcessAccess &processes, platform::WindowSystem &windows, QObject *parent = nullptr);
    ~StockCodeSender() override;

    // True when a TDX window took the message.
    bool sendToTdx(const QString &code);
    // True when the THS window of the process holding the record took the message.
    bool sendToThs(const QString &code);

    void setAnswerTimeout(int ms) { m_answerTimeoutMs = ms; }
    int answerTimeout() const { return m_answerTimeoutMs; }

    // The THS instance to send to (the page's choice); 0: the first running one.
    quint32 thsPid = 0;

    // Market digit in front of the code, by the code's beginning.
    static QString toTdxCode(const QString &code);
    // Market byte followed by the code in Latin-1.
    static QByteArray toThsPayload(const QString &code);

signals:
    void sendSuccess(QString software, QString code);
    void sendFailed(QString software, QString code, QString errorMsg);

private:
    bool doSendToTdx(const QString &code);
    bool doSendToThs(const QString &code);
    bool checkCode(const QString &software, const QString &code);
    bool fail(const QString &software, const QString &code, const QString &message);

    platform::ProcessAccess &m_processes;
    platform::WindowSystem &m_windows;
    int m_answerTimeoutMs = kDefaultAnswerTimeoutMs;
};
