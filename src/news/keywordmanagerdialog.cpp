#include "keywordmanagerdialog.h"

#include "net/apiclient.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int kMaxKeywordLength = 15;
constexpr int kLoadTimeoutMs = 15000;
const char kFileFilter[] = "文本文件 (*.txt);;所有文件 (*)";

QString activeText(bool active)
{
    return active ? QStringLiteral("启用") : QStringLiteral("禁用");
}

QString selectedText(bool selected)
{
    return selected ? QStringLiteral("是") : QStringLiteral("否");
}

// A row's id and texts, or false when a cell is missing.
struct RowData {
    int id = 0;
    QString keyword;
    bool active = false;
    bool selected = false;
};

bool readRow(const QTableWidget *table, int row, RowData *out)
{
    const QTableWidgetItem *k = table->item(row, 0);
    const QTableWidgetItem *a = table->item(row, 1);
    const QTableWidgetItem *s = table->item(row, 2);
    if (!k || !a || !s)
        return false;
    out->id = k->data(Qt::UserRole).toInt();
    out->keyword = k->text();
    out->active = a->text() == QStringLiteral("启用");
    out->selected = s->text() == QStringLiteral("是");
    return true;
}

// Server texts are shown as they are, never read as markup.
void plainWarning(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QVBoxLayout *prepareSubDialog(QDialog &dialog, const char *name, const QString &title, const QSize &size)
{
    dialog.setObjectName(QString::fromLatin1(name));
    dialog.setWindowTitle(title);
    dialog.setModal(true);
    dialog.resize(size);
    return new QVBoxLayout(&dialog);
}

// A row of an optional caption, one check box and a stretch.
QCheckBox *addCheckRow(QDialog *dialog, QVBoxLayout *layout, const QString &caption, const QString &text,
                       const char *name, bool checked)
{
    auto *row = new QHBoxLayout;
    if (!caption.isEmpty())
        row->addWidget(new QLabel(caption, dialog));
    auto *box = new QCheckBox(text, dialog);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    row->addWidget(box);
    row->addStretch();
    layout->addLayout(row);
    return box;
}

QHBoxLayout *okCancelRow(QDialog *dialog)
{
    auto *row = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("确定"), dialog);
    auto *cancel = new QPushButton(QStringLiteral("取消"), dialog);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}
} // namespace

KeywordManagerDialog::KeywordManagerDialog(ApiClient *client, QWidget *parent)
    : QDialog(parent)
    , m_client(client)
{
    m_requestTimer = new QTimer(this);
    setWindowTitle(QStringLiteral("关键词管理"));
    setModal(true);
    resize(500, 500);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setupUi();
    m_requestTimer->setSingleShot(true);
    m_requestTimer->setInterval(kLoadTimeoutMs);
    connect(m_requestTimer, &QTimer::timeout, this, &KeywordManagerDialog::onRequestTimeout);
    if (m_client) {
        connect(m_client, &ApiClient::keywordsReceived, this, &KeywordManagerDialog::onKeywordsReceived);
        connect(m_client, &ApiClient::keywordAdded, this, &KeywordManagerDialog::onKeywordAdded);
        connect(m_client, &ApiClient::keywordUpdated, this, &KeywordManagerDialog::onKeywordUpdated);
        connect(m_client, &ApiClient::keywordDeleted, this, &KeywordManagerDialog::onKeywordDeleted);
        connect(m_client, &ApiClient::errorOccurred, this, &KeywordManagerDialog::onApiError);
        // Other failures of our requests (401, 404, 5xx, refused, time-out) come this way.
        connect(m_client, &ApiClient::networkError, this, &KeywordManagerDialog::onTransportError);
        connect(m_client, &ApiClient::authenticationFailed, this, &KeywordManagerDialog::onTransportError);
    }
}

KeywordManagerDialog::~KeywordManagerDialog() = default;

