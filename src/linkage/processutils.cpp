#include "processutils.h"

#include "platform/processaccess.h"
#include "platform/windowsystem.h"

#include <QDebug>
#include <QHash>

#include <cerrno>
#include <cstring>

namespace {

const QStringList kTdxExecutables{QStringLiteral("tdxw.exe"), QStringLiteral("tdxw64.exe")};
const QStringList kThsExecutables{QStringLiteral("hexin.exe")};

bool parseOffset(const QString &hexText, quint32 &offset)
{
    bool ok = false;
    offset = hexText.toUInt(&ok, 16);
    if (!ok)
        offset = 0;
    return ok;
}

// Text up to the first zero byte, trimmed.
QString decodeCode(const char *bytes, int size)
{
    const int length = int(qstrnlen(bytes, uint(size)));
    return QString::fromUtf8(bytes, length).trimmed();
}

} // namespace

ProcessUtils::ProcessUtils(QObject *parent)
    : ProcessUtils(platform::ProcessAccess::system(), platform::WindowSystem::system(), parent)
{
}

ProcessUtils::ProcessUtils(platform::ProcessAccess &processes, platform::WindowSystem &windows, QObject *parent)
    : QObject(parent), m_processes(processes), m_windows(windows)
{
}

ProcessUtils::~ProcessUtils() = default;

QList<ProcessInfo> ProcessUtils::findTdxProcesses()
{
    return findProcesses(kTdxExecutables, QStringLiteral("通达信"));
}

QList<ProcessInfo> ProcessUtils::findThsProcesses()
{
    return findProcesses(kThsExecutables, QStringLiteral("同花顺"));
}

QList<ProcessInfo> ProcessUtils::findProcesses(const QStringList &exeNames, const QString &titleText)
{
    QList<ProcessInfo> result;
    std::vector<platform::ProcessEntry> entries;
    if (!m_processes.listProcesses(entries))
        return result;
    forgetEndedRefusals(entries);
    for (const platform::ProcessEntry &entry : entries) {
        if (!exeNames.contains(QString::fromStdString(platform::asciiLower(entry.name))))
            continue;
        ProcessInfo info;
        info.pid = entry.pid;
        info.path = QString::fromStdString(m_processes.executablePath(entry.pid));
        // Known before anyone follows it, so that no chooser picks what cannot be read.
        if (!m_refused.contains(entry.pid)) {
            ReadFailure failure = ReadFailure::None;
            openProcess(entry.pid, failure);
        }
        info.accessible = !m_refused.contains(entry.pid);
        result.append(info);
    }
    if (result.isEmpty())
        return result;

    // The first visible window of each process whose title has the program's name.
    std::vector<platform::WindowInfo> windows;
    m_windows.topLevelWindows(windows);
    QHash<quint32, QString> titles;
    for (const platform::WindowInfo &w : windows) {
        if (!w.visible || titles.contains(w.pid))
            continue;
        const QString title = QString::fromStdString(w.title);
        if (!title.isEmpty() && title.contains(titleText))
            titles.insert(w.pid, title);
    }
    for (ProcessInfo &info : result)
        info.title = titles.value(info.pid);
    return result;
}

bool ProcessUtils::setTdxOffset(const QString &hexText) { return parseOffset(hexText, tdxOffset); }

bool ProcessUtils::setThsOffset(const QString &hexText) { return parseOffset(hexText, thsOffset); }

// A pid listed no more, or under a name that is not a trading program's, is another process now.
void ProcessUtils::forgetEndedRefusals(const std::vector<platform::ProcessEntry> &entries)
{
    if (m_refused.isEmpty())
        return;
    QSet<quint32> still;
    for (const platform::ProcessEntry &entry : entries) {
        if (!m_refused.contains(entry.pid))
            continue;
        const QString name = QString::fromStdString(platform::asciiLower(entry.name));
        if (kTdxExecutables.contains(name) || kThsExecutables.contains(name))
            still.insert(entry.pid);
    }
    m_refused.swap(still);
}

