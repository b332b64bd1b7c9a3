#include "dynamicanalysisdialog.h"

#include "account/accountwidgets.h"
#include "app/clock.h"
#include "app/configmanager.h"
#include "net/stockapiclient.h"
#include "stock/dynamicanalysisrules.h"
#include "stock/floatingdialogrules.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kSource = QStringLiteral("manual");

} // namespace

DynamicAnalysisDialog::DynamicAnalysisDialog(QWidget *parent)
    : FloatingStockDialog(QStringLiteral("异动解析"), parent)
{
    setObjectName(QStringLiteral("DynamicAnalysisDialog"));
    setupUi();
    takeStoredPosition(ConfigManager::instance()->getDynamicAnalysisDialogCustomPosition());
    updatePosition();
}

DynamicAnalysisDialog::~DynamicAnalysisDialog()
{
    if (hasCustomPosition) {
        ConfigManager::instance()->setDynamicAnalysisDialogCustomPosition(pos());
        ConfigManager::instance()->sync();
    }
}

void DynamicAnalysisDialog::setupUi()
{
    resize(ConfigManager::instance()->getThemeDialogWidth(), availableArea().height() - 40);

    // Never shown: the entry opens through the link in the stock line.
    manualInputBar = new QWidget(this);
    manualInputBar->setObjectName(QStringLiteral("manualInputBar"));
    auto *bar = new QHBoxLayout(manualInputBar);
    bar->setContentsMargins(10, 4, 10, 4);
    auto *hint = new QLabel(QStringLiteral("可手动录入/修改异动信息"), manualInputBar);
    hint->setStyleSheet(QStringLiteral("QLabel { color: #2ecc71; font-size: 13px; }"));
    manualInputButton = new QPushButton(QStringLiteral("录入异动信息"), manualInputBar);
    manualInputButton->setObjectName(QStringLiteral("manualInputButton"));
    manualInputButton->setStyleSheet(
        QStringLiteral("QPushButton { background-color: #27ae60; color: white; border: none; padding: 4px 8px; "
                       "border-radius: 4px; font-size: 13px; } QPushButton:hover { background-color: #2ecc71; }"));
    connect(manualInputButton, &QPushButton::clicked, this, &DynamicAnalysisDialog::onManualInputClicked);
    bar->addWidget(hint);
    bar->addStretch();
    bar->addWidget(manualInputButton);
    manualInputBar->hide();

    textBrowser = new QTextBrowser(this);
    textBrowser->setObjectName(QStringLiteral("textBrowser"));
    textBrowser->setOpenLinks(false);
    textBrowser->setOpenExternalLinks(false);
    connect(textBrowser, &QTextBrowser::anchorClicked, this, &DynamicAnalysisDialog::onAnchorClicked);
    frameLayout()->addWidget(textBrowser);

    makeSaveClient(StockApiClient::DefaultTimeoutMs);
    applyStyle();
}

void DynamicAnalysisDialog::applyStyle()
{
    const ConfigManager *cm = ConfigManager::instance();
    const QString bg = cm->getThemeDialogBgColor();
    applyFrameStyle(bg);
    textBrowser->setStyleSheet(QStringLiteral("QTextBrowser {   background-color: %1;   border: none;   color: %2;   "
                                              "font-size: %3px;}")
                                   .arg(bg, cm->getThemeDialogDescColor(), QString::number(cm->getThemeDialogDescFontSize())));
    const int width = cm->getThemeDialogWidth();
    if (width > 0 && width != this->width())
        resize(width, height());
}

void DynamicAnalysisDialog::setAnalysisData(const QString &code, const QString &name, const QString &date,
                                            const QString &noteTitle, const QString &time, const QString &text,
                                            const QString &source)
{
    setAnalysisData(DynamicAnalysisRecord{date, code, name, noteTitle, time, text, source});
}