void KeywordManagerDialog::setupUi()
{
    auto *outer = new QVBoxLayout(this);

    auto *inputBox = new QGroupBox(this);
    auto *inputRow = new QHBoxLayout(inputBox);
    inputRow->addWidget(new QLabel(QStringLiteral("关键词:"), inputBox));
    m_input = new QLineEdit(inputBox);
    m_input->setObjectName(QStringLiteral("keywordInput"));
    m_input->setPlaceholderText(QStringLiteral("输入或搜索关键词…"));
    inputRow->addWidget(m_input);
    m_addButton = new QPushButton(QStringLiteral("添加"), inputBox);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    m_addButton->setDefault(true);
    inputRow->addWidget(m_addButton);
    outer->addWidget(inputBox);

    auto *listBox = new QGroupBox(QStringLiteral("现有关键词"), this);
    auto *listLayout = new QVBoxLayout(listBox);
    m_table = new QTableWidget(0, 3, listBox);
    m_table->setObjectName(QStringLiteral("keywordTable"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("关键词"), QStringLiteral("状态"), QStringLiteral("自选")});
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(0, 200);
    m_table->setColumnWidth(1, 80);
    m_table->setColumnWidth(2, 80);
    m_table->setSortingEnabled(true);
    listLayout->addWidget(m_table);

    auto *actions = new QHBoxLayout;
    m_editButton = new QPushButton(QStringLiteral("编辑"), listBox);
    m_editButton->setObjectName(QStringLiteral("editButton"));
    m_removeButton = new QPushButton(QStringLiteral("删除"), listBox);
    m_removeButton->setObjectName(QStringLiteral("removeButton"));
    m_importButton = new QPushButton(QStringLiteral("导入"), listBox);
    m_importButton->setObjectName(QStringLiteral("importButton"));
    m_exportButton = new QPushButton(QStringLiteral("导出"), listBox);
    m_exportButton->setObjectName(QStringLiteral("exportButton"));
    actions->addWidget(m_editButton);
    actions->addWidget(m_removeButton);
    actions->addStretch();
    actions->addWidget(m_importButton);
    actions->addWidget(m_exportButton);
    listLayout->addLayout(actions);
    outer->addWidget(listBox);

    auto *statusRow = new QHBoxLayout;
    m_status = new QLabel(QStringLiteral("就绪"), this);
    m_status->setObjectName(QStringLiteral("statusLabel"));
    m_status->setTextFormat(Qt::PlainText);
    statusRow->addWidget(m_status);
    statusRow->addStretch();
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->hide();
    statusRow->addWidget(m_progress);
    outer->addLayout(statusRow);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_buttonBox->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(m_buttonBox);

    connect(m_addButton, &QPushButton::clicked, this, &KeywordManagerDialog::onAddButtonClicked);
    connect(m_input, &QLineEdit::returnPressed, this, &KeywordManagerDialog::onAddButtonClicked);
    connect(m_editButton, &QPushButton::clicked, this, &KeywordManagerDialog::onEditButtonClicked);
    connect(m_removeButton, &QPushButton::clicked, this, &KeywordManagerDialog::onRemoveButtonClicked);
    connect(m_importButton, &QPushButton::clicked, this, &KeywordManagerDialog::onImportButtonClicked);
    connect(m_exportButton, &QPushButton::clicked, this, &KeywordManagerDialog::onExportButtonClicked);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, &KeywordManagerDialog::onKeywordDoubleClicked);
    connect(m_input, &QLineEdit::textChanged, this, &KeywordManagerDialog::onSearchTextChanged);
}

// --- rules ---

bool KeywordManagerDialog::isValidKeyword(const QString &text)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9\\x{4E00}-\\x{9FA5}]{1,15}")));
    return pattern.match(text).hasMatch();
}

QString KeywordManagerDialog::keywordInputError(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QStringLiteral("关键词不能为空");
    if (t.size() > kMaxKeywordLength)
        return QStringLiteral("关键词长度不能超过15个字符");
    if (!isValidKeyword(t))
        return QStringLiteral("仅允许中文、英文字母和数字，不能包含空格或特殊符号");
    return QString();
}

