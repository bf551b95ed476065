#pragma once

#include "model/FileItem.h"

#include <QtCore/QBitArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <array>
#include <vector>

namespace wf {

/// The lower-cased names of a listing, kept to answer the search field keystroke after
/// keystroke: the names are folded once, into one text with "/" between them (a character no
/// name holds), which a single pass searches much as grep searches a file, instead of one
/// search per name. The pass looks for the text's rarest character in the names (a vector scan)
/// and compares the whole text only where that character occurs. Built once per version of a
/// listing; O(total length) to build and to search. Pure; any thread, one thread at a time.
class FoldedNames
{
public:
    FoldedNames() = default;
    explicit FoldedNames(const QList<FileItem> &items);

    /// Bit i is set when the lower-cased name of item i contains `loweredText` (already
    /// lower-cased, not empty). A match never spans two names.
    QBitArray containing(const QString &loweredText) const;

private:
    /// Where to anchor the search: the position in `text` of its character that occurs least
    /// often in the names (as far as the rough counts tell).
    qsizetype rarestPosition(QStringView text) const;

    QString m_joined;
    std::vector<qsizetype> m_starts; ///< where each name begins, then one past the end
    /// Occurrences of the characters of the names, by the low byte of the code unit folded
    /// with the high byte: exact for Latin-1, shared by a few characters elsewhere.
    std::array<quint32, 256> m_counts{};
};

} // namespace wf