std::unique_ptr<platform::ProcessHandle> ProcessUtils::openProcess(quint32 pid, ReadFailure &failure)
{
    if (m_refused.contains(pid)) {
        failure = ReadFailure::Refused;
        return nullptr;
    }
    int error = 0;
    auto handle = m_processes.open(pid, platform::ProcessAccess::ReadOnly, &error);
    if (handle)
        return handle;
    if (error == EACCES || error == EPERM) {
        // Said once: it stays refused until it ends, and is passed over till then.
        m_refused.insert(pid);
        failure = ReadFailure::Refused;
        qWarning() << "Cannot open process" << pid << "error" << error << std::strerror(error)
                   << "(passed over until it ends)";
    } else {
        failure = ReadFailure::NotRunning;
        qWarning() << "Cannot open process" << pid << "error" << error << std::strerror(error);
    }
    return nullptr;
}

std::unique_ptr<platform::ProcessHandle> ProcessUtils::openProcessByName(const QStringList &exeNames,
                                                                         ReadFailure &failure, quint32 &tried)
{
    failure = ReadFailure::NotRunning;
    tried = 0;
    std::vector<platform::ProcessEntry> entries;
    if (!m_processes.listProcesses(entries))
        return nullptr;
    forgetEndedRefusals(entries);
    // Runs every second while no program runs: compare bytes, convert nothing per process.
    bool refused = false;
    for (const QString &name : exeNames) {
        const std::string wanted = name.toStdString();
        for (const platform::ProcessEntry &entry : entries) {
            if (entry.name.size() != wanted.size() || platform::asciiLower(entry.name) != wanted)
                continue;
            // One that may not be opened is passed over for the next.
            ReadFailure why = ReadFailure::None;
            if (auto handle = openProcess(entry.pid, why)) {
                tried = entry.pid;
                return handle;
            }
            if (why == ReadFailure::Refused && !refused) {
                refused = true;
                tried = entry.pid;
            }
        }
    }
    if (refused)
        failure = ReadFailure::Refused;
    return nullptr;
}

bool ProcessUtils::attach(std::unique_ptr<platform::ProcessHandle> &process, quint64 &moduleBase, quint32 pid,
                          const QStringList &exeNames, bool tdx)
{
    ReadFailure &failure = tdx ? m_tdxFailure : m_thsFailure;
    quint32 &tried = tdx ? m_tdxTried : m_thsTried;
    process.reset(); // never two handles of one program
    if (pid != 0) {
        tried = pid;
        process = openProcess(pid, failure);
    } else {
        process = openProcessByName(exeNames, failure, tried);
    }
    if (!process)
        return false;

    const platform::Bitness bitness = process->bitness();
    if (bitness == platform::Bitness::Unknown) {
        qWarning() << "Cannot determine process architecture" << QString::fromStdString(process->lastErrorText());
        failure = ReadFailure::Unreadable;
        process.reset();
        return false;
    }
    const char *moduleName = !tdx ? "hexin.exe" : bitness == platform::Bitness::Bits32 ? "Viewthem.dll"
                                                                                         : "Viewthem64.dll";
    const quint64 base = process->moduleBase(moduleName);
    if (base == 0) {
        // Tried every second while that version runs: said once per process.
        if (!m_moduleMissingReported.contains(process->pid())) {
            m_moduleMissingReported.insert(process->pid());
            qWarning() << moduleName << "not found in process" << process->pid();
        }
        failure = ReadFailure::NoModule;
        process.reset();
        return false;
    }
    moduleBase = base;
    failure = ReadFailure::None;
    return true;
}

bool ProcessUtils::attachTdx(quint32 pid)
{
    return attach(m_tdxProcess, tdxModuleBase, tdxPid ? tdxPid : pid, kTdxExecutables, true);
}

