#pragma once

// Web pages handed to the user's browser. The desktop may have none set up: a page that did
// not open is said where the user looks (a status line or a box), not only in the log.

#include <QString>
#include <QUrl>

namespace browserlink {

// Hands url to the desktop's browser; false when nothing took it.
bool open(const QUrl &url);

// What is said when url did not open.
QString notOpenedText(const QUrl &url);

} // namespace browserlink
