#pragma once

#include "net/newsdata.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class ApiClient;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;

// Lists, filters, adds, edits and deletes the user's keywords on the news server, and
// imports and exports them as a text file (UTF-8, one keyword a line).
class KeywordManagerDialog : public QDialog {
    Q_OBJECT
public:
    explicit KeywordManagerDialog(ApiClient *client, QWidget *parent = nullptr);
    ~KeywordManagerDialog() override;

    // Letters, digits and the CJK ideographs U+4E00..U+9FA5, 1 to 15 of them.
    static bool isValidKeyword(const QString &text);
    // The local refusal of a typed keyword (empty, too long, bad characters), or an empty text.
    static QString keywordInputError(const QString &text);
    // The keyword file's lines: trimmed, blank ones skipped, a leading byte-order mark dropped.
    static QStringList readKeywordLines(QIODevice &device);
    static bool writeKeywordLines(QIODevice &device, const QStringList &keywords);

    bool isBusy() const { return m_busy; }
    QList<KeywordData> keywords() const { return m_keywords; }

private slots:
    void onAddButtonClicked();
    void onRemoveButtonClicked();
    void onEditButtonClicked();
    void onImportButtonClicked();
    void onExportButtonClicked();
    void onKeywordDoubleClicked(int row, int column);
    void onSearchTextChanged(const QString &text);
    void onKeywordsReceived(const QList<KeywordData> &keywords);
    void onKeywordAdded(const KeywordData &keyword);
    void onKeywordUpdated(int keywordId);
    void onKeywordDeleted(int keywordId);
    void onApiError(const QString &errorMessage);
    void onRequestTimeout();
    void onTransportError(const QString &errorMessage);

protected:
    void showEvent(QShowEvent *event) override;

private:
    enum class Pending { None, Load, Add, Update, Delete };

    void setupUi();
    bool isOwnFailure() const;
    void loadKeywords();
    void populateTable(const QList<KeywordData> &keywords);
    void addKeywordRow(const KeywordData &keyword);
    void setBusy(bool busy);
    bool validateKeyword(const QString &text, int excludeId);
    void importNextKeyword();
    void send(Pending what);
    // Without a client nothing can be sent: says so and gives false.
    bool requireClient();
    bool importRunning() const { return !m_importLines.isEmpty(); }

    ApiClient *m_client = nullptr;
    QTableWidget *m_table = nullptr;
    QLineEdit *m_input = nullptr;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_removeButton = nullptr;
    QPushButton *m_editButton = nullptr;
    QPushButton *m_importButton = nullptr;
    QPushButton *m_exportButton = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_status = nullptr;
    QList<KeywordData> m_keywords;
    QStringList m_importLines;
    int m_importIndex = 0;
    int m_importSuccesses = 0;
    int m_importFailures = 0;
    bool m_loadedOnce = false;
    QTimer *m_requestTimer = nullptr;
    bool m_busy = false;
    // The request this dialog waits for; results and failures of others change no state here.
    Pending m_pending = Pending::None;
};
