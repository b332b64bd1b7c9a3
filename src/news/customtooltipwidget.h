#pragma once

#include <QLabel>
#include <QPoint>
#include <QRect>

// Where a news-table tooltip goes. x0 is the global x of the row's left edge, windowRight the
// last pixel column of the main window's frame, pointer the global pointer position, height the
// tooltip's height and workArea the available geometry of the table's screen.
namespace tooltipplacement {
constexpr int kMinimumWidth = 150;
int width(int x0, int windowRight);
QPoint position(int x0, const QPoint &pointer, int height, const QRect &workArea);
}

// The styled, word-wrapped tooltip window of a news table. Its text is always plain text:
// it is measured and drawn as such.
class CustomTooltipWidget : public QLabel {
    Q_OBJECT
public:
    explicit CustomTooltipWidget(QWidget *parent = nullptr);
    ~CustomTooltipWidget() override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
