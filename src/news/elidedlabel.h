#pragma once

#include <QLabel>

// A one-line label that may be narrower than its text: it then shows as much as fits,
// ending in "…", and its tool tip shows the whole text. text() stays the whole text.
// Rich text keeps its colours when cut.
class ElidedLabel final : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;
    // Whether the text is cut at the present width.
    bool isElided() const;
    // The whole text without markup, as the tool tip shows it.
    QString plainText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
};
