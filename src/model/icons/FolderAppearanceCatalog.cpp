/*
 * Builds the picker's emoji and symbol lists on first use and filters the symbols by a typed
 * query. Both lists are function-local statics, so concurrent first calls are safe and the
 * returned references stay valid.
 */
#include "model/icons/FolderAppearanceCatalog.h"

#include "platform/SymbolNames.h"

#include <QtCore/QSet>

#include <unicode/uchar.h>

namespace wf::FolderAppearanceCatalog {

const QStringList &emoji()
{
    static const QStringList catalog = [] {
        QStringList list;
        QSet<char32_t> taken;
        for (const CodePointRange &range : kEmojiRanges) {
            for (char32_t c = range.first; c <= range.last; ++c) {
                if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
                    continue;
                // Overlapping ranges make the set necessary: U+1F980 lies in both the second and
                // the fourth range and is kept at its place in the second.
                if (!u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI_PRESENTATION) || taken.contains(c))
                    continue;
                taken.insert(c);
                list.append(QString::fromUcs4(&c, 1));
            }
        }
        return list;
    }();
    return catalog;
}

const QStringList &symbols()
{
    // first() requires the table to hold at least kSymbolCount names.
    static const QStringList catalog = platform::SymbolNames::knownSymbols().first(kSymbolCount);
    return catalog;
}

QString trimmedSpacesAndTabs(QStringView text)
{
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.sliced(start, end - start).toString();
}

QStringList filteredSymbols(QStringView query)
{
    const QString needle = trimmedSpacesAndTabs(query).toLower();
    if (needle.isEmpty())
        return symbols();
    QStringList matching;
    for (const QString &name : symbols()) {
        // Only the query is lower-cased and the match is case-sensitive, so names are findable by
        // their lower-case parts.
        if (name.contains(needle))
            matching.append(name);
    }
    return matching;
}

} // namespace wf::FolderAppearanceCatalog
