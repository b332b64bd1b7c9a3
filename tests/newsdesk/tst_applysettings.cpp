// The main window taking the settings dialog's result, its volume slider and the
// floating volume label.

#include "app/appresources.h"
#include "app/autostartmanager.h"
#include "windowtest.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

using testsupport::waitFor;
using namespace windowtest;

namespace {

QString autostartFolder()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart");
}

// A plain file where the folder should be: writing the entry fails, even as root.
void blockAutostart(bool blocked)
{
    QDir(autostartFolder()).removeRecursively();
    QFile::remove(autostartFolder());
    if (blocked) {
        QFile file(autostartFolder());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

QVariant fileValue(const QString &key)
{
    ConfigManager::instance()->sync();
    QSettings file(ConfigManager::instance()->fileName(), QSettings::IniFormat);
    return file.value(key);
}

QSlider *slider(VelarixApp &w)
{
    return w.findChild<QSlider *>("volumeSlider");
}

QLabel *volumeLabel(VelarixApp &w)
{
    return w.findChild<QLabel *>("volumeValueLabel");
}

} // namespace

class TestApplySettings : public QObject {
    Q_OBJECT

    DevServer server;
    std::unique_ptr<testsupport::ModalAnswerer> answerer;

    // Opens the settings dialog of w, lets edit change its controls and leaves it
    // with OK (or Cancel); the boxes that follow get OK.
    void runDialog(VelarixApp &w, const std::function<void(QWidget *)> &edit, bool ok = true)
    {
        answerer->setHandler([edit, ok](QWidget *widget) {
            if (!widget->inherits("ConfigDialog"))
                return false;
            edit(widget);
            auto *buttons = widget->findChild<QDialogButtonBox *>("buttonBox");
            buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
            return true;
        });
        w.onConfigButtonClicked();
        answerer->setHandler({});
    }

private slots:
    void initTestCase()
    {
        initAppResources();
        QVERIFY(startServer(server));
        answerer = std::make_unique<testsupport::ModalAnswerer>(QMessageBox::Ok);
    }
    void cleanupTestCase() { server.stop(); }
    void init()
    {
        resetSettings(server);
        blockAutostart(false);
        answerer->clear();
    }

    void autoStartChange_data()
    {
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("box"); // empty: none
        QTest::newRow("refused") << true << true << false
                                 << "开机自启动设置失败，可能需要管理员权限。\n当前状态：已禁用";
        QTest::newRow("written") << false << true << true << "";
        QTest::newRow("unchanged, not touched") << true << false << false << "";
    }
    void autoStartChange()
    {
        QFETCH(bool, blocked);
        QFETCH(bool, tick);
        QFETCH(bool, stored);
        QFETCH(QString, box);
        blockAutostart(blocked);
        auto w = signedInWindow();
        QVERIFY(w);
        answerer->clear();
        if (!box.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, "Failed to update auto start setting");
        runDialog(*w, [tick](QWidget *dialog) {
            if (tick)
                dialog->findChild<QCheckBox *>("enableAutoStartCheckBox")->setChecked(true);
        });
        if (box.isEmpty()) {
            QVERIFY2(answerer->seen().size() == 1, qPrintable(answerer->texts().join('|')));
        } else {
            QCOMPARE(answerer->seen().size(), 2);
            QCOMPARE(answerer->seen().at(1).title, QStringLiteral("设置失败"));
            QCOMPARE(answerer->seen().at(1).text, box);
        }
        QCOMPARE(fileValue("Features/EnableAutoStart").toBool(), stored);
        QCOMPARE(AutoStartManager().isAutoStartEnabled(), stored);
        // The next opening shows what is in force.
        bool shown = !stored;
        runDialog(*w, [&shown](QWidget *dialog) {
            shown = dialog->findChild<QCheckBox *>("enableAutoStartCheckBox")->isChecked();
        }, false);
        QCOMPARE(shown, stored);
    }

    void okKeepsStayOnTopVolumeAndTheToolStrip()
    {
        auto w = signedInWindow();
        QVERIFY(w);
        w->findChild<QCheckBox *>("topMostCheckBox")->setChecked(true);
        slider(*w)->setValue(37);
        // Speech switched off in the tool strip: not in the file yet.
        w->findChild<QCheckBox *>("ttsCheckBox")->setChecked(false);
        QCOMPARE(fileValue("Features/TTS").toBool(), true);

        bool ttsShown = true;
        runDialog(*w, [&ttsShown](QWidget *dialog) {
            ttsShown = dialog->findChild<QCheckBox *>("enableTtsCheckBox")->isChecked();
            dialog->findChild<QSpinBox *>("refreshIntervalSpinBox")->setValue(15);
        });
        QVERIFY(!ttsShown);
        QVERIFY(w->findChild<QCheckBox *>("topMostCheckBox")->isChecked());
        QVERIFY(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(slider(*w)->value(), 37);
        QCOMPARE(volumeLabel(*w)->text(), QStringLiteral("37"));
        QVERIFY(!w->findChild<QCheckBox *>("ttsCheckBox")->isChecked());
        QCOMPARE(fileValue("Features/EnableTopmost").toBool(), true);
        QCOMPARE(fileValue("Features/TTSVolume").toDouble(), 0.37);
        QCOMPARE(fileValue("Features/TTS").toBool(), false);
        QCOMPARE(w->findChild<QTimer *>("refreshTimer")->interval(), 15000);
        QVERIFY(w->isVisible());
    }

    void cancelChangesNothing()
    {
        auto w = signedInWindow();
        QVERIFY(w);
        server.clearRequests();
        runDialog(*w, [](QWidget *dialog) {
            dialog->findChild<QSpinBox *>("refreshIntervalSpinBox")->setValue(200);
            dialog->findChild<QCheckBox *>("showNewsDetailsCheckBox")->setChecked(true);
        }, false);
        QCOMPARE(fileValue("Features/RefreshInterval").toInt(), 60);
        QCOMPARE(w->findChild<QTimer *>("refreshTimer")->interval(), 60000);
        QVERIFY(w->findChild<QWidget *>("detailsGroupBox")->isHidden());
        QTest::qWait(50);
        QVERIFY(server.requestsTo("/newsapi/health").empty());
    }

    void okAppliesTheNewValues()
    {
        auto w = signedInWindow();
        QVERIFY(w);
        server.clearRequests();
        runDialog(*w, [](QWidget *dialog) {
            dialog->findChild<QCheckBox *>("showNewsDetailsCheckBox")->setChecked(true);
        });
        for (const char *box : {"detailsGroupBox", "interactivePlatformDetailsGroupBox", "selectedNewsDetailsGroupBox",
                                "searchDetailsGroupBox"})
            QVERIFY(!w->findChild<QWidget *>(box)->isHidden());
        QCOMPARE(fileValue("Features/ShowNewsDetails").toBool(), true);
        // The connection is tested again against the server now set.
        QVERIFY(waitFor([&] { return !server.requestsTo("/newsapi/health").empty(); }, 3000));
    }

    void refreshIntervalNeverBelowTenSeconds_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("intervalMs");
        QTest::newRow("5 s") << 5 << 10000;
        QTest::newRow("9 s") << 9 << 10000;
        QTest::newRow("10 s") << 10 << 10000;
        QTest::newRow("45 s") << 45 << 45000;
    }
    void refreshIntervalNeverBelowTenSeconds()
    {
        QFETCH(int, stored);
        QFETCH(int, intervalMs);
        ConfigManager::instance()->setRefreshInterval(stored);
        ConfigManager::instance()->sync();
        VelarixApp w;
        QCOMPARE(w.findChild<QTimer *>("refreshTimer")->interval(), intervalMs);
    }

    void volumeRoundTrip_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<int>("shown");
        QTest::addColumn<double>("storedAgain");
        QTest::newRow("0.29") << 0.29 << 29 << 0.29;
        QTest::newRow("0.58") << 0.58 << 58 << 0.58;
        QTest::newRow("0.57") << 0.57 << 57 << 0.57;
        QTest::newRow("0.555 is cut") << 0.555 << 55 << 0.55;
        QTest::newRow("0.9") << 0.9 << 90 << 0.9;
        QTest::newRow("1.0") << 1.0 << 100 << 1.0;
        QTest::newRow("0") << 0.0 << 0 << 0.0;
        QTest::newRow("above 1") << 1.7 << 100 << 1.0;
    }
    void volumeRoundTrip()
    {
        QFETCH(double, stored);
        QFETCH(int, shown);
        QFETCH(double, storedAgain);
        ConfigManager::instance()->setTTSVolume(stored);
        ConfigManager::instance()->sync();
        for (int start = 0; start < 3; ++start) {
            auto w = std::make_unique<VelarixApp>();
            QCOMPARE(slider(*w)->value(), shown);
            QCOMPARE(volumeLabel(*w)->text(), QString::number(shown));
            w.reset(); // saves on the way out
            QCOMPARE(fileValue("Features/TTSVolume").toDouble(), storedAgain);
        }
    }

    void speechSwitchWithoutAnEngine_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("usable");
        QTest::newRow("engine installed") << "velarix-recording" << true;
        QTest::newRow("no engine") << "no-such-engine" << false;
    }
    void speechSwitchWithoutAnEngine()
    {
        QFETCH(QString, engine);
        QFETCH(bool, usable);
        SpeechManager::setEngineName(engine);
        const auto restore = qScopeGuard([] { SpeechManager::setEngineName(QStringLiteral("velarix-recording")); });
        ConfigManager::instance()->setTTS(true);
        ConfigManager::instance()->sync();
        auto w = std::make_unique<VelarixApp>();
        auto *box = w->findChild<QCheckBox *>("ttsCheckBox");
        QCOMPARE(box->isChecked(), usable);
        QCOMPARE(box->isEnabled(), usable);
        QCOMPARE(box->toolTip(), usable ? QString() : SpeechManager::unavailableText());
        // Nothing is said either way, but the user's choice is kept for a machine with an engine.
        w.reset();
        QCOMPARE(fileValue("Features/TTS").toBool(), true);
    }

    void volumeLabelFloatsOverTheHandle()
    {
        auto w = signedInWindow();
        QVERIFY(w);
        w->resize(900, 700);
        w->show();
        QSlider *s = slider(*w);
        QLabel *label = volumeLabel(*w);
        QCOMPARE(label->parentWidget(), static_cast<QWidget *>(w.get()));
        s->setValue(0);
        QVERIFY(label->isHidden());

        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(s, &enter);
        QVERIFY(label->isVisible());
        const QPoint sliderLeft = s->mapToGlobal(QPoint(0, 0));
        auto labelCentre = [&] { return label->mapToGlobal(QPoint(label->width() / 2, 0)); };
        QCOMPARE(labelCentre().x(), sliderLeft.x() + 8);
        QCOMPARE(labelCentre().y(), sliderLeft.y() - 30);

        // Moving the slider under the mouse moves the label with the handle.
        s->setValue(100);
        QCOMPARE(label->text(), QStringLiteral("100"));
        QCOMPARE(labelCentre().x(), sliderLeft.x() + s->width() - 8);
        s->setValue(50);
        QCOMPARE(labelCentre().x(), sliderLeft.x() + 8 + int(0.5 * (s->width() - 16)));

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(s, &leave);
        QVERIFY(label->isHidden());
        QVERIFY(!w->findChild<QTimer *>("volumeHideTimer")->isActive());
    }
};

VELARIX_TEST_MAIN(TestApplySettings)
#include "tst_applysettings.moc"
