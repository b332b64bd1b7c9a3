#pragma once

#include "platform/autostartentry.h"

#include <QObject>
#include <QString>

#include <memory>

// Makes the program start when the user logs on, and tells whether it will. The entry
// itself decides; the "Features/EnableAutoStart" setting only mirrors it.
class AutoStartManager : public QObject {
    Q_OBJECT
public:
    // This platform's entry, named after the application, for the running program.
    explicit AutoStartManager(QObject *parent = nullptr);
    AutoStartManager(std::unique_ptr<AutoStartEntry> entry, const QString &appName, const QString &appPath,
                     QObject *parent = nullptr);
    ~AutoStartManager() override;

    // True when the entry starts exactly this program (same path, no arguments).
    bool isAutoStartEnabled() const;
    // Writes (true) or removes (false) the entry; false when that was refused.
    bool setAutoStart(bool enable);

    QString appName() const { return m_appName; }
    QString appPath() const { return m_appPath; }

private:
    std::unique_ptr<AutoStartEntry> m_entry;
    QString m_appName;
    QString m_appPath;
};
