#include "browser/FoldedNames.h"

#include <algorithm>

namespace wf {

namespace {

quint8 bucket(char16_t unit)
{
    return quint8(unit ^ (unit >> 8));
}

} // namespace

FoldedNames::FoldedNames(const QList<FileItem> &items)
{
    qsizetype length = 0;
    for (const FileItem &item : items)
        length += item.name.size() + 1;
    m_joined.reserve(length);
    m_starts.reserve(std::size_t(items.size()) + 1);
    for (const FileItem &item : items) {
        m_starts.push_back(m_joined.size());
        // Folded one by one: lower-casing may lengthen a name, which would shift the offsets
        // of the names after it.
        m_joined += item.name.toLower();
        m_joined += QLatin1Char('/');
    }
    m_starts.push_back(m_joined.size());
    for (const QChar c : std::as_const(m_joined))
        ++m_counts[bucket(c.unicode())];
}

qsizetype FoldedNames::rarestPosition(QStringView text) const
{
    qsizetype rarest = 0;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (m_counts[bucket(text[i].unicode())] < m_counts[bucket(text[rarest].unicode())])
            rarest = i;
    }
    return rarest;
}

QBitArray FoldedNames::containing(const QString &loweredText) const
{
    const qsizetype count = qsizetype(m_starts.size()) - 1;
    QBitArray found(count < 0 ? 0 : count);
    if (count <= 0 || loweredText.isEmpty())
        return found;
    const QStringView joined(m_joined);
    const qsizetype anchor = rarestPosition(loweredText);
    const QChar anchorChar = loweredText[anchor];
    auto next = m_starts.begin();
    qsizetype from = 0;
    for (;;) {
        // The next place where the rarest character stands where the text would have it.
        const qsizetype at = joined.indexOf(anchorChar, from + anchor);
        if (at < 0)
            break;
        from = at - anchor;
        if (joined.mid(from, loweredText.size()) != loweredText) {
            ++from;
            continue;
        }
        // The name holding the match: the last one that begins at or before it.
        next = std::upper_bound(next, m_starts.end(), from);
        const qsizetype item = qsizetype(next - m_starts.begin()) - 1;
        const qsizetype nameEnd = *next - 1; // its "/"
        if (from + loweredText.size() <= nameEnd) {
            found.setBit(item);
            from = *next; // one match is enough: on to the next name
        } else {
            ++from; // ran over into the next name; look again from the next character
        }
    }
    return found;
}

} // namespace wf
