// The blacklist button and its check, add and remove answers.

#include "stockanalysiswidget.h"
#include "ui_stockanalysiswidget.h"

#include "app/configmanager.h"
#include "net/authmanager.h"
#include "net/stockapiclient.h"
#include "net/stockrecords.h"
#include "stock/stocklinkrules.h"
#include "stock/stockpanelrules.h"
#include "stock/stockrules.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char kBlue[] = "#3498db";
const char kGreen[] = "#27ae60";
const char kRed[] = "#e74c3c";

const char *const kQuickReasons[] = {"-- 选择快速填入 --", "业绩巨亏爆雷", "题材被证伪", "股东减持", "财务造假立案调查",
                                     "ST风险", "股票被监管", "股性差庄股", "限售股巨额解禁", "涨幅过大"};
constexpr int kCustomReasonType = 9;
constexpr int kMinReason = 3;
constexpr int kMaxReason = 20;

QString counterStyle(int length)
{
    return QStringLiteral("QLabel { color: %1; font-size: 16px; }").arg(length < kMinReason ? kRed : kGreen);
}

} // namespace

void StockAnalysisWidget::setBlacklistStatus(const QString &text, const char *color)
{
    ui->statusLabel->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: bold; }").arg(QLatin1String(color)));
    ui->statusLabel->setText(text);
}

void StockAnalysisWidget::tellOnPage(int icon, const QString &title, const QString &text)
{
    // Plain text: names and reasons are the user's and the server's words, never markup.
    auto *box = new QMessageBox(QMessageBox::Icon(icon), title, text, QMessageBox::Ok, this);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

void StockAnalysisWidget::onBlacklistButtonClicked()
{
    if (currentStockCode.isEmpty()) {
        setBlacklistStatus(QStringLiteral("请先查询股票信息"), kRed);
        return;
    }
    if (authManager && !authManager->isAuthenticated()) {
        setBlacklistStatus(QStringLiteral("请先登录后再使用黑名单"), kRed);
        return;
    }
    if (blacklistPrompt) {
        blacklistPrompt->raise();
        return;
    }
    // Add and remove are about this stock, whatever the poll shows by the time they are sent.
    blacklistTarget = {currentStockCode, currentStockName};
    setBlacklistStatus(QStringLiteral("正在检查黑名单状态..."), kBlue);
    userInitiatedBlacklistCheck = true;
    const QString code = currentStockCode;
    ask(blacklistCheckRequest, code, [this, code] { return stockApiClient->checkBlacklist(code); });
}

void StockAnalysisWidget::onCheckBlacklistFinished(bool success, QJsonObject data)
{
    if (!isReplyOf(blacklistCheckRequest))
        return; // a superseded check
    if (!success) {
        blacklistCheckRequest = PendingRequest();
        setBlacklistStatus(QStringLiteral("检查黑名单状态失败"), kRed);
        // The click has had its answer: a later automatic check must not open anything.
        userInitiatedBlacklistCheck = false;
        return;
    }
    const QString code = stockjson::readText(data.value(QStringLiteral("stock_code")));
    const bool clickWaited = userInitiatedBlacklistCheck;
    if (!isAboutShownStock(blacklistCheckRequest, code, userInitiatedBlacklistCheck, QStringLiteral("检查黑名单状态"))) {
        if (clickWaited && !userInitiatedBlacklistCheck)
            setBlacklistStatus(ui->statusLabel->text(), kRed); // in the blacklist's colour of a failure
        return;
    }
    const bool forClick = userInitiatedBlacklistCheck && blacklistTarget.code == currentStockCode;
    userInitiatedBlacklistCheck = false;

    inBlacklist = data.value(QStringLiteral("in_blacklist")).toBool(false);
    blacklistStateCode = currentStockCode;
    if (inBlacklist) {
        const QString custom = stockjson::readText(data.value(QStringLiteral("custom_reason")));
        blacklistReason = custom.isEmpty() ? stockjson::readText(data.value(QStringLiteral("reason_text"))) : custom;
    } else {
        blacklistReason.clear();
    }
    updateBlacklistDisplay();

    if (!inBlacklist) {
        if (forClick)
            showAddToBlacklistDialog();
        return;
    }
    if (forClick)
        askToRemoveFromBlacklist();
    else
        setBlacklistStatus(QStringLiteral("⚠️ 黑名单股票：%1").arg(blacklistReason), kRed);
}

void StockAnalysisWidget::askToRemoveFromBlacklist()
{
    const BlacklistTarget target = blacklistTarget;
    const QString reason = blacklistReason;
    auto *box = new QMessageBox(QMessageBox::Question, QStringLiteral("黑名单管理"),
                                QStringLiteral("股票 %1(%2) 已在黑名单中\n\n原因：%3\n\n是否要从黑名单中移除？")
                                    .arg(target.name, target.code, reason),
                                QMessageBox::Yes | QMessageBox::No, this);
    box->setObjectName(QStringLiteral("blacklistRemoveBox"));
    box->setTextFormat(Qt::PlainText);
    box->button(QMessageBox::Yes)->setText(QStringLiteral("是"));
    box->button(QMessageBox::No)->setText(QStringLiteral("否"));
    box->setDefaultButton(QMessageBox::No);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::finished, this, [this, box, target, reason] {
        blacklistPrompt = nullptr;
        if (box->clickedButton() == box->button(QMessageBox::Yes)) {
            setBlacklistStatus(QStringLiteral("正在从黑名单移除..."), kBlue);
            ask(blacklistChangeRequest, target.code,
                [this, code = target.code] { return stockApiClient->removeFromBlacklist(code); });
        } else {
            setBlacklistStatus(QStringLiteral("⚠️ 黑名单股票：%1").arg(reason), kRed);
        }
    });
    blacklistPrompt = box;
    box->open();
}

