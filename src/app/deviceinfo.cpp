#include "deviceinfo.h"

#include <QCryptographicHash>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QSysInfo>

namespace DeviceInfo {

SystemFacts currentSystem()
{
    SystemFacts facts;
    facts.localHostName = QHostInfo::localHostName();
    facts.machineHostName = QSysInfo::machineHostName();
    facts.productType = QSysInfo::productType();
    facts.productVersion = QSysInfo::productVersion();
    facts.prettyProductName = QSysInfo::prettyProductName();
    facts.kernelVersion = QSysInfo::kernelVersion();
    facts.cpuArchitecture = QSysInfo::currentCpuArchitecture();
    return facts;
}

QList<NetworkInterfaceFacts> currentInterfaces()
{
    QList<NetworkInterfaceFacts> result;
    const auto all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : all) {
        NetworkInterfaceFacts facts;
        facts.up = iface.flags().testFlag(QNetworkInterface::IsUp);
        facts.loopback = iface.flags().testFlag(QNetworkInterface::IsLoopBack);
        facts.hardwareAddress = iface.hardwareAddress();
        result << facts;
    }
    return result;
}

QString deviceId(const SystemFacts &system, const QList<NetworkInterfaceFacts> &interfaces)
{
    // One arg() per value, as the stored ids were made; they must not change.
    QString text = QStringLiteral("%1_%2_%3_%4")
                       .arg(system.localHostName)
                       .arg(system.machineHostName)
                       .arg(osInfo(system))
                       .arg(system.cpuArchitecture);
    const QString mac = macAddress(interfaces);
    if (!mac.isEmpty())
        text += QLatin1Char('_') + mac;
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex().left(32));
}

QString deviceName(const SystemFacts &system)
{
    return QStringLiteral("%1 (%2)").arg(hostName(system), osInfo(system));
}

QString osInfo(const SystemFacts &system)
{
    const QString type = system.productType.toLower();
    if (type == QLatin1String("windows")) {
        const QString name = windowsVersionName(system);
        return name.isEmpty() ? system.prettyProductName : name;
    }
    if (type == QLatin1String("macos") || type == QLatin1String("osx"))
        return system.prettyProductName;
    if (system.productVersion.isEmpty())
        return system.productType;
    return QStringLiteral("%1 %2").arg(system.productType, system.productVersion);
}

QString windowsVersionName(const SystemFacts &system)
{
    const QString &kernel = system.kernelVersion;
    if (kernel.startsWith(QLatin1String("10.0."))) {
        const int build = kernel.section(QLatin1Char('.'), 2, 2).toInt(); // 0 when not a number
        return build < 22000 ? QStringLiteral("Windows 10") : QStringLiteral("Windows 11");
    }
    static const struct {
        const char *prefix;
        const char *name;
    } names[] = {
        {"6.3", "Windows 8.1"}, {"6.2", "Windows 8"},         {"6.1", "Windows 7"},
        {"6.0", "Windows Vista"}, {"5.2", "Windows XP 64-bit"}, {"5.1", "Windows XP"},
    };
    for (const auto &entry : names) {
        if (kernel.startsWith(QLatin1String(entry.prefix)))
            return QString::fromLatin1(entry.name);
    }
    return system.prettyProductName;
}

QString hostName(const SystemFacts &system)
{
    if (!system.localHostName.isEmpty())
        return system.localHostName;
    if (!system.machineHostName.isEmpty())
        return system.machineHostName;
    return QStringLiteral("Unknown");
}

QString macAddress(const QList<NetworkInterfaceFacts> &interfaces)
{
    for (const NetworkInterfaceFacts &iface : interfaces) {
        if (!iface.up || iface.loopback)
            continue;
        if (!iface.hardwareAddress.isEmpty() && iface.hardwareAddress != QLatin1String("00:00:00:00:00:00"))
            return iface.hardwareAddress;
    }
    return QString();
}

QString generateDeviceId() { return deviceId(currentSystem(), currentInterfaces()); }
QString getDeviceName() { return deviceName(currentSystem()); }
QString getDeviceType() { return QStringLiteral("desktop"); }
QString getOsInfo() { return osInfo(currentSystem()); }
QString getWindowsVersionName() { return windowsVersionName(currentSystem()); }
QString getHostName() { return hostName(currentSystem()); }
QString getMacAddress() { return macAddress(currentInterfaces()); }

} // namespace DeviceInfo
