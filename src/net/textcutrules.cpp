#include "textcutrules.h"

namespace textcut {

QString cut(const QString &text, int maxLength)
{
    if (text.size() <= maxLength)
        return text;
    int keep = qMax(0, maxLength);
    if (keep > 0 && text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + QStringLiteral("…");
}

} // namespace textcut
