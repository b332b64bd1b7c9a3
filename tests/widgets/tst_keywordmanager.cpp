// The keyword manager against the stand-in news service: list, filter, add, edit, delete,
// import and export, the busy lock and the failures that end it.

#include "devserver.h"
#include "net/apiclient.h"
#include "news/keywordmanagerdialog.h"
#include "testsupport.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTcpServer>

#include <memory>

using testsupport::waitFor;

namespace {
QJsonObject requestBody(const RecordedRequest &r)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object();
}

std::string keywordList(const QList<QPair<int, QString>> &items)
{
    QJsonArray list;
    for (const auto &it : items)
        list.append(QJsonObject{{"id", it.first}, {"keyword", it.second}, {"is_active", true}, {"is_selected", false}});
    return QJsonDocument(QJsonObject{{"success", true}, {"data", list}}).toJson().toStdString();
}
}

class TestKeywordManager : public QObject {
    Q_OBJECT

    std::unique_ptr<DevServer> m_server;
    std::unique_ptr<ApiClient> m_client;
    std::unique_ptr<KeywordManagerDialog> m_dialog;
    std::unique_ptr<testsupport::ModalAnswerer> m_answerer;
    QTemporaryDir m_dir;

    // How the modal dialogs of the next steps are answered.
    std::function<void(QDialog *)> m_onAdd;
    std::function<void(QDialog *)> m_onEdit;
    QString m_fileToChoose;
    QList<Qt::TextFormat> m_boxFormats;