void DynamicAnalysisDialog::setAnalysisData(const DynamicAnalysisRecord &note)
{
    stockCode = note.stockCode;
    stockName = note.stockName;
    tradeDate = note.tradeDate;
    title = note.title;
    publishTime = note.publishTime;
    content = note.content;
    sourceUrl = note.sourceUrl;

    textBrowser->clear();
    applyStyle();
    manualInputBar->hide();
    const ConfigManager *cm = ConfigManager::instance();
    dynamicanalysisrules::NoteLook look;
    look.boardColor = floatingdialogrules::boardColor(
        stockCode, {cm->getMainBoardColor(), cm->getGemColor(), cm->getStarMarketColor(), cm->getBeijingExchangeColor()});
    look.nameColor = cm->getThemeDialogNameColor();
    look.nameSize = cm->getThemeDialogNameFontSize();
    look.textColor = cm->getThemeDialogDescColor();
    look.textSize = cm->getThemeDialogDescFontSize();
    look.manualEdit = cm->getDynamicAnalysisEnableManualEdit();
    textBrowser->setHtml(dynamicanalysisrules::renderNote(note, look));
    QTimer::singleShot(0, this, &DynamicAnalysisDialog::adjustHeight);
}

void DynamicAnalysisDialog::adjustHeight()
{
    QTextDocument *doc = textBrowser->document();
    if (!doc)
        return;
    if (textBrowser->viewport()->width() > 0)
        doc->setTextWidth(textBrowser->viewport()->width());
    const QMargins m = frameLayout()->contentsMargins();
    const int wanted = int(doc->size().height()) + 8 + titleBar->height() + m.top() + m.bottom();
    const int newHeight = std::min(availableArea().height() - 40, wanted);
    if (newHeight > 0 && newHeight != height()) {
        resize(width(), newHeight);
        updatePosition();
    }
}

void DynamicAnalysisDialog::updatePosition()
{
    if (hasCustomPosition && customPosition != QPoint(0, 0)) {
        moveToCustomPosition();
        return;
    }
    move(floatingdialogrules::centredPosition(availableArea(), size()));
}

void DynamicAnalysisDialog::onAnchorClicked(const QUrl &url)
{
    if (url.scheme() == QLatin1String("manual") && url.path(QUrl::FullyDecoded) == QLatin1String("edit"))
        onManualInputClicked();
}

void DynamicAnalysisDialog::onManualInputClicked()
{
    if (stockCode.isEmpty()) {
        accountui::tellUser(this, QMessageBox::Information, QStringLiteral("提示"),
                            QStringLiteral("当前股票代码为空，无法录入异动信息"));
        return;
    }
    if (entryDialog) {
        entryDialog->raise();
        entryDialog->activateWindow();
        return;
    }
    // The note belongs to the stock shown now, whatever the page shows by the time OK is pressed.
    entryTarget = {stockCode, stockName, tradeDate};

    auto *entry = new QDialog(this);
    entry->setObjectName(QStringLiteral("manualEntryDialog"));
    entry->setWindowTitle(QStringLiteral("录入异动信息"));
    entry->setModal(true);
    auto *layout = new QVBoxLayout(entry);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    layout->addWidget(new QLabel(QStringLiteral("标题:"), entry));
    entryTitleEdit = new QLineEdit(entry);
    entryTitleEdit->setObjectName(QStringLiteral("titleEdit"));
    if (!title.trimmed().isEmpty())
        entryTitleEdit->setText(title.trimmed());
    layout->addWidget(entryTitleEdit);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("异动解析内容:"), entry));
    row->addStretch();
    auto *paste = new QPushButton(QStringLiteral("从剪贴板粘贴"), entry);
    paste->setObjectName(QStringLiteral("pasteButton"));
    row->addWidget(paste);
    layout->addLayout(row);
    entryContentEdit = new QTextEdit(entry);
    entryContentEdit->setObjectName(QStringLiteral("contentEdit"));
    entryContentEdit->setAcceptRichText(false);
    entryContentEdit->setMinimumHeight(200);
    if (!content.trimmed().isEmpty())
        entryContentEdit->setPlainText(content.trimmed());
    layout->addWidget(entryContentEdit);
    auto *status = new QLabel(entry);
    status->setObjectName(QStringLiteral("entryStatusLabel"));
    status->hide();
    layout->addWidget(status);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, entry);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    layout->addWidget(buttons);
    entry->setGeometry(floatingdialogrules::entryGeometry(frameGeometry(), availableArea()));

    connect(paste, &QPushButton::clicked, entry, [this] {
        const QString text = QApplication::clipboard()->text();
        if (text.isEmpty())
            return;
        entryContentEdit->setPlainText(text);
        const QString suggested = dynamicanalysisrules::titleFromPaste(text);
        if (!suggested.isEmpty())
            entryTitleEdit->setText(suggested);
    });
    // OK saves and keeps the entry open until the save succeeds; a refusal keeps the text.
    connect(buttons, &QDialogButtonBox::accepted, this, &DynamicAnalysisDialog::onEntryConfirmed);
    connect(buttons, &QDialogButtonBox::rejected, entry, &QDialog::reject);
    connect(entry, &QDialog::finished, entry, &QObject::deleteLater);
    connect(entry, &QDialog::rejected, this, [this] {
        if (saving)
            dropSaveClient();
    });
    entryDialog = entry;
    entry->open();
}

