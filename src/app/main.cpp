#include "app/configmanager.h"
#include "app/memorypolicy.h"
#include "app/singleapplication.h"
#include "net/newsdata.h"
#include "net/requestkit.h"
#include "news/velarixapp.h"

#include <QIcon>
#include <QLocale>
#include <QStyleFactory>
#include <QTextCodec>
#include <QTranslator>

#include <memory>

namespace {

void installFirstTranslator(QCoreApplication &app, QTranslator &translator)
{
    const QStringList languages = QLocale::system().uiLanguages();
    for (const QString &language : languages) {
        if (translator.load(QStringLiteral(":/i18n/qt_") + QLocale(language).name())) {
            app.installTranslator(&translator);
            return;
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    memorypolicy::returnLargeBlocksWhenFreed();
    SingleApplication app(argc, argv, QStringLiteral("VelarixApp"));
    if (app.isRunning())
        return 0; // the running copy has been asked to show itself

    QCoreApplication::setApplicationName(QStringLiteral("Velarix"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("澜岫数据"));
    QCoreApplication::setApplicationVersion(requestkit::appVersion());
    QCoreApplication::setOrganizationName(QStringLiteral("Dunmerrow"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("dunmerrow.example"));

    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    registerNewsMetaTypes();
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/app.ico")));
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QTranslator translator;
    installFirstTranslator(app, translator);

    // The window starts hidden: a sign-in, the tray or a second start brings it up.
    auto window = std::make_unique<VelarixApp>();
    QObject::connect(&app, &SingleApplication::instanceStarted, window.get(), &VelarixApp::onTrayMessageClicked);
    QObject::connect(&app, &SingleApplication::terminationRequested, window.get(), &VelarixApp::onTerminationRequested);

    const int result = app.execGuarded();
    window.reset();
    // Secrets set while the window closed are still on their way to the keyring.
    ConfigManager::instance()->flush();
    return result;
}
