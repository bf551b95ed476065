#include "ui/WordElision.h"

#include <QtCore/QList>
#include <QtGui/QFontMetricsF>

namespace wf {

namespace {

/// Where each word starts and ends, in order.
struct Word {
    qsizetype start, end;
};

QList<Word> wordsOf(const QString &text)
{
    QList<Word> words;
    qsizetype at = 0;
    while (at < text.size()) {
        while (at < text.size() && text.at(at).isSpace())
            ++at;
        const qsizetype start = at;
        while (at < text.size() && !text.at(at).isSpace())
            ++at;
        if (at > start)
            words.append({start, at});
    }
    return words;
}

} // namespace

QString elidedAtWordsInMiddle(const QString &text, const QFontMetricsF &metrics, double width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString middle = metrics.elidedText(text, Qt::ElideMiddle, width);
    const QList<Word> words = wordsOf(text);
    const QString ellipsis = QStringLiteral(" \u2026 ");
    // Keep `lead` words from the start and `trail` from the end, one word at least dropped.
    QString best;
    qsizetype bestKept = 0;
    qsizetype bestTrail = 0;
    const qsizetype count = words.size();
    for (qsizetype lead = 1; lead + 1 < count; ++lead) {
        const QString head = text.left(words[lead - 1].end);
        // A longer head only grows: once it fits with no tail of one word, none will.
        if (metrics.horizontalAdvance(head + ellipsis + text.mid(words[count - 1].start)) > width)
            break;
        for (qsizetype trail = 1; lead + trail < count; ++trail) {
            const QString tail = text.mid(words[count - trail].start);
            const QString cut = head + ellipsis + tail;
            // A longer tail only grows.
            if (metrics.horizontalAdvance(cut) > width)
                break;
            const qsizetype kept = head.size() + tail.size();
            if (kept > bestKept || (kept == bestKept && trail > bestTrail)) {
                best = cut;
                bestKept = kept;
                bestTrail = trail;
            }
        }
    }
    if (best.isEmpty() || metrics.horizontalAdvance(best) < width / 2)
        return middle;
    return best;
}

QString elidedAtWordEnd(const QString &text, const QFontMetricsF &metrics, double width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString ellipsis = QStringLiteral("\u2026");
    const QList<Word> words = wordsOf(text);
    // A longer head only grows: the last head that fits is the one kept.
    QString best;
    for (qsizetype kept = 1; kept < words.size(); ++kept) {
        const QString cut = text.left(words[kept - 1].end) + ellipsis;
        if (metrics.horizontalAdvance(cut) > width)
            break;
        best = cut;
    }
    if (best.isEmpty() || metrics.horizontalAdvance(best) < width / 2)
        return metrics.elidedText(text, Qt::ElideRight, width);
    return best;
}

} // namespace wf
