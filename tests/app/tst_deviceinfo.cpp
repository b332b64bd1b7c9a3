#include "app/deviceinfo.h"
#include "basetestsupport.h"

#include <QRegularExpression>

using DeviceInfo::NetworkInterfaceFacts;
using DeviceInfo::SystemFacts;
using Interfaces = QList<NetworkInterfaceFacts>;

Q_DECLARE_METATYPE(Interfaces)
Q_DECLARE_METATYPE(SystemFacts)

namespace {
SystemFacts debianHost()
{
    SystemFacts s;
    s.localHostName = "host-a";
    s.machineHostName = "machine-a";
    s.productType = "debian";
    s.productVersion = "12";
    s.prettyProductName = "Debian GNU/Linux 12 (bookworm)";
    s.kernelVersion = "6.1.0-18-amd64";
    s.cpuArchitecture = "x86_64";
    return s;
}

NetworkInterfaceFacts iface(bool up, bool loopback, const QString &address)
{
    NetworkInterfaceFacts f;
    f.up = up;
    f.loopback = loopback;
    f.hardwareAddress = address;
    return f;
}

const QString kMac = "52:54:00:12:34:56";
} // namespace

class TestDeviceInfo : public QObject {
    Q_OBJECT
private slots:
    void windowsVersionName_data();
    void windowsVersionName();
    void osInfo_data();
    void osInfo();
    void macAddress_data();
    void macAddress();
    void deviceId_data();
    void deviceId();
    void hostAndDeviceName_data();
    void hostAndDeviceName();
    void thisMachine();
};

void TestDeviceInfo::windowsVersionName_data()
{
    QTest::addColumn<QString>("kernel");
    QTest::addColumn<QString>("expected");
    QTest::newRow("10 below 22000") << "10.0.19045" << "Windows 10";
    QTest::newRow("11 at 22000") << "10.0.22000" << "Windows 11";
    QTest::newRow("11 with a fourth field") << "10.0.22631.3007" << "Windows 11";
    QTest::newRow("10.0. with a non-number") << "10.0.abc" << "Windows 10";
    QTest::newRow("10.0. with nothing after") << "10.0." << "Windows 10";
    QTest::newRow("bare 10.0") << "10.0" << "Pretty Name";
    QTest::newRow("8.1") << "6.3.9600" << "Windows 8.1";
    QTest::newRow("8") << "6.2.9200" << "Windows 8";
    QTest::newRow("7") << "6.1.7601" << "Windows 7";
    QTest::newRow("Vista") << "6.0.6002" << "Windows Vista";
    QTest::newRow("XP 64-bit") << "5.2.3790" << "Windows XP 64-bit";
    QTest::newRow("XP") << "5.1.2600" << "Windows XP";
    QTest::newRow("unknown") << "6.4.1" << "Pretty Name";
    QTest::newRow("empty") << "" << "Pretty Name";
}

void TestDeviceInfo::windowsVersionName()
{
    QFETCH(QString, kernel);
    QFETCH(QString, expected);
    SystemFacts s;
    s.productType = "windows";
    s.kernelVersion = kernel;
    s.prettyProductName = "Pretty Name";
    QCOMPARE(DeviceInfo::windowsVersionName(s), expected);
}

void TestDeviceInfo::osInfo_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("kernel");
    QTest::addColumn<QString>("pretty");
    QTest::addColumn<QString>("expected");
    QTest::newRow("windows 11") << "windows" << "11" << "10.0.22631" << "Windows 11 Version 23H2" << "Windows 11";
    QTest::newRow("windows, type in capitals") << "Windows" << "10" << "6.1.7601" << "" << "Windows 7";
    QTest::newRow("windows, unknown kernel") << "windows" << "" << "7.0.1" << "Windows Future" << "Windows Future";
    QTest::newRow("macos") << "macos" << "14.2" << "23.2.0" << "macOS Sonoma (14.2)" << "macOS Sonoma (14.2)";
    QTest::newRow("osx") << "osx" << "10.15" << "19.6.0" << "macOS Catalina (10.15)" << "macOS Catalina (10.15)";
    QTest::newRow("linux distribution") << "debian" << "12" << "6.1.0" << "Debian GNU/Linux 12 (bookworm)" << "debian 12";
    QTest::newRow("no product version") << "arch" << "" << "6.6.1" << "Arch Linux" << "arch";
}

void TestDeviceInfo::osInfo()
{
    QFETCH(QString, type);
    QFETCH(QString, version);
    QFETCH(QString, kernel);
    QFETCH(QString, pretty);
    QFETCH(QString, expected);
    SystemFacts s;
    s.productType = type;
    s.productVersion = version;
    s.kernelVersion = kernel;
    s.prettyProductName = pretty;
    QCOMPARE(DeviceInfo::osInfo(s), expected);
}