    QTableWidget *table() const { return m_dialog->findChild<QTableWidget *>("keywordTable"); }
    QLineEdit *input() const { return m_dialog->findChild<QLineEdit *>("keywordInput"); }
    QString status() const { return m_dialog->findChild<QLabel *>("statusLabel")->text(); }
    QPushButton *button(const char *name) const { return m_dialog->findChild<QPushButton *>(name); }
    QStringList column0() const
    {
        QStringList out;
        for (int r = 0; r < table()->rowCount(); ++r)
            out << table()->item(r, 0)->text();
        return out;
    }
    int rowOf(const QString &keyword) const { return column0().indexOf(keyword); }
    // Message boxes seen, as "title|text".
    QStringList boxes() const
    {
        QStringList out;
        for (const auto &s : m_answerer->seen()) {
            if (s.className == "QMessageBox")
                out << s.title + "|" + s.text;
        }
        return out;
    }
    QStringList dialogTitles() const
    {
        QStringList out;
        for (const auto &s : m_answerer->seen())
            out << s.title;
        return out;
    }
    int requestCount(const std::string &method, const std::string &path) const
    {
        int n = 0;
        for (const auto &r : m_server->requests()) {
            if (r.method == method && r.path == path)
                ++n;
        }
        return n;
    }
    std::vector<RecordedRequest> posts() const
    {
        std::vector<RecordedRequest> out;
        for (const auto &r : m_server->requests()) {
            if (r.method == "POST" && r.path == "/newsapi/keywords")
                out.push_back(r);
        }
        return out;
    }
    bool waitIdle(int ms = 3000) { return waitFor([this] { return !m_dialog->isBusy(); }, ms); }
    bool waitBoxes(int n, int ms = 3000) { return waitFor([this, n] { return boxes().size() >= n; }, ms); }
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    void openDialog(const QString &baseUrl = QString())
    {
        m_client->setBaseUrl(baseUrl.isEmpty() ? QString::fromStdString(m_server->baseUrl()) : baseUrl);
        m_dialog.reset(new KeywordManagerDialog(m_client.get()));
        m_dialog->setWindowModality(Qt::NonModal); // the tests drive it; its own boxes stay modal
        m_dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    }
    void openLoaded()
    {
        openDialog();
        QVERIFY(waitFor([this] { return status().startsWith(QStringLiteral("已加载")); }));
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void init()
    {
        m_server.reset(new DevServer);
        QVERIFY(m_server->start(0));
        m_client.reset(new ApiClient);
        m_client->setApiKey(QString::fromStdString(m_server->demoUser().apiKey));
        m_onAdd = [](QDialog *d) { d->accept(); };
        m_onEdit = [](QDialog *d) { d->accept(); };
        m_fileToChoose.clear();
        m_answerer.reset(new testsupport::ModalAnswerer(QMessageBox::Ok));
        m_boxFormats.clear();
        m_answerer->setHandler([this](QWidget *w) {
            if (auto *box = qobject_cast<QMessageBox *>(w))
                m_boxFormats << box->textFormat();
            if (auto *fd = qobject_cast<QFileDialog *>(w)) {
                if (m_fileToChoose.isEmpty()) {
                    fd->reject();
                } else {
                    // The dialog's directory model may still reset the name while it loads.
                    const QString path = m_fileToChoose;
                    fd->selectFile(path);
                    QTimer::singleShot(150, fd, [fd, path] {
                        if (auto *edit = fd->findChild<QLineEdit *>("fileNameEdit"))
                            edit->setText(path);
                        QMetaObject::invokeMethod(fd, "accept", Qt::QueuedConnection);
                    });
                }
                return true;
            }
            auto *d = qobject_cast<QDialog *>(w);
            if (d && d->objectName() == "addKeywordDialog") {
                m_onAdd(d);
                return true;
            }
            if (d && d->objectName() == "editKeywordDialog") {
                m_onEdit(d);
                return true;
            }
            return false;
        });
    }
    void cleanup()
    {
        m_dialog.reset();
        m_answerer.reset();
        m_client.reset();
        m_server->stop();
        m_server.reset();
    }

    void validation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        const QString tooLong = QStringLiteral("关键词长度不能超过15个字符");
        const QString pattern = QStringLiteral("仅允许中文、英文字母和数字，不能包含空格或特殊符号");
        QTest::newRow("plain") << "AI芯片2" << "";
        QTest::newRow("padded") << "  涨停 " << "";
        QTest::newRow("empty") << "" << QStringLiteral("关键词不能为空");
        QTest::newRow("blank") << " \t " << QStringLiteral("关键词不能为空");
        QTest::newRow("15 characters") << QString(15, QChar(0x4E2D)) << "";
        QTest::newRow("16 characters") << QString(16, QChar(0x4E2D)) << tooLong;
        QTest::newRow("16 with bad characters") << QString(16, QChar('-')) << tooLong;
        QTest::newRow("first ideograph U+4E00") << QString(QChar(0x4E00)) << "";
        QTest::newRow("last ideograph U+9FA5") << QString(QChar(0x9FA5)) << "";
        QTest::newRow("below U+4E00") << QString(QChar(0x4DFF)) << pattern;
        QTest::newRow("above U+9FA5") << QString(QChar(0x9FA6)) << pattern;
        QTest::newRow("inner space") << "新 能源" << pattern;
        QTest::newRow("hyphen") << "A-share" << pattern;
        QTest::newRow("full-width comma") << "芯片，半导体" << pattern;
        QTest::newRow("full-width letters") << QString::fromUtf8("ＡＩ") << pattern;
        QTest::newRow("emoji") << QString::fromUtf8("涨停\xF0\x9F\x9A\x80") << pattern;
    }
    void validation()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QCOMPARE(KeywordManagerDialog::keywordInputError(text), error);
    }

    void patternRejectsATrailingLineEnd()
    {
        QVERIFY(KeywordManagerDialog::isValidKeyword("abc"));
        QVERIFY(!KeywordManagerDialog::isValidKeyword("abc\n"));
        QVERIFY(!KeywordManagerDialog::isValidKeyword(""));
    }

    void keywordFileLines()
    {
        QByteArray bytes("\xEF\xBB\xBF" "涨停\r\n\r\n   \r\n  新能源  \r\nAI\n\t芯片\t");
        QBuffer buf(&bytes);
        QVERIFY(buf.open(QIODevice::ReadOnly | QIODevice::Text));
        QCOMPARE(KeywordManagerDialog::readKeywordLines(buf),
                 (QStringList{"涨停", "新能源", "AI", "芯片"}));
    }

    void loadsAndFilters()
    {
        m_server->scriptReply("GET", "/newsapi/keywords",
                              {200, keywordList({{1, "Tesla"}, {2, "芯片"}, {3, "tesla电车"}})});
        openLoaded();
        QCOMPARE(status(), QStringLiteral("已加载 3 个关键词"));
        QCOMPARE(table()->rowCount(), 3);
        QCOMPARE(table()->item(rowOf("芯片"), 1)->text(), QStringLiteral("启用"));
        QCOMPARE(table()->item(rowOf("芯片"), 2)->text(), QStringLiteral("否"));
        QCOMPARE(table()->item(rowOf("芯片"), 0)->data(Qt::UserRole).toInt(), 2);
        input()->setText(" TES ");
        QCOMPARE(column0().size(), 2);
        QVERIFY(!column0().contains("芯片"));
        input()->clear();
        QCOMPARE(column0().size(), 3);
        QVERIFY(button("addButton")->isEnabled());
        QVERIFY(!m_dialog->findChild<QProgressBar *>("progressBar")->isVisible());
    }

    void addsTrimmedKeywordFromEnter()
    {
        openLoaded();
        QString proposed;
        m_onAdd = [&proposed](QDialog *d) {
            for (QLabel *l : d->findChildren<QLabel *>()) {
                if (l->styleSheet().contains("bold"))
                    proposed = l->text();
            }
            d->findChild<QCheckBox *>("selectedCheckBox")->setChecked(true);
            d->accept();
        };
        input()->setText(QStringLiteral("  半导体  "));
        QTest::keyClick(input(), Qt::Key_Return);
        QVERIFY(waitFor([this] { return status() == QStringLiteral("关键词添加成功"); }));
        QCOMPARE(proposed, QStringLiteral("半导体"));
        QCOMPARE(posts().size(), size_t(1));
        const QJsonObject body = requestBody(posts().front());
        QCOMPARE(body.value("keyword").toString(), QStringLiteral("半导体"));
        QCOMPARE(body.value("is_active").toBool(), true);
        QCOMPARE(body.value("is_selected").toBool(), true);
        QVERIFY(input()->text().isEmpty());
        QCOMPARE(table()->rowCount(), 5);
        const int row = rowOf(QStringLiteral("半导体"));
        QVERIFY(row >= 0);
        QCOMPARE(table()->item(row, 1)->text(), QStringLiteral("启用"));
        QCOMPARE(table()->item(row, 2)->text(), QStringLiteral("是"));
    }

    void localRefusalsSendNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("box");
        QTest::newRow("empty") << "   " << QStringLiteral("输入错误|关键词不能为空");
        QTest::newRow("16 characters") << "abcdefghijklmnop" << QStringLiteral("输入错误|关键词长度不能超过15个字符");
        QTest::newRow("space") << "新 能源"
                               << QStringLiteral("输入错误|仅允许中文、英文字母和数字，不能包含空格或特殊符号");
        QTest::newRow("exact duplicate") << " 涨停 " << QStringLiteral("重复关键词|该关键词已存在");
    }
    void localRefusalsSendNothing()
    {
        QFETCH(QString, text);
        QFETCH(QString, box);
        openLoaded();
        input()->setText(text);
        button("addButton")->click();
        QVERIFY(waitBoxes(1));
        QCOMPARE(boxes(), QStringList{box});
        QVERIFY(!dialogTitles().contains(QStringLiteral("添加关键词")));
        QCOMPARE(posts().size(), size_t(0));
        QVERIFY(!m_dialog->isBusy());
    }

    void caseDifferenceIsLeftToTheServer()
    {
        m_server->scriptReply("GET", "/newsapi/keywords", {200, keywordList({{1, "Tesla"}})});
        openLoaded();
        input()->setText("TESLA");
        button("addButton")->click();
        QVERIFY(waitFor([this] { return m_dialog->isBusy(); }));
        QVERIFY(waitIdle());
        QCOMPARE(posts().size(), size_t(1));
        QCOMPARE(requestBody(posts().front()).value("keyword").toString(), QStringLiteral("TESLA"));
    }

    void editSendsOnlyRealChanges()
    {
        openLoaded();
        const int row = rowOf(QStringLiteral("重组"));
        QVERIFY(row >= 0);
        const int id = table()->item(row, 0)->data(Qt::UserRole).toInt();

        // Unchanged: nothing goes out.
        emit table()->cellDoubleClicked(row, 2);
        QVERIFY(waitFor([this] { return dialogTitles().contains(QStringLiteral("编辑关键词")); }));
        QTest::qWait(50);
        QCOMPARE(requestCount("PUT", "/newsapi/keywords/" + std::to_string(id)), 0);

        // Only the check box: the same text is sent; the row itself is no duplicate.
        m_answerer->clear();
        m_onEdit = [](QDialog *d) {
            d->findChild<QCheckBox *>("selectedCheckBox")->setChecked(true);
            d->accept();
        };
        table()->setCurrentCell(rowOf(QStringLiteral("重组")), 1);
        button("editButton")->click();
        QVERIFY(waitFor([this] { return status().startsWith(QStringLiteral("已加载")); }));
        QCOMPARE(requestCount("PUT", "/newsapi/keywords/" + std::to_string(id)), 1);
        const QJsonObject body = requestBody(*m_server->lastRequestTo("/newsapi/keywords/" + std::to_string(id)));
        QCOMPARE(body.value("keyword").toString(), QStringLiteral("重组"));
        QCOMPARE(body.value("is_active").toBool(), true);
        QCOMPARE(body.value("is_selected").toBool(), true);
        QCOMPARE(requestCount("GET", "/newsapi/keywords"), 2);
        QCOMPARE(table()->item(rowOf(QStringLiteral("重组")), 2)->text(), QStringLiteral("是"));
        QVERIFY(boxes().isEmpty());

        // Renaming onto another shown keyword is caught here.
        m_onEdit = [](QDialog *d) {
            d->findChild<QLineEdit *>("keywordEdit")->setText(QStringLiteral(" 涨停 "));
            d->accept();
        };
        table()->setCurrentCell(rowOf(QStringLiteral("重组")), 0);
        button("editButton")->click();
        QVERIFY(waitBoxes(1));
        QCOMPARE(boxes(), QStringList{QStringLiteral("重复关键词|该关键词已存在")});
        QCOMPARE(requestCount("PUT", "/newsapi/keywords/" + std::to_string(id)), 1);
    }

    void nothingSelected_data()
    {
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<QString>("box");
        QTest::newRow("edit") << "editButton" << QStringLiteral("提示|请先选择要编辑的关键词");
        QTest::newRow("delete") << "removeButton" << QStringLiteral("提示|请先选择要删除的关键词");
    }
    void nothingSelected()
    {
        QFETCH(QString, buttonName);
        QFETCH(QString, box);
        openLoaded();
        table()->setCurrentCell(-1, -1);
        button(qPrintable(buttonName))->click();
        QVERIFY(waitBoxes(1));
        QCOMPARE(boxes(), QStringList{box});
    }

    void deleteRemovesTheRow()
    {
        openLoaded();
        m_answerer->setButton(QMessageBox::Yes);
        const int row = rowOf(QStringLiteral("新能源"));
        const int id = table()->item(row, 0)->data(Qt::UserRole).toInt();
        table()->setCurrentCell(row, 0);
        button("removeButton")->click();
        QVERIFY(waitFor([this] { return status() == QStringLiteral("关键词删除成功"); }));
        QCOMPARE(boxes(), QStringList{QStringLiteral("确认删除|确定要删除关键词 \"新能源\" 吗？")});
        QCOMPARE(requestCount("DELETE", "/newsapi/keywords/" + std::to_string(id)), 1);
        QCOMPARE(rowOf(QStringLiteral("新能源")), -1);
        QCOMPARE(m_dialog->keywords().size(), 3);
    }

    void deleteAnsweredNoSendsNothing()
    {
        openLoaded();
        m_answerer->setButton(QMessageBox::No);
        table()->setCurrentCell(rowOf(QStringLiteral("涨停")), 0);
        button("removeButton")->click();
        QVERIFY(waitBoxes(1));
        QTest::qWait(50);
        for (const auto &r : m_server->requests())
            QVERIFY(r.method != "DELETE");
        QVERIFY(rowOf(QStringLiteral("涨停")) >= 0);
    }

    void deleteRefusedWith403ShowsTheHint()
    {
        openLoaded();
        m_answerer->setButton(QMessageBox::Yes);
        const int row = rowOf(QStringLiteral("涨停"));
        const int id = table()->item(row, 0)->data(Qt::UserRole).toInt();
        m_server->scriptReply("DELETE", "/newsapi/keywords/" + std::to_string(id),
                              {403, R"({"success":false,"error":"无权限删除系统预设关键词"})"});
        table()->setCurrentCell(row, 0);
        button("removeButton")->click();
        QVERIFY(waitBoxes(2));
        QCOMPARE(boxes().at(1), QStringLiteral("提示|无法删除该关键词，可能是系统预设的关键词。\n您可以尝试编辑其状态来禁用该关键词。"));
        QVERIFY(rowOf(QStringLiteral("涨停")) >= 0);
        QCOMPARE(status(), QStringLiteral("操作失败"));
        QVERIFY(!m_dialog->isBusy());
    }

    void busyLockStopsEnterAndDoubleClick()
    {
        openLoaded();
        m_server->scriptReply("POST", "/newsapi/keywords",
                              {201, R"({"success":true,"data":{"id":77,"keyword":"光伏","is_active":true,"is_selected":false}})",
                               "application/json", 700});
        input()->setText(QStringLiteral("光伏"));
        QTest::keyClick(input(), Qt::Key_Return);
        QVERIFY(waitFor([this] { return m_dialog->isBusy(); }));
        QVERIFY(!button("addButton")->isEnabled());
        QVERIFY(!button("importButton")->isEnabled());
        m_answerer->clear();
        QTest::keyClick(input(), Qt::Key_Return);
        emit table()->cellDoubleClicked(0, 0);
        QTest::qWait(100);
        QVERIFY(m_answerer->seen().isEmpty());
        QVERIFY(waitIdle());
        QCOMPARE(posts().size(), size_t(1));
        for (const auto &r : m_server->requests())
            QVERIFY(r.method != "PUT");
        QCOMPARE(status(), QStringLiteral("关键词添加成功"));
    }

    void failedNewsPollOnTheSameClientIsNotTheDialogsFailure()
    {
        openLoaded();
        m_server->scriptReply("POST", "/newsapi/keywords",
                              {201, R"({"success":true,"data":{"id":78,"keyword":"储能","is_active":true,"is_selected":false}})",
                               "application/json", 400});
        m_server->scriptReply("GET", "/newsapi/news", {500, R"({"error":"poll failed"})"});
        input()->setText(QStringLiteral("储能"));
        button("addButton")->click();
        QVERIFY(waitFor([this] { return m_dialog->isBusy(); }));
        // The main window polls through the same client while the dialog is open.
        m_client->getNewsAfterId(QStringLiteral("100000"), 50);
        QVERIFY(waitIdle());
        QCOMPARE(status(), QStringLiteral("关键词添加成功"));
        QVERIFY2(boxes().isEmpty(), qPrintable(boxes().join(" / ")));
    }

    void failuresEndTheBusyState_data()
    {
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<bool>("noAnswer");
        QTest::addColumn<bool>("refused");
        QTest::newRow("401") << 401 << false << false;
        QTest::newRow("404") << 404 << false << false;
        QTest::newRow("500") << 500 << false << false;
        QTest::newRow("time-out") << 0 << true << false;
        QTest::newRow("refused") << 0 << false << true;
    }
    void failuresEndTheBusyState()
    {
        QFETCH(int, httpStatus);
        QFETCH(bool, noAnswer);
        QFETCH(bool, refused);
        openLoaded();
        m_client->setTimeout(300);
        QTcpServer closed;
        if (refused) {
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            const quint16 port = closed.serverPort();
            closed.close();
            m_client->setBaseUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port));
        } else {
            ScriptedReply reply{httpStatus, R"({"success":false,"error":"<b>refused</b> here"})"};
            reply.noAnswer = noAnswer;
            m_server->scriptReply("POST", "/newsapi/keywords", reply);
        }
        input()->setText(QStringLiteral("光伏"));
        button("addButton")->click();
        QVERIFY(waitFor([this] { return m_dialog->isBusy(); }));
        QVERIFY(waitIdle());
        QVERIFY(waitBoxes(1));
        QCOMPARE(boxes().size(), 1);
        QVERIFY(boxes().first().startsWith(QStringLiteral("错误|")));
        QCOMPARE(m_boxFormats, QList<Qt::TextFormat>{Qt::PlainText});
        if (httpStatus == 401)
            QCOMPARE(boxes().first(), QStringLiteral("错误|<b>refused</b> here"));
        QCOMPARE(status(), QStringLiteral("操作失败"));
        QVERIFY(button("addButton")->isEnabled());
    }

    void importFixture()
    {
        openLoaded();
        // BOM, CRLF, blank and padded lines, a keyword the server has, one twice, one too
        // long, one with other characters, and one the server refuses with a 500.
        m_fileToChoose = writeFile("import.txt", QByteArray("\xEF\xBB\xBF" "光伏\r\n"
                                                             "\r\n"
                                                             "   \r\n"
                                                             "  储能  \r\n"
                                                             "涨停\r\n"
                                                             "光伏\r\n"
                                                             "abcdefghijklmnop\r\n"
                                                             "A-share\r\n"
                                                             "Tesla\r\n"
                                                             "风电\r\n"));
        m_server->scriptReply("POST", "/newsapi/keywords", {201, R"({"success":true,"data":{"id":90,"keyword":"光伏","is_active":true,"is_selected":false}})"});
        m_server->scriptReply("POST", "/newsapi/keywords", {201, R"({"success":true,"data":{"id":91,"keyword":"储能","is_active":true,"is_selected":false}})"});
        m_server->scriptReply("POST", "/newsapi/keywords", {500, "oops", "text/plain"});
        button("importButton")->click();
        QVERIFY(waitFor([this] { return boxes().size() == 1; }, 5000));
        QCOMPARE(boxes().first(), QStringLiteral("导入结果|导入完成\n成功: 3 个\n失败: 5 个"));
        QStringList sent;
        for (const auto &r : posts()) {
            const QJsonObject body = requestBody(r);
            sent << body.value("keyword").toString();
            QCOMPARE(body.value("is_active").toBool(), true);
            QCOMPARE(body.value("is_selected").toBool(), false);
        }
        QCOMPARE(sent, (QStringList{"光伏", "储能", "Tesla", "风电"}));
        QVERIFY(!m_dialog->isBusy());
        QVERIFY(column0().contains(QStringLiteral("风电")));
        QVERIFY(!column0().contains(QStringLiteral("Tesla")));
    }

    void importOfAFileWithoutKeywords()
    {
        openLoaded();
        m_fileToChoose = writeFile("blank.txt", QByteArray("\xEF\xBB\xBF\r\n  \n\t\n"));
        button("importButton")->click();
        QVERIFY(waitBoxes(1));
        QCOMPARE(boxes(), QStringList{QStringLiteral("提示|文件中没有找到有效的关键词")});
        QCOMPARE(posts().size(), size_t(0));
    }

    void exportWritesTheShownRowsInSortOrder()
    {
        m_server->scriptReply("GET", "/newsapi/keywords",
                              {200, keywordList({{1, "alpha"}, {2, "芯片"}, {3, "Alpine"}, {4, "beta"}, {5, "ALPS"}})});
        openLoaded();
        table()->sortItems(0, Qt::DescendingOrder);
        input()->setText("alp");
        QCOMPARE(column0().size(), 3);
        m_fileToChoose = m_dir.filePath("export.txt");
        button("exportButton")->click();
        QVERIFY(waitBoxes(1));
        QCOMPARE(boxes(), QStringList{QStringLiteral("成功|关键词导出成功")});
        QFile f(m_fileToChoose);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("alpha\nAlpine\nALPS\n"));
    }

    void exportOfAnEmptyTableOpensNoFileDialog()
    {
        m_server->scriptReply("GET", "/newsapi/keywords", {200, keywordList({})});
        openLoaded();
        m_fileToChoose = m_dir.filePath("never.txt");
        button("exportButton")->click();
        QVERIFY(waitBoxes(1));
        QCOMPARE(boxes(), QStringList{QStringLiteral("提示|没有关键词可以导出")});
        QCOMPARE(m_answerer->seen().size(), 1);
        QVERIFY(!QFile::exists(m_fileToChoose));
    }

    void exportReportsAFailedWrite()
    {
        if (!QFileInfo::exists("/dev/full"))
            QSKIP("no /dev/full");
        openLoaded();
        m_answerer->setButton(QMessageBox::Yes); // "replace the existing file?"
        m_fileToChoose = "/dev/full";
        button("exportButton")->click();
        QVERIFY(waitFor([this] { return !boxes().isEmpty() && boxes().last().startsWith(QStringLiteral("错误|")); }));
        QVERIFY(boxes().last().contains(QStringLiteral("关键词导出失败")));
        QVERIFY(!boxes().contains(QStringLiteral("成功|关键词导出成功")));
    }

    void lateListAfterTheLoadTimeOut()
    {
        m_server->scriptReply("GET", "/newsapi/keywords",
                              {200, keywordList({{1, "alpha"}}), "application/json", 300});
        openDialog();
        QVERIFY(m_dialog->isBusy());
        QMetaObject::invokeMethod(m_dialog.get(), "onRequestTimeout");
        QVERIFY(waitBoxes(1));
        QCOMPARE(boxes(), QStringList{QStringLiteral("超时|请求超时，请检查网络连接或稍后重试。")});
        QVERIFY(!m_dialog->isBusy());
        QVERIFY(waitFor([this] { return status() == QStringLiteral("已加载 1 个关键词"); }));
        QCOMPARE(column0(), QStringList{"alpha"});
    }

    void withoutAClientNothingIsSent()
    {
        KeywordManagerDialog dialog(nullptr);
        dialog.setWindowModality(Qt::NonModal);
        dialog.show();
        QVERIFY(waitBoxes(1));
        QCOMPARE(boxes(), QStringList{QStringLiteral("错误|API客户端未初始化")});
        QVERIFY(!dialog.isBusy());
    }
};

VELARIX_TEST_MAIN(TestKeywordManager)
#include "tst_keywordmanager.moc"