QStringList KeywordManagerDialog::readKeywordLines(QIODevice &device)
{
    QTextStream in(&device);
    in.setCodec("UTF-8");
    QStringList lines;
    bool first = true;
    while (!in.atEnd()) {
        QString line = in.readLine();
        if (first && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        first = false;
        line = line.trimmed();
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

bool KeywordManagerDialog::writeKeywordLines(QIODevice &device, const QStringList &keywords)
{
    QTextStream out(&device);
    out.setCodec("UTF-8");
    out.setGenerateByteOrderMark(false);
    for (const QString &k : keywords)
        out << k << '\n';
    out.flush();
    return out.status() == QTextStream::Ok;
}

// --- state ---

void KeywordManagerDialog::setBusy(bool busy)
{
    m_busy = busy;
    if (busy) {
        m_progress->setRange(0, 0);
        m_progress->show();
    } else {
        m_progress->hide();
    }
    for (QPushButton *b : {m_addButton, m_editButton, m_removeButton, m_importButton, m_exportButton})
        b->setEnabled(!busy);
}

void KeywordManagerDialog::send(Pending what)
{
    m_pending = what;
    setBusy(true);
}

void KeywordManagerDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_loadedOnce) {
        m_loadedOnce = true;
        loadKeywords();
    }
}

bool KeywordManagerDialog::requireClient()
{
    if (m_client)
        return true;
    QMessageBox::warning(this, QStringLiteral("错误"), QStringLiteral("API客户端未初始化"));
    return false;
}

void KeywordManagerDialog::loadKeywords()
{
    if (!requireClient())
        return;
    send(Pending::Load);
    m_status->setText(QStringLiteral("正在加载关键词..."));
    m_requestTimer->start();
    m_client->getKeywords();
}

void KeywordManagerDialog::populateTable(const QList<KeywordData> &keywords)
{
    const bool sorting = m_table->isSortingEnabled();
    m_table->setSortingEnabled(false);
    m_table->setRowCount(0);
    for (const KeywordData &k : keywords)
        addKeywordRow(k);
    m_table->setSortingEnabled(sorting);
}

void KeywordManagerDialog::addKeywordRow(const KeywordData &keyword)
{
    const bool sorting = m_table->isSortingEnabled();
    m_table->setSortingEnabled(false);
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    auto *k = new QTableWidgetItem(keyword.keyword);
    k->setData(Qt::UserRole, keyword.id);
    m_table->setItem(row, 0, k);
    m_table->setItem(row, 1, new QTableWidgetItem(activeText(keyword.isActive)));
    m_table->setItem(row, 2, new QTableWidgetItem(selectedText(keyword.isSelected)));
    m_table->setSortingEnabled(sorting);
}

void KeywordManagerDialog::onSearchTextChanged(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        populateTable(m_keywords);
        return;
    }
    QList<KeywordData> shown;
    for (const KeywordData &k : m_keywords) {
        if (k.keyword.contains(t, Qt::CaseInsensitive))
            shown << k;
    }
    populateTable(shown);
}

bool KeywordManagerDialog::validateKeyword(const QString &text, int excludeId)
{
    const QString t = text.trimmed();
    const QString problem = keywordInputError(t);
    if (!problem.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("输入错误"), problem);
        return false;
    }
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem *item = m_table->item(row, 0);
        if (!item || item->text() != t)
            continue;
        if (excludeId > 0 && item->data(Qt::UserRole).toInt() == excludeId)
            continue;
        QMessageBox::warning(this, QStringLiteral("重复关键词"), QStringLiteral("该关键词已存在"));
        return false;
    }
    return true;
}

// --- add ---

