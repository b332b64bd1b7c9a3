#include "stockcodesender.h"

#include "processutils.h"
#include "platform/processaccess.h"
#include "platform/windowsystem.h"

#include <QDebug>
#include <QSet>

#include <algorithm>
#include <exception>

namespace {

const QString kTdxName = QStringLiteral("通达信");
const QString kThsName = QStringLiteral("同花顺");
const QString kThsExecutable = QStringLiteral("hexin.exe");
const uint32_t kThsMessage = 0x490; // WM_USER + 144
const size_t kThsBlockSize = 8;

bool startsWithAny(const QString &code, std::initializer_list<const char *> prefixes)
{
    for (const char *prefix : prefixes)
        if (code.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

QString lowerName(const platform::ProcessEntry &entry)
{
    return QString::fromStdString(platform::asciiLower(entry.name));
}

} // namespace

StockCodeSender::StockCodeSender(QObject *parent)
    : StockCodeSender(platform::ProcessAccess::system(), platform::WindowSystem::system(), parent)
{
}

StockCodeSender::StockCodeSender(platform::ProcessAccess &processes, platform::WindowSystem &windows,
                                 QObject *parent)
    : QObject(parent), m_processes(processes), m_windows(windows)
{
}

StockCodeSender::~StockCodeSender() = default;

QString StockCodeSender::toTdxCode(const QString &code)
{
    if (code.startsWith(QLatin1Char('6')))
        return QLatin1Char('7') + code;
    if (startsWithAny(code, {"0", "3"}))
        return QLatin1Char('6') + code;
    if (code.startsWith(QLatin1Char('9')))
        return QLatin1Char('4') + code;
    if (startsWithAny(code, {"11", "5"}))
        return QLatin1Char('7') + code;
    if (startsWithAny(code, {"12", "15"}))
        return QLatin1Char('6') + code;
    return code;
}

QByteArray StockCodeSender::toThsPayload(const QString &code)
{
    if (code.isEmpty())
        return {};
    char market = char(0x21);
    if (code.startsWith(QLatin1Char('6')))
        market = char(0x11);
    else if (startsWithAny(code, {"0", "3"}))
        market = char(0x21);
    else if (code.startsWith(QLatin1String("92")))
        market = char(0x97);
    else if (code.startsWith(QLatin1String("11")))
        market = char(0x13);
    else if (code.startsWith(QLatin1String("12")))
        market = char(0x23);
    else if (code.startsWith(QLatin1Char('5')))
        market = char(0x14);
    else if (startsWithAny(code, {"15", "16"}))
        market = char(0x24);
    return market + code.toLatin1();
}

bool StockCodeSender::fail(const QString &software, const QString &code, const QString &message)
{
    emit sendFailed(software, code, message);
    return false;
}

bool StockCodeSender::checkCode(const QString &software, const QString &code)
{
    if (code.isEmpty())
        return fail(software, code, QStringLiteral("股票代码为空"));
    if (!ProcessUtils::isValidCode(code))
        return fail(software, code, QStringLiteral("股票代码无效，应为6位数字: %1").arg(code));
    return true;
}

bool StockCodeSender::sendToTdx(const QString &code)
{
    try {
        return doSendToTdx(code);
    } catch (const std::exception &) {
        return fail(kTdxName, code, QStringLiteral("发送消息时发生异常"));
    }
}

bool StockCodeSender::sendToThs(const QString &code)
{
    try {
        return doSendToThs(code);
    } catch (const std::exception &) {
        return fail(kThsName, code, QStringLiteral("发送消息时发生异常"));
    }
}

bool StockCodeSender::doSendToTdx(const QString &code)
{
    if (!checkCode(kTdxName, code))
        return false;
    const QString text = toTdxCode(code);
    const uint32_t message = m_windows.registerMessage("Stock");
    if (message == 0)
        return fail(kTdxName, code, QStringLiteral("注册窗口消息失败，错误码: %1").arg(0));
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok)
        return fail(kTdxName, code, QStringLiteral("代码转换为整数失败"));

    std::vector<platform::ProcessEntry> entries;
    m_processes.listProcesses(entries);
    QSet<quint32> tdxPids;
    for (const platform::ProcessEntry &entry : entries)
        if (lowerName(entry) == QLatin1String("tdxw.exe") || lowerName(entry) == QLatin1String("tdxw64.exe"))
            tdxPids.insert(entry.pid);
    if (tdxPids.isEmpty())
        return fail(kTdxName, code, QStringLiteral("未找到通达信进程(tdxw.exe/tdxw64.exe)"));

    std::vector<uint64_t> answered;
    if (!m_windows.broadcastMessage(message, uint64_t(number), 0, m_answerTimeoutMs, &answered))
        return fail(kTdxName, code, QStringLiteral("发送消息失败"));
    std::vector<platform::WindowInfo> windows;
    m_windows.topLevelWindows(windows);
    bool reachedTdx = false;
    for (const platform::WindowInfo &w : windows)
        if (tdxPids.contains(w.pid) && std::find(answered.begin(), answered.end(), w.id) != answered.end())
            reachedTdx = true;
    if (!reachedTdx)
        return fail(kTdxName, code, QStringLiteral("通达信窗口未响应(超时%1毫秒)").arg(m_answerTimeoutMs));
    emit sendSuccess(kTdxName, code);
    return true;
}

bool StockCodeSender::doSendToThs(const QString &code)
{
    if (!checkCode(kThsName, code))
        return false;
    const QByteArray record = toThsPayload(code);
    const QString noProcess = QStringLiteral("未找到同花顺进程(hexin.exe)");

    std::vector<platform::ProcessEntry> entries;
    if (!m_processes.listProcesses(entries))
        return fail(kThsName, code, noProcess);
    quint32 pid = 0;
    for (const platform::ProcessEntry &entry : entries) {
        if (lowerName(entry) == kThsExecutable && (thsPid == 0 || entry.pid == thsPid)) {
            pid = entry.pid;
            break;
        }
    }
    if (pid == 0)
        return fail(kThsName, code, noProcess);
    int openError = 0;
    auto process = m_processes.open(pid, platform::ProcessAccess::ReadWrite, &openError);
    if (!process) {
        qWarning() << "Cannot open THS process" << pid << "error" << openError;
        return fail(kThsName, code, noProcess);
    }

    // The main window of this very process, found before anything is put into it.
    std::vector<platform::WindowInfo> windows;
    m_windows.topLevelWindows(windows);
    uint64_t window = 0;
    for (const platform::WindowInfo &w : windows) {
        if (w.pid == pid && QString::fromStdString(w.title).contains(kThsName) &&
            QString::fromStdString(w.className).startsWith(QLatin1String("Afx:"))) {
            window = w.id;
            break;
        }
    }
    if (window == 0)
        return fail(kThsName, code, QStringLiteral("未找到同花顺窗口"));

    const uint64_t block = process->allocate(kThsBlockSize);
    if (block == 0) {
        qWarning() << "Allocation in THS failed:" << QString::fromStdString(process->lastErrorText());
        return fail(kThsName, code, QStringLiteral("在分配内存失败，错误码: %1").arg(process->lastError()));
    }
    const auto release = [&] {
        if (!process->release(block, kThsBlockSize))
            qWarning() << "Releasing the block in THS failed:" << QString::fromStdString(process->lastErrorText());
    };
    if (process->write(block, record.constData(), size_t(record.size())) < size_t(record.size())) {
        const int error = process->lastError();
        release();
        return fail(kThsName, code, QStringLiteral("写入内存失败，错误码: %1").arg(error));
    }
    switch (m_windows.sendMessage(window, kThsMessage, 0, block, m_answerTimeoutMs)) {
    case platform::SendStatus::Answered:
        release(); // it has read the record
        emit sendSuccess(kThsName, code);
        return true;
    case platform::SendStatus::TimedOut:
        // It may still read the record when it wakes up: leave the block to it.
        return fail(kThsName, code, QStringLiteral("同花顺窗口未响应(超时%1毫秒)").arg(m_answerTimeoutMs));
    case platform::SendStatus::Failed:
        break;
    }
    release();
    return fail(kThsName, code, QStringLiteral("发送消息失败"));
}
