#pragma once

// Rules of the settings dialog's looks: the width it opens with and the text of its colour
// buttons. Pure functions, no widgets.

#include <QSize>
#include <QString>

namespace configdialogrules {

// The opening size: the preferred one, widened to what the tab bar needs to show every tab
// (tabsWidth: its size hint and what lies around it), and never beyond the screen's available
// size (a side of 0 or less: not known); past that the tab bar scrolls.
QSize dialogSize(const QSize &preferred, int tabsWidth, const QSize &available);

// The text colour that reads on an opaque "#rrggbb" background: "black" on light colours,
// "white" on dark ones, by whichever contrasts more with the colour's perceived luminance.
// Empty for any other text ("transparent"): the button then shows what lies behind it, and the
// look's own text colour is the readable one.
QString readableTextColor(const QString &background);

// A colour button's style sheet: the colour as its background, with the readable text colour.
QString colorButtonStyle(const QString &background);

} // namespace configdialogrules