void KeywordManagerDialog::onAddButtonClicked()
{
    // Enter in the input line reaches here even while the add button is disabled.
    if (m_busy)
        return;
    const QString k = m_input->text().trimmed();
    if (!validateKeyword(k, 0))
        return;
    if (!requireClient())
        return;

    QDialog confirm(this);
    QVBoxLayout *layout = prepareSubDialog(confirm, "addKeywordDialog", QStringLiteral("添加关键词"), QSize(400, 150));
    auto *first = new QHBoxLayout;
    first->addWidget(new QLabel(QStringLiteral("关键词:"), &confirm));
    auto *word = new QLabel(k, &confirm);
    word->setTextFormat(Qt::PlainText);
    word->setStyleSheet(QStringLiteral("font-weight: bold; color: #2E8B57;"));
    first->addWidget(word);
    first->addStretch();
    layout->addLayout(first);
    QCheckBox *selected =
        addCheckRow(&confirm, layout, QString(), QStringLiteral("设为自选新闻关键词"), "selectedCheckBox", false);
    layout->addLayout(okCancelRow(&confirm));
    if (confirm.exec() != QDialog::Accepted || m_busy)
        return;

    send(Pending::Add);
    m_status->setText(QStringLiteral("正在添加关键词..."));
    m_client->addKeyword(k, true, selected->isChecked());
}

void KeywordManagerDialog::onKeywordAdded(const KeywordData &keyword)
{
    m_keywords.append(keyword);
    const QString filter = m_input->text().trimmed();
    if (filter.isEmpty() || keyword.keyword.contains(filter, Qt::CaseInsensitive))
        addKeywordRow(keyword);
    if (m_pending != Pending::Add)
        return;
    m_pending = Pending::None;
    if (importRunning()) {
        ++m_importSuccesses;
        ++m_importIndex;
        importNextKeyword();
        return;
    }
    setBusy(false);
    m_input->clear();
    m_status->setText(QStringLiteral("关键词添加成功"));
}

// --- edit ---

void KeywordManagerDialog::onKeywordDoubleClicked(int row, int column)
{
    Q_UNUSED(column)
    if (m_busy)
        return;
    m_table->setCurrentCell(row, 0);
    onEditButtonClicked();
}

void KeywordManagerDialog::onEditButtonClicked()
{
    if (m_busy)
        return;
    const int row = m_table->currentRow();
    if (row < 0) {
        QMessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("请先选择要编辑的关键词"));
        return;
    }
    RowData old;
    if (!readRow(m_table, row, &old))
        return;

    QDialog edit(this);
    QVBoxLayout *layout = prepareSubDialog(edit, "editKeywordDialog", QStringLiteral("编辑关键词"), QSize(400, 200));
    auto *textRow = new QHBoxLayout;
    textRow->addWidget(new QLabel(QStringLiteral("关键词:"), &edit));
    auto *line = new QLineEdit(old.keyword, &edit);
    line->setObjectName(QStringLiteral("keywordEdit"));
    textRow->addWidget(line);
    layout->addLayout(textRow);
    QCheckBox *active =
        addCheckRow(&edit, layout, QStringLiteral("状态:"), QStringLiteral("启用"), "activeCheckBox", old.active);
    QCheckBox *selected = addCheckRow(&edit, layout, QStringLiteral("自选:"), QStringLiteral("设为自选新闻关键词"),
                                      "selectedCheckBox", old.selected);
    layout->addLayout(okCancelRow(&edit));
    if (edit.exec() != QDialog::Accepted || m_busy)
        return;

    const QString n = line->text().trimmed();
    if (n.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("错误"), QStringLiteral("关键词不能为空"));
        return;
    }
    if (n == old.keyword && active->isChecked() == old.active && selected->isChecked() == old.selected)
        return;
    if (!validateKeyword(n, old.id))
        return;
    if (!requireClient())
        return;
    send(Pending::Update);
    m_status->setText(QStringLiteral("正在更新关键词..."));
    m_client->updateKeyword(old.id, n, active->isChecked(), selected->isChecked());
}