bool ProcessUtils::attachThs(quint32 pid)
{
    thsCodeAddress = 0; // a new attachment reads the pointer afresh
    return attach(m_thsProcess, thsModuleBase, thsPid ? thsPid : pid, kThsExecutables, false);
}

bool ProcessUtils::readTdxStockCode(QString *code)
{
    if (tdxOffset == 0) {
        m_tdxFailure = ReadFailure::NoOffset;
        return false;
    }
    if ((!m_tdxProcess || tdxModuleBase == 0) && (!attachTdx(0) || tdxModuleBase == 0))
        return false;

    char buffer[7] = {};
    if (m_tdxProcess->read(tdxModuleBase + tdxOffset, buffer, 6) < 6) {
        m_tdxFailure = m_tdxProcess->lastError() == EPERM ? ReadFailure::Refused : ReadFailure::Unreadable;
        noteReadFailure(*m_tdxProcess);
        m_tdxProcess.reset();
        return false;
    }
    const QString text = decodeCode(buffer, 6);
    if (code)
        *code = text;
    if (!isValidCode(text)) {
        m_tdxFailure = ReadFailure::Unreadable;
        m_tdxProcess.reset();
        return false;
    }
    m_tdxFailure = ReadFailure::None;
    return true;
}

bool ProcessUtils::readThsStockCode(QString *code)
{
    if (thsOffset == 0) {
        m_thsFailure = ReadFailure::NoOffset;
        return false;
    }
    if ((!m_thsProcess || thsModuleBase == 0) && (!attachThs(0) || thsModuleBase == 0))
        return false;

    if (thsCodeAddress == 0) {
        quint32 pointer = 0;
        if (m_thsProcess->read(thsModuleBase + thsOffset, &pointer, sizeof pointer) < sizeof pointer) {
            qWarning() << "ReadProcessMemory failed. Error:" << m_thsProcess->lastError()
                       << QString::fromStdString(m_thsProcess->lastErrorText());
            m_thsFailure = m_thsProcess->lastError() == EPERM ? ReadFailure::Refused : ReadFailure::Unreadable;
            thsCodeAddress = 0;
            m_thsProcess.reset();
            return false;
        }
        thsCodeAddress = pointer;
    }
    char buffer[8] = {};
    if (m_thsProcess->read(thsCodeAddress, buffer, sizeof buffer) < sizeof buffer) {
        m_thsFailure = m_thsProcess->lastError() == EPERM ? ReadFailure::Refused : ReadFailure::Unreadable;
        noteReadFailure(*m_thsProcess);
        m_thsProcess.reset();
        thsCodeAddress = 0;
        return false;
    }
    // The market byte is a byte, not text: drop it before decoding.
    const int length = int(qstrnlen(buffer, sizeof buffer));
    const QString text = length > 0 ? decodeCode(buffer + 1, length - 1) : QString();
    if (code)
        *code = text;
    if (!isValidCode(text)) {
        m_thsFailure = ReadFailure::Unreadable;
        m_thsProcess.reset();
        thsCodeAddress = 0;
        return false;
    }
    m_thsFailure = ReadFailure::None;
    return true;
}

// The system may forbid reading other programs altogether; say so once, not every second.
void ProcessUtils::noteReadFailure(const platform::ProcessHandle &process)
{
    if (process.lastError() != EPERM || m_refusalReported)
        return;
    m_refusalReported = true;
    qWarning() << "Reading process" << process.pid() << "refused:" << QString::fromStdString(process.lastErrorText());
}

void ProcessUtils::reset()
{
    m_tdxProcess.reset();
    m_thsProcess.reset();
    tdxModuleBase = 0;
    thsModuleBase = 0;
    thsCodeAddress = 0;
    tdxOffset = 0;
    thsOffset = 0;
    m_tdxFailure = ReadFailure::None;
    m_thsFailure = ReadFailure::None;
}

bool ProcessUtils::isValidCode(const QString &code)
{
    if (code.size() != 6)
        return false;
    for (const QChar c : code)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}
