#include "autostartentry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#ifdef Q_OS_WIN
#include <QSettings>
#endif

namespace {

// A desktop file's string values escape "\", line breaks and tabs.
QString escapeValue(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

QString unescapeValue(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(++i);
        switch (next.unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default: out += c; out += next; // not an escape: kept as written
        }
    }
    return out;
}

bool isExecEscapable(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\');
}

bool isUsableName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && name != QLatin1String(".") && name != QLatin1String("..");
}

// The keys of the [Desktop Entry] group, values unescaped.
QHash<QString, QString> readDesktopEntry(const QString &path, bool *ok)
{
    QHash<QString, QString> keys;
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    if (!*ok)
        return keys;
    QTextStream in(&file);
    in.setCodec("UTF-8");
    bool inEntryGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inEntryGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        if (!inEntryGroup || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (!keys.contains(key))
            keys.insert(key, unescapeValue(line.mid(equals + 1).trimmed()));
    }
    return keys;
}

} // namespace

std::unique_ptr<AutoStartEntry> AutoStartEntry::createDefault()
{
#ifdef Q_OS_WIN
    return std::make_unique<RunKeyAutoStartEntry>();
#else
    return std::make_unique<XdgAutoStartEntry>();
#endif
}

// ---- XDG autostart files ----

XdgAutoStartEntry::XdgAutoStartEntry(const QString &folder)
    : m_folder(folder)
{
}

QString XdgAutoStartEntry::defaultFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart");
}

QString XdgAutoStartEntry::filePath(const QString &name) const
{
    return m_folder + QLatin1Char('/') + name + QStringLiteral(".desktop");
}

QString XdgAutoStartEntry::execLine(const QString &programPath)
{
    // Quoted whole, "`$\ escaped inside the quotes, "%" doubled so it is no field code,
    // then escaped once more as a string value of the file.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : programPath) {
        if (isExecEscapable(c))
            quoted += QLatin1Char('\\');
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return escapeValue(quoted);
}

bool XdgAutoStartEntry::parseExecLine(const QString &value, QStringList *arguments)
{
    arguments->clear();
    QString current;
    bool inArgument = false;
    int i = 0;
    const int n = value.size();
    auto takePercent = [&]() {
        // "%%" is a literal "%"; any other field code stays as written (and so is an argument).
        if (i + 1 < n && value.at(i + 1) == QLatin1Char('%')) {
            current += QLatin1Char('%');
            i += 2;
        } else {
            current += value.at(i++);
        }
    };
    while (i < n) {
        const QChar c = value.at(i);
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inArgument)
                *arguments << current;
            current.clear();
            inArgument = false;
            ++i;
        } else if (c == QLatin1Char('"')) {
            inArgument = true;
            ++i;
            while (i < n && value.at(i) != QLatin1Char('"')) {
                if (value.at(i) == QLatin1Char('\\') && i + 1 < n && isExecEscapable(value.at(i + 1))) {
                    current += value.at(i + 1);
                    i += 2;
                } else if (value.at(i) == QLatin1Char('%')) {
                    takePercent();
                } else {
                    current += value.at(i++);
                }
            }
            if (i == n)
                return false; // no closing quote
            ++i;
        } else if (c == QLatin1Char('%')) {
            inArgument = true;
            takePercent();
        } else if (c == QLatin1Char('\\') && i + 1 < n) {
            inArgument = true;
            current += value.at(i + 1);
            i += 2;
        } else {
            inArgument = true;
            current += c;
            ++i;
        }
    }
    if (inArgument)
        *arguments << current;
    return true;
}

QString XdgAutoStartEntry::program(const QString &name) const
{
    if (!isUsableName(name))
        return QString();
    const QString path = filePath(name);
    if (!QFileInfo::exists(path))
        return QString();
    bool ok = false;
    const QHash<QString, QString> keys = readDesktopEntry(path, &ok);
    if (!ok) {
        qWarning("AutoStartEntry: cannot read %s", qPrintable(path));
        return QString();
    }
    // A hidden or switched-off entry is not started by the session.
    if (keys.value(QStringLiteral("Hidden")) == QLatin1String("true")
        || keys.value(QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false"))
        return QString();
    QStringList arguments;
    if (!parseExecLine(keys.value(QStringLiteral("Exec")), &arguments) || arguments.size() != 1)
        return QString();
    return arguments.first();
}

bool XdgAutoStartEntry::setProgram(const QString &name, const QString &programPath)
{
    if (!isUsableName(name) || programPath.isEmpty())
        return false;
    if (!QDir().mkpath(m_folder)) {
        qWarning("AutoStartEntry: cannot create %s", qPrintable(m_folder));
        return false;
    }
    QSaveFile file(filePath(name));
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning("AutoStartEntry: cannot write %s: %s", qPrintable(file.fileName()), qPrintable(file.errorString()));
        return false;
    }
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Exec=%2\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(escapeValue(name), execLine(programPath));
    file.write(text.toUtf8());
    if (!file.commit()) {
        qWarning("AutoStartEntry: cannot write %s: %s", qPrintable(file.fileName()), qPrintable(file.errorString()));
        return false;
    }
    return true;
}

bool XdgAutoStartEntry::remove(const QString &name)
{
    if (!isUsableName(name))
        return false;
    QFile file(filePath(name));
    if (!file.exists())
        return true;
    if (!file.remove()) {
        qWarning("AutoStartEntry: cannot remove %s: %s", qPrintable(file.fileName()), qPrintable(file.errorString()));
        return false;
    }
    return true;
}

// ---- Windows Run key ----

#ifdef Q_OS_WIN
namespace {
const QString kRunKey = QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
}

QString RunKeyAutoStartEntry::program(const QString &name) const
{
    QSettings runKey(kRunKey, QSettings::NativeFormat);
    const QString value = runKey.value(name).toString();
    // Written quoted; older entries hold the bare path.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))
        && value.count(QLatin1Char('"')) == 2)
        return value.mid(1, value.size() - 2);
    if (!value.contains(QLatin1Char('"')))
        return value;
    return QString();
}

bool RunKeyAutoStartEntry::setProgram(const QString &name, const QString &programPath)
{
    QSettings runKey(kRunKey, QSettings::NativeFormat);
    // Unquoted, a path with blanks lets Windows try "C:\Program.exe" and the like first.
    runKey.setValue(name, QStringLiteral("\"%1\"").arg(QDir::toNativeSeparators(programPath)));
    runKey.sync();
    return runKey.status() == QSettings::NoError;
}

bool RunKeyAutoStartEntry::remove(const QString &name)
{
    QSettings runKey(kRunKey, QSettings::NativeFormat);
    runKey.remove(name);
    runKey.sync();
    return runKey.status() == QSettings::NoError;
}
#endif

// ---- In memory ----

bool FakeAutoStartEntry::setProgram(const QString &name, const QString &programPath)
{
    if (m_refuseWrites)
        return false;
    m_programs.insert(name, programPath);
    return true;
}

bool FakeAutoStartEntry::remove(const QString &name)
{
    if (m_refuseWrites)
        return false;
    m_programs.remove(name);
    return true;
}
