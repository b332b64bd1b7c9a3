#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

namespace platform {
struct ProcessEntry;
class ProcessAccess;
class ProcessHandle;
class WindowSystem;
} // namespace platform

// One running instance of a trading program.
struct ProcessInfo {
    quint32 pid = 0;
    QString path;  // full path of the executable; empty when it cannot be read
    QString title; // title of its main window; empty when none is found
    bool accessible = true; // false when it may not be opened (another user's, or it refuses)
};

// Finds the running TDX and THS instances and reads the stock code each one shows from its
// memory, at the offset of its version from the base of one of its modules.
class ProcessUtils : public QObject {
    Q_OBJECT
public:
    explicit ProcessUtils(QObject *parent = nullptr);
    ProcessUtils(platform::ProcessAccess &processes, platform::WindowSystem &windows, QObject *parent = nullptr);
    ~ProcessUtils() override;

    QList<ProcessInfo> findTdxProcesses();
    QList<ProcessInfo> findThsProcesses();

    // Hexadecimal offset text; anything else stores 0 and answers false.
    bool setTdxOffset(const QString &hexText);
    bool setThsOffset(const QString &hexText);
    quint32 tdxOffsetValue() const { return tdxOffset; }
    quint32 thsOffsetValue() const { return thsOffset; }

    // Opens the process (the chosen pid, else the argument, else the first by name) and finds
    // the module base. Any handle open before is closed first.
    bool attachTdx(quint32 pid);
    bool attachThs(quint32 pid);
    bool isTdxAttached() const { return bool(m_tdxProcess); }
    bool isThsAttached() const { return bool(m_thsProcess); }

    // True only for a valid code, then in *code. Attach on demand; a failed read detaches.
    bool readTdxStockCode(QString *code);
    bool readThsStockCode(QString *code);

    // Detaches both programs and forgets both offsets; the chosen pids stay.
    void reset();

    // Why the last read of a program gave no code.
    enum class ReadFailure {
        None,       // the code was read
        NoOffset,   // no offset set
        NotRunning, // no process of the program (or the chosen one has ended)
        Refused,    // the process may not be opened or read
        NoModule,   // the process lacks the module the offset is counted from
        Unreadable, // nothing readable, or no valid code, at the offset
    };
    ReadFailure tdxFailure() const { return m_tdxFailure; }
    ReadFailure thsFailure() const { return m_thsFailure; }
    // The process read from, or the one tried last; 0 when none was found.
    quint32 tdxProcessPid() const { return m_tdxTried; }
    quint32 thsProcessPid() const { return m_thsTried; }
    // A process that could not be opened is passed over until it ends.
    bool isRefused(quint32 pid) const { return m_refused.contains(pid); }

    // A code shown by a trading program is valid when it is exactly six ASCII digits.
    static bool isValidCode(const QString &code);

    // Instances chosen by the page; 0: none chosen.
    quint32 tdxPid = 0;
    quint32 thsPid = 0;

private:
    QList<ProcessInfo> findProcesses(const QStringList &exeNames, const QString &titleText);
    std::unique_ptr<platform::ProcessHandle> openProcessByName(const QStringList &exeNames, ReadFailure &failure,
                                                               quint32 &tried);
    std::unique_ptr<platform::ProcessHandle> openProcess(quint32 pid, ReadFailure &failure);
    void forgetEndedRefusals(const std::vector<platform::ProcessEntry> &entries);
    void noteReadFailure(const platform::ProcessHandle &process);
    bool attach(std::unique_ptr<platform::ProcessHandle> &process, quint64 &moduleBase, quint32 pid,
                const QStringList &exeNames, bool tdx);

    platform::ProcessAccess &m_processes;
    platform::WindowSystem &m_windows;
    std::unique_ptr<platform::ProcessHandle> m_tdxProcess;
    std::unique_ptr<platform::ProcessHandle> m_thsProcess;
    quint64 tdxModuleBase = 0;
    quint64 thsModuleBase = 0;
    quint64 thsCodeAddress = 0;
    quint32 tdxOffset = 0;
    quint32 thsOffset = 0;
    bool m_refusalReported = false;
    ReadFailure m_tdxFailure = ReadFailure::None;
    ReadFailure m_thsFailure = ReadFailure::None;
    quint32 m_tdxTried = 0;
    quint32 m_thsTried = 0;
    QSet<quint32> m_refused; // processes that could not be opened, until they end
    QSet<quint32> m_moduleMissingReported;
};
