#pragma once

// The installation's device identity as the server knows it: id, name, type and OS text.
// Each value is computed afresh from the system on every call; nothing is cached.
// The pure forms take the system facts as arguments, so they can be checked from tables.

#include <QList>
#include <QString>

namespace DeviceInfo {

// What the identity is computed from.
struct SystemFacts {
    QString localHostName;     // QHostInfo::localHostName()
    QString machineHostName;   // QSysInfo::machineHostName()
    QString productType;       // QSysInfo::productType()
    QString productVersion;    // QSysInfo::productVersion()
    QString prettyProductName; // QSysInfo::prettyProductName()
    QString kernelVersion;     // QSysInfo::kernelVersion()
    QString cpuArchitecture;   // QSysInfo::currentCpuArchitecture()
};

struct NetworkInterfaceFacts {
    bool up = false;
    bool loopback = false;
    QString hardwareAddress; // colon-separated
};

SystemFacts currentSystem();
QList<NetworkInterfaceFacts> currentInterfaces(); // in the order the system gives them

QString deviceId(const SystemFacts &system, const QList<NetworkInterfaceFacts> &interfaces);
QString deviceName(const SystemFacts &system);
QString osInfo(const SystemFacts &system);
QString windowsVersionName(const SystemFacts &system);
QString hostName(const SystemFacts &system);
QString macAddress(const QList<NetworkInterfaceFacts> &interfaces);

// The same values for this machine now.
QString generateDeviceId();      // 32 lower-case hexadecimal characters
QString getDeviceName();         // "host (OS text)"
QString getDeviceType();         // always "desktop"
QString getOsInfo();
QString getWindowsVersionName();
QString getHostName();           // never empty
QString getMacAddress();         // first active non-loopback adapter, or ""

} // namespace DeviceInfo

using DeviceInfo::generateDeviceId;
using DeviceInfo::getDeviceName;
using DeviceInfo::getDeviceType;
using DeviceInfo::getHostName;
using DeviceInfo::getMacAddress;
using DeviceInfo::getOsInfo;
using DeviceInfo::getWindowsVersionName;
