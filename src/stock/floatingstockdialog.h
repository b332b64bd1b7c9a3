#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>

class QLabel;
class QPushButton;
class QVBoxLayout;

// The frame the two floating stock dialogs share: a frameless tool window that stays on
// top, with a 30-pixel title bar (title and "×") by which alone it is dragged. A drag makes
// the place the user's own; "×" hides the dialog.
class FloatingStockDialog : public QDialog {
    Q_OBJECT
public:
    explicit FloatingStockDialog(const QString &title, QWidget *parent = nullptr);

    bool hasUserPosition() const { return hasCustomPosition; }

protected:
    // Available geometry of the primary screen.
    static QRect availableArea();
    // The dialog's layout, holding the title bar; the content goes below it.
    QVBoxLayout *frameLayout() const { return m_frameLayout; }
    // The title bar and the frame in the background colour.
    void applyFrameStyle(const QString &background);
    // Takes a stored position when it counts as one.
    void takeStoredPosition(const QPoint &stored);
    // The custom position, pulled inside the available area and kept as the new one.
    void moveToCustomPosition();

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

    QWidget *titleBar = nullptr;
    QLabel *titleLabel = nullptr;
    QPushButton *closeButton = nullptr;
    bool hasCustomPosition = false;
    QPoint customPosition;

private:
    QVBoxLayout *m_frameLayout = nullptr;
    bool dragging = false;
    QPoint dragOffset;
};
