#pragma once

// The stock page on the in-memory process and window fakes, against the stand-in service.

#include "app/configmanager.h"
#include "devserver.h"
#include "net/stockapiconfig.h"
#include "fakeplatform.h"
#include "stock/stockanalysiswidget.h"
#include "testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <memory>

namespace stockpage {

constexpr quint32 kTdxPid = 100;
constexpr quint32 kThsPid = 200;
constexpr quint64 kModuleBase = 0x10000000;
constexpr quint32 kOffset = 0x1A2B;
constexpr quint64 kThsBuffer = 0x00500000;
constexpr uint64_t kTdxWindow = 1;
constexpr uint64_t kThsWindow = 2;

inline std::vector<uint8_t> bytesOf(const QByteArray &data) { return {data.begin(), data.end()}; }

// A TDX and a THS process, each with its window, both showing a code the test sets.
struct FakePrograms {
    platform::FakeProcessAccess processes;
    platform::FakeWindowSystem windows;

    void addTdx(quint32 pid = kTdxPid, const std::string &path = "/opt/tdx/tdxw.exe")
    {
        processes.addProcess(pid, "tdxw.exe", path);
        processes.addModule(pid, "Viewthem64.dll", kModuleBase, 0x4000);
        showTdx("000001", pid);
    }
    void addTdxWindow(quint32 pid = kTdxPid, uint64_t id = kTdxWindow)
    {
        windows.addWindow(id, pid, "通达信金融终端", "TdxW_MainFrame_Class").handler =
            [](uint32_t, uint64_t, uint64_t) -> uint64_t { return 1; };
    }
    void addThs(quint32 pid = kThsPid)
    {
        processes.addProcess(pid, "hexin.exe", "/opt/ths/hexin.exe");
        processes.addModule(pid, "hexin.exe", kModuleBase, 0x4000);
        const quint32 pointer = quint32(kThsBuffer);
        processes.poke(pid, kModuleBase + kOffset, bytesOf(QByteArray(reinterpret_cast<const char *>(&pointer), 4)));
        processes.process(pid)->regions[kThsBuffer] = std::vector<uint8_t>(8, 0);
        showThs("000001", pid);
    }
    void addThsWindow(quint32 pid = kThsPid)
    {
        windows.addWindow(kThsWindow, pid, "同花顺(v9.20) - 首页", "Afx:00400000:b:00010011:00000006:001C0C0B").handler =
            [](uint32_t, uint64_t, uint64_t) -> uint64_t { return 1; };
    }
    void showTdx(const QByteArray &code, quint32 pid = kTdxPid)
    {
        processes.poke(pid, kModuleBase + kOffset, bytesOf(code.leftJustified(6, '\0')));
    }
    void showThs(const QByteArray &code, quint32 pid = kThsPid)
    {
        processes.poke(pid, kThsBuffer, bytesOf(QByteArray("\x21") + code.leftJustified(7, '\0')));
    }
    // Codes that reached TDX (the "Stock" broadcast at its window) and THS (message 0x490).
    int tdxSends() const { return count(kTdxWindow, false); }
    int thsSends() const { return count(kThsWindow, true); }
    int count(uint64_t window, bool thsMessage) const
    {
        int n = 0;
        for (const auto &s : windows.sent)
            n += s.window == window && (s.message == 0x490) == thsMessage ? 1 : 0;
        return n;
    }
};

// Settings pointing at the server, signed in as its demo user, with no linkage choice yet.
inline void signIn(const DevServer &server, const std::string &token)
{
    QString url = QString::fromStdString(server.baseUrl());
    url.chop(1);
    ConfigManager::instance()->setServerUrl(url);
    ConfigManager::instance()->setSessionToken(QString::fromStdString(token));
}

// Signed in, following TDX without linkage or auto refresh, both programs at kOffset; the
// stand-in's log and scripts empty.
inline void resetLinkage(DevServer &server, const std::string &token)
{
    signIn(server, token);
    ConfigManager *config = ConfigManager::instance();
    config->setCurrentSoftware("tdx");
    config->setLinkageMode(0);
    config->setAutoRefresh(false);
    config->setTdxVersion("V7.65");
    config->setThsVersion("9.30.72");
    config->sync();
    StockApiConfig::instance()->setTdxOffsetAddr(QString::number(kOffset, 16));
    StockApiConfig::instance()->setThsOffsetAddr(QString::number(kOffset, 16));
    server.clearRequests();
    server.clearScripts();
}

inline void forgetOffsets()
{
    StockApiConfig::instance()->setTdxOffsetAddr(QString());
    StockApiConfig::instance()->setThsOffsetAddr(QString());
}

template <class T>
T *child(QWidget &page, const char *name)
{
    T *w = page.findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no widget %s", name);
    return w;
}

inline QString status(QWidget &page) { return child<QLabel>(page, "statusLabel")->text(); }

} // namespace stockpage