void KeywordManagerDialog::onKeywordUpdated(int keywordId)
{
    Q_UNUSED(keywordId)
    if (m_pending != Pending::Update && m_pending != Pending::None)
        return;
    m_pending = Pending::None;
    setBusy(false);
    loadKeywords();
    m_status->setText(QStringLiteral("关键词更新成功"));
}

// --- delete ---

void KeywordManagerDialog::onRemoveButtonClicked()
{
    if (m_busy)
        return;
    const int row = m_table->currentRow();
    if (row < 0) {
        QMessageBox::warning(this, QStringLiteral("提示"), QStringLiteral("请先选择要删除的关键词"));
        return;
    }
    const QTableWidgetItem *item = m_table->item(row, 0);
    if (!item)
        return;
    const QString text = item->text();
    const int id = item->data(Qt::UserRole).toInt();
    if (!requireClient())
        return;

    QMessageBox box(QMessageBox::Question, QStringLiteral("确认删除"),
                    QStringLiteral("确定要删除关键词 \"%1\" 吗？").arg(text), QMessageBox::Yes | QMessageBox::No, this);
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否"));
    box.setDefaultButton(QMessageBox::No);
    if (box.exec() != QMessageBox::Yes || m_busy)
        return;

    send(Pending::Delete);
    m_status->setText(QStringLiteral("正在删除关键词..."));
    m_client->deleteKeyword(id);
}

void KeywordManagerDialog::onKeywordDeleted(int keywordId)
{
    if (m_pending == Pending::Delete) {
        m_pending = Pending::None;
        setBusy(false);
    }
    if (keywordId < 1) {
        m_status->setText(QStringLiteral("删除失败：无效的关键词ID"));
        return;
    }
    bool removedStored = false;
    for (int i = 0; i < m_keywords.size(); ++i) {
        if (m_keywords.at(i).id == keywordId) {
            m_keywords.removeAt(i);
            removedStored = true;
            break;
        }
    }
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem *item = m_table->item(row, 0);
        if (item && item->data(Qt::UserRole).toInt() == keywordId) {
            m_table->removeRow(row);
            m_status->setText(QStringLiteral("关键词删除成功"));
            return;
        }
    }
    m_status->setText(removedStored ? QStringLiteral("关键词删除成功") : QStringLiteral("删除操作完成"));
}

// --- list and failures ---

void KeywordManagerDialog::onKeywordsReceived(const QList<KeywordData> &keywords)
{
    m_requestTimer->stop();
    if (m_pending == Pending::Load || m_pending == Pending::None) {
        m_pending = Pending::None;
        setBusy(false);
    }
    m_keywords = keywords;
    // Fills the table with the keywords the input line's filter lets through (all when empty).
    onSearchTextChanged(m_input->text());
    m_status->setText(QStringLiteral("已加载 %1 个关键词").arg(keywords.size()));
}

void KeywordManagerDialog::onApiError(const QString &errorMessage)
{
    // Not an answer to anything we sent (another window's request, say a news poll on the
    // same client): nothing of ours failed.
    if (m_pending == Pending::None || !isOwnFailure())
        return;
    m_requestTimer->stop();
    m_pending = Pending::None;
    if (importRunning()) {
        ++m_importFailures;
        ++m_importIndex;
        importNextKeyword();
        return;
    }
    setBusy(false);
    m_status->setText(QStringLiteral("操作失败"));
    if (errorMessage.contains(QLatin1String("NOT FOUND")) || errorMessage.contains(QStringLiteral("无权限删除"))) {
        QMessageBox::information(this, QStringLiteral("提示"),
                                 QStringLiteral("无法删除该关键词，可能是系统预设的关键词。\n您可以尝试编辑其状态来禁用该关键词。"));
    } else {
        plainWarning(this, QStringLiteral("错误"), errorMessage);
    }
}

