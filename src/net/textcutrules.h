#pragma once

// How the service readers cut a text that is longer than its field can show: no reply can
// make a label, a row or a list entry cost megabytes.

#include <QString>

namespace textcut {

// text itself when it has at most maxLength characters; else its first maxLength characters
// (one less when the last would split a surrogate pair) followed by "…".
QString cut(const QString &text, int maxLength);

} // namespace textcut
