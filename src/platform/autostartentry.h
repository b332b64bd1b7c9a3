#pragma once

#include <QHash>
#include <QString>

#include <memory>

// The entry that makes a program start when the user logs on, by name.
// Linux: an XDG autostart file "<name>.desktop"; Windows: a value under the user's Run key.
class AutoStartEntry {
public:
    virtual ~AutoStartEntry() = default;

    // The program the entry starts, as a path; empty when there is no entry, it is switched
    // off, or it runs something other than one program without arguments.
    virtual QString program(const QString &name) const = 0;
    // Creates or replaces the entry so it starts programPath without arguments.
    virtual bool setProgram(const QString &name, const QString &programPath) = 0;
    // Removes the entry; true also when there was none.
    virtual bool remove(const QString &name) = 0;

    // This platform's entry.
    static std::unique_ptr<AutoStartEntry> createDefault();
};

// XDG autostart files in one folder (by default $XDG_CONFIG_HOME/autostart, or ~/.config/autostart).
class XdgAutoStartEntry : public AutoStartEntry {
public:
    explicit XdgAutoStartEntry(const QString &folder = defaultFolder());

    QString program(const QString &name) const override;
    bool setProgram(const QString &name, const QString &programPath) override;
    bool remove(const QString &name) override;

    QString filePath(const QString &name) const;
    static QString defaultFolder();

    // The Exec value for one program without arguments, quoted and escaped for a desktop file.
    static QString execLine(const QString &programPath);
    // The arguments of an Exec value read from a desktop file; false when it cannot be parsed.
    static bool parseExecLine(const QString &value, QStringList *arguments);

private:
    QString m_folder;
};

#ifdef Q_OS_WIN
// Values under HKEY_CURRENT_USER\SOFTWARE\Microsoft\Windows\CurrentVersion\Run.
class RunKeyAutoStartEntry : public AutoStartEntry {
public:
    QString program(const QString &name) const override;
    bool setProgram(const QString &name, const QString &programPath) override;
    bool remove(const QString &name) override;
};
#endif

// In memory, for tests: holds the programs by name and can refuse writes.
class FakeAutoStartEntry : public AutoStartEntry {
public:
    QString program(const QString &name) const override { return m_programs.value(name); }
    bool setProgram(const QString &name, const QString &programPath) override;
    bool remove(const QString &name) override;

    void setRefuseWrites(bool refuse) { m_refuseWrites = refuse; }
    const QHash<QString, QString> &programs() const { return m_programs; }

private:
    QHash<QString, QString> m_programs;
    bool m_refuseWrites = false;
};