void StockAnalysisWidget::showAddToBlacklistDialog()
{
    const BlacklistTarget target = blacklistTarget;
    auto *dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("blacklistReasonDialog"));
    dialog->setWindowTitle(QStringLiteral("添加到黑名单"));
    dialog->setMinimumWidth(450);
    dialog->setWindowFlags(dialog->windowFlags() | Qt::WindowStaysOnTopHint);
    auto *layout = new QVBoxLayout(dialog);
    layout->setSpacing(10);

    auto label = [dialog, layout](const QString &text, const char *style) {
        auto *l = new QLabel(text, dialog);
        l->setTextFormat(Qt::PlainText);
        l->setStyleSheet(QLatin1String(style));
        layout->addWidget(l);
        return l;
    };
    label(QStringLiteral("股票：%1 (%2)").arg(target.name, target.code),
          "QLabel { font-size: 18px; font-weight: bold; margin-bottom: 5px; }")
        ->setObjectName(QStringLiteral("headingLabel"));
    label(QStringLiteral("快速选择原因（可选）："), "QLabel { margin-top: 10px; font-size: 16px; }");
    auto *quick = new QComboBox(dialog);
    quick->setObjectName(QStringLiteral("quickReasonComboBox"));
    quick->setStyleSheet(QStringLiteral("QComboBox { font-size: 16px; padding: 8px; } QComboBox QAbstractItemView { font-size: 16px; }"));
    for (int i = 0; i < int(std::size(kQuickReasons)); ++i)
        quick->addItem(QString::fromUtf8(kQuickReasons[i]), i);
    layout->addWidget(quick);
    label(QStringLiteral("加入黑名单的原因（3-20个字）："),
          "QLabel { margin-top: 10px; color: #e74c3c; font-weight: bold; font-size: 17px; }");
    auto *reason = new QLineEdit(dialog);
    reason->setObjectName(QStringLiteral("reasonEdit"));
    reason->setMaxLength(kMaxReason);
    reason->setPlaceholderText(QStringLiteral("请输入原因（最少3个字，最多20个字）..."));
    reason->setStyleSheet(QStringLiteral("QLineEdit { padding: 10px; font-size: 17px; }"));
    layout->addWidget(reason);
    QLabel *counter = label(QStringLiteral("已输入：0 字"), "QLabel { color: #95a5a6; font-size: 16px; }");
    counter->setObjectName(QStringLiteral("counterLabel"));
    label(QStringLiteral("💡 提示：可从上方快速选择，也可以自由编辑或完全自定义原因"),
          "QLabel { color: #7f8c8d; font-size: 16px; margin-top: 5px; padding: 10px; background-color: #ecf0f1; "
          "border-radius: 4px; }")
        ->setWordWrap(true);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("确定"), dialog);
    ok->setObjectName(QStringLiteral("okButton"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    for (QPushButton *b : {ok, cancel}) {
        b->setMinimumWidth(90);
        b->setStyleSheet(QStringLiteral("QPushButton { padding: 8px 20px; font-size: 16px; }"));
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(quick, QOverload<int>::of(&QComboBox::currentIndexChanged), dialog, [quick, reason](int index) {
        if (quick->itemData(index).toInt() <= 0)
            return;
        reason->setText(quick->itemText(index));
        reason->setFocus();
        reason->setCursorPosition(reason->text().size());
    });
    connect(reason, &QLineEdit::textChanged, counter, [counter](const QString &text) {
        counter->setText(QStringLiteral("已输入：%1 字").arg(text.size()));
        counter->setStyleSheet(counterStyle(text.size()));
    });
    // A reason too short is refused with the dialog still open and the text kept.
    connect(ok, &QPushButton::clicked, dialog, [this, dialog, reason] {
        if (reason->text().trimmed().size() < kMinReason) {
            tellOnPage(QMessageBox::Warning, QStringLiteral("输入错误"), QStringLiteral("原因至少需要3个字"));
            return;
        }
        dialog->accept();
    });
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(dialog, &QDialog::finished, this, [this, dialog, reason, target](int result) {
        blacklistPrompt = nullptr;
        dialog->deleteLater();
        if (result != QDialog::Accepted)
            return;
        setBlacklistStatus(QStringLiteral("正在添加到黑名单..."), kBlue);
        const QString why = reason->text().trimmed();
        ask(blacklistChangeRequest, target.code, [this, target, why] {
            return stockApiClient->addToBlacklist(target.code, target.name, kCustomReasonType, why);
        });
    });
    blacklistPrompt = dialog;
    dialog->open();
}

void StockAnalysisWidget::onAddToBlacklistFinished(bool success, QString message)
{
    if (!isReplyOf(blacklistChangeRequest))
        return;
    blacklistChangeRequest = PendingRequest();
    const BlacklistTarget target = blacklistTarget;
    if (!success) {
        setBlacklistStatus(QStringLiteral("添加黑名单失败"), kRed);
        tellOnPage(QMessageBox::Warning, QStringLiteral("失败"), message);
        return;
    }
    userInitiatedBlacklistCheck = false;
    if (target.code == currentStockCode) {
        inBlacklist = true;
        blacklistStateCode = target.code;
        // Its answer brings the stored reason and the badge.
        ask(blacklistCheckRequest, target.code, [this, code = target.code] { return stockApiClient->checkBlacklist(code); });
    }
    setBlacklistStatus(QStringLiteral("已添加到黑名单: %1(%2)").arg(target.name, target.code), kGreen);
    tellOnPage(QMessageBox::Information, QStringLiteral("成功"), message);
}

void StockAnalysisWidget::onRemoveFromBlacklistFinished(bool success, QString message)
{
    if (!isReplyOf(blacklistChangeRequest))
        return;
    blacklistChangeRequest = PendingRequest();
    const BlacklistTarget target = blacklistTarget;
    if (!success) {
        setBlacklistStatus(QStringLiteral("移除黑名单失败"), kRed);
        tellOnPage(QMessageBox::Warning, QStringLiteral("失败"), message);
        return;
    }
    if (target.code == currentStockCode) {
        inBlacklist = false;
        blacklistReason.clear();
        blacklistStateCode = target.code;
        updateBlacklistDisplay();
    }
    setBlacklistStatus(QStringLiteral("已从黑名单移除: %1(%2)").arg(target.name, target.code), kGreen);
    tellOnPage(QMessageBox::Information, QStringLiteral("成功"), message);
}

void StockAnalysisWidget::forgetBlacklistState()
{
    // A click's check is about the stock it was made on; a new stock ends it.
    if (blacklistTarget.code != currentStockCode)
        userInitiatedBlacklistCheck = false;
    inBlacklist = false;
    blacklistReason.clear();
    blacklistStateCode.clear();
    ui->blacklistButton->setText(QStringLiteral("黑"));
    ui->blacklistButton->setStyleSheet(stockrules::blacklistButtonStyle());
}

void StockAnalysisWidget::updateBlacklistDisplay()
{
    const ConfigManager *cm = ConfigManager::instance();
    const int size = cm->getStockCodeNameFontSize();
    const QString color = stockpanelrules::boardColor(currentStockCode);
    const bool listed = inBlacklist && blacklistStateCode == currentStockCode;
    QString html = stocklinkrules::stockNameLink(currentStockName, currentStockCode, color, size);
    if (listed) {
        html += stocklinkrules::blacklistBadge(size);
        ui->blacklistButton->setText(QStringLiteral("移"));
        ui->blacklistButton->setStyleSheet(QStringLiteral(
            "QPushButton {    color: #e74c3c;    padding: 4px;    border: 1px solid #c0c0c0;    border-radius: 4px;    "
            "background-color: transparent;}QPushButton:hover {    background-color: #ffe8e8;    border: 1px solid #e74c3c;}"
            "QPushButton:pressed {    background-color: #ffd0d0;}"));
    } else {
        forgetBlacklistState();
    }
    ui->companyNameLabel->setTextFormat(Qt::RichText);
    ui->companyNameLabel->setOpenExternalLinks(false);
    ui->companyNameLabel->setText(html);
    updateSiteButtonTooltips();
}
