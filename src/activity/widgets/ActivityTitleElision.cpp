#include "activity/widgets/ActivityTitleElision.h"

namespace wf {

QString activityTitleElided(const QString &title, const QFontMetricsF &metrics, qreal width)
{
    if (metrics.horizontalAdvance(title) <= width)
        return title;
    const qsizetype open = title.indexOf(u'\u201C');
    const qsizetype close = open >= 0 ? title.indexOf(u'\u201D', open + 1) : -1;
    if (close > open + 1) {
        const QString before = title.left(open + 1);
        const QString name = title.mid(open + 1, close - open - 1);
        const QString after = title.mid(close);
        const qreal room = width - metrics.horizontalAdvance(before) - metrics.horizontalAdvance(after);
        // Room for a few of the name's letters around the ellipsis, or the name says nothing.
        if (room >= metrics.horizontalAdvance(QStringLiteral("W\u2026W"))) {
            const QString cut = metrics.elidedText(name, Qt::ElideMiddle, room);
            if (!cut.isEmpty() && metrics.horizontalAdvance(before + cut + after) <= width)
                return before + cut + after;
        }
    }
    return metrics.elidedText(title, Qt::ElideRight, width);
}

} // namespace wf
