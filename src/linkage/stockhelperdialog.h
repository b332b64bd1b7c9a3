#pragma once

#include "linkage/linkagerules.h"

#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>

class StockApiClient;
class Ui_StockHelperDialog;
struct SoftwareList;

namespace platform {
class ProcessAccess;
class WindowSystem;
} // namespace platform

// The linkage settings: which version of TDX and THS is installed (its memory offset lets the
// stock page read the shown code) and which of the two programs the page follows. A version is
// tested against the running program, a working choice goes to the settings, StockApiConfig
// and the stock service.
class StockHelperDialog final : public QDialog {
    Q_OBJECT
public:
    StockHelperDialog(platform::ProcessAccess &processes, platform::WindowSystem &windows, QWidget *parent = nullptr);
    explicit StockHelperDialog(QWidget *parent = nullptr);
    ~StockHelperDialog() override;

    // The instances the stock page follows (0: none chosen); a test reads from that one while it runs.
    void setChosenInstances(quint32 tdxPid, quint32 thsPid);

    // How long the automatic test pauses between two versions.
    static constexpr int kAutoTestStepMs = 100;

protected:
    bool event(QEvent *event) override;

private slots:
    void onTdxTestClicked();
    void onThsTestClicked();
    void onSaveClicked();
    void onCloseClicked();
    void onCurrentSoftwareChanged();
    void onTdxVersionChanged();
    void onThsVersionChanged();

private:
    enum TestError { NoError = 0, NotRunning = 1, Mismatch = 2 };

    void onSoftwareListReceived(const SoftwareList &list);
    void onConfigReceived(const QJsonObject &config);
    void onConfigSaved(bool success);
    void onQueryError(const QString &error);
    void onSaveFailed(const QString &error);

    void testClicked(bool isThs);
    bool testVersion(bool isThs, int index, int *errorKind);
    bool readCode(bool isThs, const QString &offset, QString *code, int *errorKind);
    void autoTestVersions(bool isThs);
    void autoTestStep();
    void stopAutoTest();
    void showTestSuccess(const QString &programName, const QString &code);

    // Refusal text when the program's chosen version has no known offset; empty when it can be saved.
    QString unsavableChoice(bool isThs) const;
    // Offset sent for a program: its version's in the list, else the stored one while the stored
    // version is still the choice.
    QString offsetToSend(bool isThs) const;
    // Signed out: the settings only. Signed in: StockApiConfig and the service. Only the program
    // saved (isThs) is checked; the other one goes out as stored. False when refused.
    bool saveConfig(bool isThs, bool awaitedBySave);
    void sendServerSave();
    void serverSaveFinished(bool success);
    void writeSettings();
    void setSaving(bool saving);

    void selectStoredVersions();
    void selectVersion(bool isThs, int index);
    void selectCurrentSoftware(const QString &software);
    void applyCurrentSoftware(int index);
    void showVersion(const QString &version);
    void fitToContents();
    int showBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                QMessageBox::StandardButtons buttons = QMessageBox::Ok);

    QList<VersionEntry> &versionsOf(bool isThs) { return isThs ? thsVersions : tdxVersions; }

    Ui_StockHelperDialog *ui = nullptr;
    platform::ProcessAccess &m_processes;
    platform::WindowSystem &m_windows;
    StockApiClient *stockApiClient = nullptr;
    // Saves go through a client of their own, one at a time, so every answer it gives belongs
    // to the one save in flight.
    StockApiClient *m_saveClient = nullptr;
    QString tdxVersion;
    QString thsVersion;
    QString currentSoftware;
    bool tdxTested = false;
    bool thsTested = false;
    QList<VersionEntry> tdxVersions;
    QList<VersionEntry> thsVersions;
    bool m_listReceived = false;
    // Chosen or tested in this dialog: newer than a configuration that arrives later.
    bool m_softwareChosenHere = false;
    bool m_testedHere[2] = {false, false};
    // The configuration as the server holds it, per program (tdx, ths).
    QString m_storedVersion[2];
    QString m_storedOffset[2];
    bool m_lastTestSaved = false;
    quint32 m_tdxPid = 0;
    quint32 m_thsPid = 0;

    bool m_savingByButton = false;
    bool m_saveInFlight = false;
    int m_saveGeneration = 0;
    QString m_saveError;
    bool m_saveQueued = false;
    bool m_queuedChecks[2] = {false, false}; // the programs the queued save was asked for
    bool m_saveButtonAwaitsCurrent = false;
    bool m_saveButtonAwaitsQueued = false;

    struct AutoTest {
        bool running = false;
        bool isThs = false;
        int index = 0;
        QPointer<QMessageBox> progress;
    } m_auto;
    QTimer m_autoTimer;
};