bool KeywordManagerDialog::isOwnFailure() const
{
    const QString type = m_client ? m_client->failedRequestType() : QString();
    if (type.isEmpty())
        return true;
    switch (m_pending) {
    case Pending::Load:
        return type == QLatin1String("getKeywords");
    case Pending::Add:
        return type == QLatin1String("addKeyword");
    case Pending::Update:
        return type == QLatin1String("updateKeyword");
    case Pending::Delete:
        return type == QLatin1String("deleteKeyword");
    case Pending::None:
        break;
    }
    return false;
}

void KeywordManagerDialog::onTransportError(const QString &errorMessage)
{
    onApiError(errorMessage);
}

void KeywordManagerDialog::onRequestTimeout()
{
    if (m_pending == Pending::Load)
        m_pending = Pending::None;
    setBusy(false);
    m_status->setText(QStringLiteral("请求超时"));
    QMessageBox::warning(this, QStringLiteral("超时"), QStringLiteral("请求超时，请检查网络连接或稍后重试。"));
}

// --- file ---

void KeywordManagerDialog::onExportButtonClicked()
{
    if (m_busy)
        return;
    if (m_table->rowCount() == 0) {
        QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("没有关键词可以导出"));
        return;
    }
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出关键词"), QStringLiteral("keywords.txt"),
                                                      QString::fromUtf8(kFileFilter));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        QMessageBox::warning(this, QStringLiteral("错误"), QStringLiteral("无法创建文件"));
        return;
    }
    QStringList rows;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        if (const QTableWidgetItem *item = m_table->item(row, 0))
            rows << item->text();
    }
    // A full disk or a lost share shows up only when the data is pushed out.
    const bool written = writeKeywordLines(file, rows) && file.flush();
    const QString error = file.errorString();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        QMessageBox::warning(this, QStringLiteral("错误"), QStringLiteral("关键词导出失败: %1").arg(error));
        return;
    }
    QMessageBox::information(this, QStringLiteral("成功"), QStringLiteral("关键词导出成功"));
}

void KeywordManagerDialog::onImportButtonClicked()
{
    if (m_busy)
        return;
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("导入关键词"), QString(), QString::fromUtf8(kFileFilter));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QMessageBox::warning(this, QStringLiteral("错误"), QStringLiteral("无法打开文件"));
        return;
    }
    const QStringList lines = readKeywordLines(file);
    file.close();
    if (lines.isEmpty()) {
        QMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("文件中没有找到有效的关键词"));
        return;
    }
    if (!requireClient())
        return;
    setBusy(true);
    m_status->setText(QStringLiteral("正在导入关键词 (0/%1)...").arg(lines.size()));
    m_importLines = lines;
    m_importIndex = 0;
    m_importSuccesses = 0;
    m_importFailures = 0;
    importNextKeyword();
}

void KeywordManagerDialog::importNextKeyword()
{
    while (m_importIndex < m_importLines.size()) {
        const QString k = m_importLines.at(m_importIndex);
        m_status->setText(
            QStringLiteral("正在导入关键词 (%1/%2): %3").arg(m_importIndex + 1).arg(m_importLines.size()).arg(k));
        bool duplicate = false;
        for (const KeywordData &stored : m_keywords) {
            if (stored.keyword == k) {
                duplicate = true;
                break;
            }
        }
        if (k.size() > kMaxKeywordLength || !isValidKeyword(k) || duplicate) {
            ++m_importFailures;
            ++m_importIndex;
            continue;
        }
        send(Pending::Add);
        m_client->addKeyword(k, true, false);
        return;
    }
    const int successes = m_importSuccesses;
    const int failures = m_importFailures;
    m_importLines.clear();
    m_importIndex = 0;
    m_importSuccesses = 0;
    m_importFailures = 0;
    m_pending = Pending::None;
    setBusy(false);
    QMessageBox::information(this, QStringLiteral("导入结果"),
                             QStringLiteral("导入完成\n成功: %1 个\n失败: %2 个").arg(successes).arg(failures));
}
