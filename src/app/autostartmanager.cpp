#include "autostartmanager.h"

#include <QCoreApplication>
#include <QDir>

namespace {
QString applicationNameOrDefault()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("VelarixApp") : name;
}
} // namespace

AutoStartManager::AutoStartManager(QObject *parent)
    : AutoStartManager(AutoStartEntry::createDefault(), applicationNameOrDefault(),
                       QCoreApplication::applicationFilePath(), parent)
{
}

AutoStartManager::AutoStartManager(std::unique_ptr<AutoStartEntry> entry, const QString &appName,
                                   const QString &appPath, QObject *parent)
    : QObject(parent)
    , m_entry(std::move(entry))
    , m_appName(appName)
    , m_appPath(appPath)
{
}

AutoStartManager::~AutoStartManager() = default;

bool AutoStartManager::isAutoStartEnabled() const
{
    const QString stored = m_entry->program(m_appName);
    return !stored.isEmpty() && QDir::toNativeSeparators(stored) == QDir::toNativeSeparators(m_appPath);
}

bool AutoStartManager::setAutoStart(bool enable)
{
    if (!enable)
        return m_entry->remove(m_appName);
    if (m_appPath.isEmpty())
        return false;
    return m_entry->setProgram(m_appName, m_appPath);
}
