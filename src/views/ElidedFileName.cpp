#include "views/ElidedFileName.h"

#include <QtGui/QFontMetricsF>

#include <optional>

namespace wf {

namespace {

const QChar kEllipsis(0x2026);

/// Whether a cut at `at` keeps every character whole: it falls neither inside a surrogate pair
/// nor before a mark of the character ahead of it.
bool cutsCleanly(const QString &text, qsizetype at)
{
    if (at <= 0 || at >= text.size())
        return true;
    const QChar c = text.at(at);
    if (c.isLowSurrogate())
        return false;
    const char32_t scalar = c.isHighSurrogate() && at + 1 < text.size() ? QChar::surrogateToUcs4(c, text.at(at + 1)) : c.unicode();
    return !QChar::isMark(scalar);
}

/// Where the tail a cut keeps begins: the first digit of the stem's ending made of digits and
/// the spaces and signs between them ("4821" of "IMG_4821", "4821 (2)", "10.15.32"); none
/// when the stem ends in a letter or holds no such digits.
std::optional<qsizetype> numberStart(const QString &name, qsizetype extension)
{
    std::optional<qsizetype> first;
    for (qsizetype at = extension; at > 0; --at) {
        const QChar c = name.at(at - 1);
        if (c.isLetter())
            break;
        if (c.isDigit())
            first = at - 1;
    }
    return first;
}

} // namespace

QString elidedFileName(const QString &name, const QFontMetricsF &metrics, double width)
{
    if (metrics.horizontalAdvance(name) <= width)
        return name;
    const qsizetype dot = name.lastIndexOf(u'.');
    const qsizetype extension = dot > 0 ? dot : name.size();
    std::optional<qsizetype> tailStart = numberStart(name, extension);
    if (!tailStart)
        return metrics.elidedText(name, Qt::ElideMiddle, width);

    // The digits give up their first ones until the ellipsis and the tail fit.
    const auto fits = [&](const QString &text) { return metrics.horizontalAdvance(text) <= width; };
    while (*tailStart < extension && (!fits(kEllipsis + name.mid(*tailStart)) || !cutsCleanly(name, *tailStart)))
        ++*tailStart;
    const QString tail = name.mid(*tailStart);
    if (!fits(kEllipsis + tail))
        return metrics.elidedText(name, Qt::ElideMiddle, width);

    // The longest head that fits beside them; the whole of it does not, or the name would.
    qsizetype low = 0;
    qsizetype high = *tailStart;
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (fits(name.left(middle) + kEllipsis + tail))
            low = middle;
        else
            high = middle - 1;
    }
    while (low > 0 && !cutsCleanly(name, low))
        --low;
    return name.left(low) + kEllipsis + tail;
}

} // namespace wf
