#pragma once

#include <QTableWidget>

class CustomTooltipWidget;
class QTimer;

// A news table that shows item tool tips in its own styled pop-up, below the pointer and
// stretched from the row's left edge to near the right edge of the main window.
class CustomTableWidget : public QTableWidget {
    Q_OBJECT
public:
    explicit CustomTableWidget(QWidget *parent = nullptr);
    ~CustomTableWidget() override;

    // Shows text for the row under globalPos (screen coordinates); nothing without an item there.
    void showTooltip(const QString &text, const QPoint &globalPos);
    void hideTooltip();

    CustomTooltipWidget *tooltipWindow() const { return m_tooltip; }

protected:
    void leaveEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    CustomTooltipWidget *m_tooltip = nullptr;
    QTimer *m_hideTimer = nullptr;
};