void DynamicAnalysisDialog::onEntryConfirmed()
{
    if (!entryDialog || saving)
        return;
    const QString t = entryTitleEdit->text().trimmed();
    const QString c = entryContentEdit->toPlainText().trimmed();
    if (t.isEmpty() || c.isEmpty()) {
        accountui::tellUser(entryDialog, QMessageBox::Information, QStringLiteral("提示"),
                            t.isEmpty() ? QStringLiteral("标题不能为空") : QStringLiteral("内容不能为空"));
        return;
    }
    pendingSave = DynamicAnalysisRecord{dynamicanalysisrules::tradeDateForSave(entryTarget.tradeDate, Clock::now().date()),
                                        entryTarget.stockCode, entryTarget.stockName, t, QString(), c, kSource};
    setEntryBusy(true);
    m_saveClient->saveDynamicAnalysis(pendingSave);
}

void DynamicAnalysisDialog::onSaveFinished(bool success, const QString &message)
{
    if (!saving)
        return;
    setEntryBusy(false);
    if (!success) {
        accountui::tellUser(entryDialog ? static_cast<QWidget *>(entryDialog) : this, QMessageBox::Warning,
                            QStringLiteral("错误"), message.isEmpty() ? QStringLiteral("保存失败") : message);
        return;
    }
    // Shown only while the dialog still shows the stock the note was written for.
    if (stockCode == pendingSave.stockCode)
        setAnalysisData(pendingSave);
    if (entryDialog)
        entryDialog->accept();
}

void DynamicAnalysisDialog::onSaveFailed(const QString &error, const QString &)
{
    if (!saving)
        return;
    setEntryBusy(false);
    accountui::tellUser(entryDialog ? static_cast<QWidget *>(entryDialog) : this, QMessageBox::Warning,
                        QStringLiteral("错误"), error);
}

void DynamicAnalysisDialog::setEntryBusy(bool busy)
{
    saving = busy;
    if (!entryDialog)
        return;
    if (auto *buttons = entryDialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox")))
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!busy);
    if (auto *status = entryDialog->findChild<QLabel *>(QStringLiteral("entryStatusLabel"))) {
        status->setText(busy ? QStringLiteral("正在保存...") : QString());
        status->setVisible(busy);
    }
}

void DynamicAnalysisDialog::makeSaveClient(int timeoutMs)
{
    m_saveClient = new StockApiClient(this);
    m_saveClient->setObjectName(QStringLiteral("saveClient"));
    m_saveClient->setRequestTimeout(timeoutMs);
    connect(m_saveClient, &StockApiClient::dynamicAnalysisSaved, this, &DynamicAnalysisDialog::onSaveFinished);
    connect(m_saveClient, &StockApiClient::queryError, this, &DynamicAnalysisDialog::onSaveFailed);
}

void DynamicAnalysisDialog::dropSaveClient()
{
    // Deleting the client aborts the save in flight without a word; its successor takes over.
    const int timeout = m_saveClient->requestTimeout();
    delete m_saveClient;
    makeSaveClient(timeout);
    saving = false;
}