void TestDeviceInfo::macAddress_data()
{
    QTest::addColumn<Interfaces>("interfaces");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << Interfaces{} << "";
    QTest::newRow("all down") << Interfaces{iface(false, false, kMac), iface(false, false, "52:54:00:00:00:02")} << "";
    QTest::newRow("only loopback up") << Interfaces{iface(true, true, "00:00:00:00:00:00"), iface(false, false, kMac)} << "";
    QTest::newRow("loopback with an address") << Interfaces{iface(true, true, "02:00:00:00:00:01")} << "";
    QTest::newRow("first active") << Interfaces{iface(true, true, ""), iface(true, false, kMac), iface(true, false, "52:54:00:00:00:02")}
                                  << kMac;
    QTest::newRow("zero address skipped") << Interfaces{iface(true, false, "00:00:00:00:00:00"), iface(true, false, kMac)} << kMac;
    QTest::newRow("empty address skipped") << Interfaces{iface(true, false, ""), iface(true, false, kMac)} << kMac;
    QTest::newRow("down one skipped") << Interfaces{iface(false, false, "52:54:00:00:00:02"), iface(true, false, kMac)} << kMac;
}

void TestDeviceInfo::macAddress()
{
    QFETCH(Interfaces, interfaces);
    QFETCH(QString, expected);
    QCOMPARE(DeviceInfo::macAddress(interfaces), expected);
}

void TestDeviceInfo::deviceId_data()
{
    QTest::addColumn<SystemFacts>("system");
    QTest::addColumn<Interfaces>("interfaces");
    QTest::addColumn<QString>("expected");

    // SHA-256 of "host-a_machine-a_debian 12_x86_64_52:54:00:12:34:56", first 32 hex digits.
    QTest::newRow("with the adapter") << debianHost() << Interfaces{iface(true, true, ""), iface(true, false, kMac)}
                                      << "2c96b53a3fefc2504339b5a68ecce9e5";
    // ... of "host-a_machine-a_debian 12_x86_64": no suffix when no adapter is up.
    QTest::newRow("every adapter down") << debianHost() << Interfaces{iface(false, false, kMac)}
                                        << "c4f4af8c18943fa7e7d3ad388772e89f";
    QTest::newRow("only loopback") << debianHost() << Interfaces{iface(true, true, "00:00:00:00:00:00")}
                                   << "c4f4af8c18943fa7e7d3ad388772e89f";
    // ... of "桌面_machine-a_Windows 11_x86_64_52:54:00:12:34:56": UTF-8 bytes, Windows name.
    SystemFacts windows = debianHost();
    windows.localHostName = QStringLiteral("桌面");
    windows.productType = "windows";
    windows.kernelVersion = "10.0.22631";
    QTest::newRow("chinese host name on windows") << windows << Interfaces{iface(true, false, kMac)}
                                                  << "2044576d688ff3f4df181c5f8f3cdc33";
}

void TestDeviceInfo::deviceId()
{
    QFETCH(SystemFacts, system);
    QFETCH(Interfaces, interfaces);
    QFETCH(QString, expected);
    QCOMPARE(DeviceInfo::deviceId(system, interfaces), expected);
}

void TestDeviceInfo::hostAndDeviceName_data()
{
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("host");
    QTest::newRow("local host name first") << "host-a" << "machine-a" << "host-a";
    QTest::newRow("machine host name next") << "" << "machine-a" << "machine-a";
    QTest::newRow("neither") << "" << "" << "Unknown";
}

void TestDeviceInfo::hostAndDeviceName()
{
    QFETCH(QString, local);
    QFETCH(QString, machine);
    QFETCH(QString, host);
    SystemFacts s = debianHost();
    s.localHostName = local;
    s.machineHostName = machine;
    QCOMPARE(DeviceInfo::hostName(s), host);
    QCOMPARE(DeviceInfo::deviceName(s), host + " (debian 12)");
}

void TestDeviceInfo::thisMachine()
{
    const QString id = generateDeviceId();
    QVERIFY2(QRegularExpression("^[0-9a-f]{32}$").match(id).hasMatch(), qPrintable(id));
    QCOMPARE(generateDeviceId(), id);
    QCOMPARE(getDeviceType(), QStringLiteral("desktop"));
    QVERIFY(!getHostName().isEmpty());
    QCOMPARE(getDeviceName(), QStringLiteral("%1 (%2)").arg(getHostName(), getOsInfo()));
}

VELARIX_BASE_TEST_MAIN(TestDeviceInfo)
#include "tst_deviceinfo.moc"
