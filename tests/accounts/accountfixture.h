#pragma once

// A stand-in service and a session client pointed at it, with no stored account.

#include "app/configmanager.h"
#include "devserver.h"
#include "net/authmanager.h"
#include "testsupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <memory>

namespace accountstest {

inline ConfigManager *cm()
{
    return ConfigManager::instance();
}

inline void clearStoredAccount()
{
    cm()->setLoginMethod(0);
    cm()->setUsername(QString());
    cm()->setEmail(QString());
    cm()->setPassword(QString());
    cm()->setApiKey(QString());
    cm()->setSessionToken(QString());
    cm()->sync();
}

// The client's time-out in the tests that wait for an answer that never comes; the others
// get a time-out far above the delays they script, so a busy machine does not fail them.
constexpr int kNoAnswerTimeoutMs = 400;

struct Service {
    DevServer server;
    std::unique_ptr<AuthManager> auth;

    explicit Service(int timeoutMs = 30000)
    {
        QVERIFY(server.start());
        clearStoredAccount();
        cm()->setServerUrl(QString::fromStdString(server.baseUrl()));
        cm()->sync();
        auth = std::make_unique<AuthManager>();
        auth->loadAuthConfig();
        auth->setRequestTimeoutMs(timeoutMs);
        auth->setPauseFunction([](int) {});
    }

    // The body of the latest request to path; the service records a body just after the
    // request itself, so this waits (briefly) for it.
    QJsonObject lastBody(const char *path) const
    {
        QJsonObject body;
        testsupport::waitFor([&] {
            const auto r = server.lastRequestTo(path);
            if (r)
                body = QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).object();
            return !body.isEmpty();
        }, 2000);
        return body;
    }
    int count(const char *path) const { return int(server.requestsTo(path).size()); }

    // The code the service printed for this address and type, the latest one.
    QString codeFor(const QString &email, const QString &type) const
    {
        const QRegularExpression re(QStringLiteral("verification code for %1 \\(%2\\): (\\d+)")
                                        .arg(QRegularExpression::escape(email.toLower()), type));
        QString code;
        for (const std::string &line : server.logLines()) {
            const auto m = re.match(QString::fromStdString(line));
            if (m.hasMatch())
                code = m.captured(1);
        }
        return code;
    }
};

template <typename T>
T *child(QObject *parent, const char *name)
{
    T *w = parent->findChild<T *>(QLatin1String(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

inline QString b64(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// The shared part of the account-dialog tests: a fresh stand-in service and modal-box
// answerer for each test function (call startService() from init() and stopService()
// from cleanup()), and dialogs wired to the service's session client.
template <typename Dialog>
class DialogTest : public QObject {
protected:
    std::unique_ptr<Service> svc;
    std::unique_ptr<testsupport::ModalAnswerer> answerer;
    QList<Qt::TextFormat> boxFormats;

    void startService()
    {
        svc = std::make_unique<Service>();
        answerer = std::make_unique<testsupport::ModalAnswerer>();
    }
    void stopService()
    {
        answerer.reset();
        svc.reset();
    }

    std::unique_ptr<Dialog> makeDialog(bool withAuth = true)
    {
        auto dlg = std::make_unique<Dialog>();
        if (withAuth)
            dlg->setAuthManager(svc->auth.get());
        return dlg;
    }

    // From now on, the text format of each message box shown (it is answered as before).
    const QList<Qt::TextFormat> &recordBoxFormats()
    {
        boxFormats.clear();
        answerer->setHandler([this](QWidget *w) {
            if (auto *box = qobject_cast<QMessageBox *>(w))
                boxFormats << box->textFormat();
            return false;
        });
        return boxFormats;
    }

    // A code request for email that the dialog refuses with message, sending nothing.
    void expectCodeRequestRefused(const QString &email, const QString &message)
    {
        auto dlg = makeDialog();
        child<QLineEdit>(dlg.get(), "emailEdit")->setText(email);
        child<QPushButton>(dlg.get(), "sendCodeButton")->click();
        QCOMPARE(answerer->texts(), QStringList{message});
        QTest::qWait(50);
        QCOMPARE(svc->count("/auth/send_verification_code"), 0);
    }
};

} // namespace accountstest
