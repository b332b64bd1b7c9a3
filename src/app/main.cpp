#include "app/singleapplication.h"
#include "net/newsdata.h"
#include "platform/windowactivation.h"

#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QStyleFactory>
#include <QTextCodec>
#include <QTranslator>

#include <memory>

namespace {

// Stands in for the main window until it exists; it has the main window's restore slot.
class PlaceholderWindow : public QLabel {
public:
    PlaceholderWindow()
    {
        setWindowTitle(QGuiApplication::applicationDisplayName());
        setText(QStringLiteral("%1 %2").arg(QGuiApplication::applicationDisplayName(),
                                           QCoreApplication::applicationVersion()));
        setAlignment(Qt::AlignCenter);
        resize(480, 240);
    }

    void onTrayMessageClicked() { WindowActivation::bringToFront(this); }

protected:
    // With no tray yet, closing this window is the only way to end the program.
    void closeEvent(QCloseEvent *event) override
    {
        QLabel::closeEvent(event);
        QCoreApplication::quit();
    }
};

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
    SingleApplication app(argc, argv, QStringLiteral("VelarixApp"));
    if (app.isRunning())
        return 0; // the running copy has been asked to show itself

    QCoreApplication::setApplicationName(QStringLiteral("Velarix"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("澜岫数据"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0.1"));
    QCoreApplication::setOrganizationName(QStringLiteral("Dunmerrow"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("dunmerrow.example"));

    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    registerNewsMetaTypes();
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/app.ico")));
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QTranslator translator;
    installFirstTranslator(app, translator);

    auto window = std::make_unique<PlaceholderWindow>();
    QObject::connect(&app, &SingleApplication::instanceStarted, window.get(), &PlaceholderWindow::onTrayMessageClicked);
    window->show();

    const int result = app.execGuarded();
    window.reset();
    return result;
}
