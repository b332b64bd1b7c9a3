#include "elidedlabel.h"

#include <QAbstractTextDocumentLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolTip>

namespace {

const QChar kEllipsis(0x2026);

bool isRich(const QLabel &label)
{
    return label.textFormat() == Qt::RichText
           || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
}

// The label's rich text in a document, cut after keep characters plus "…" when keep is
// less than the whole.
void fillDocument(QTextDocument &doc, const QLabel &label, int keep)
{
    doc.setDefaultFont(label.font());
    doc.setDocumentMargin(0);
    doc.setHtml(label.text());
    const int length = doc.characterCount() - 1;
    if (keep >= length)
        return;
    QTextCursor cursor(&doc);
    cursor.setPosition(keep);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.insertText(QString(kEllipsis));
}

} // namespace

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setWordWrap(false);
}

QSize ElidedLabel::minimumSizeHint() const
{
    // The layout may give it little room; the text is cut then, never the other widgets.
    const QSize full = QLabel::minimumSizeHint();
    return QSize(qMin(full.width(), fontMetrics().horizontalAdvance(QStringLiteral("MMMM"))), full.height());
}

QString ElidedLabel::plainText() const
{
    if (!isRich(*this))
        return text();
    QTextDocument doc;
    doc.setHtml(text());
    return doc.toPlainText();
}

bool ElidedLabel::isElided() const
{
    return QLabel::sizeHint().width() > width();
}

void ElidedLabel::paintEvent(QPaintEvent *event)
{
    if (!isElided()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    if (!isRich(*this)) {
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(area, Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
        return;
    }
    // The most characters that fit with the "…" after them.
    QTextDocument doc;
    fillDocument(doc, *this, INT_MAX);
    int low = 0;
    int high = doc.characterCount() - 1;
    while (low < high) {
        const int mid = (low + high + 1) / 2;
        QTextDocument probe;
        fillDocument(probe, *this, mid);
        if (probe.idealWidth() <= area.width())
            low = mid;
        else
            high = mid - 1;
    }
    QTextDocument shown;
    fillDocument(shown, *this, low);
    painter.translate(area.left(), area.top() + (area.height() - shown.size().height()) / 2);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(QPalette::Text, palette().color(foregroundRole()));
    shown.documentLayout()->draw(&painter, context);
}

bool ElidedLabel::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (isElided())
            QToolTip::showText(help->globalPos(), plainText(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QLabel::event(event);
}
