#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QStringView>

#include <array>

namespace wf {

/// What the folder appearance picker offers: the emoji and the symbol names, and the search
/// over the symbols. Any thread; pure but for the emoji, which ask the Unicode tables of the
/// ICU the app runs with, so the list follows the system's Unicode version.
namespace FolderAppearanceCatalog {

/// A closed range of code points.
struct CodePointRange {
    char32_t first;
    char32_t last;
};

/// The blocks the emoji are taken from, in the order they are offered: faces first, then
/// people's gestures, animals, food, travel, and so on. Some overlap.
inline constexpr std::array<CodePointRange, 15> kEmojiRanges{{
    {0x1F600, 0x1F64F}, {0x1F90C, 0x1F9FF}, {0x1F400, 0x1F43F}, {0x1F980, 0x1F9AE}, {0x1F330, 0x1F37F},
    {0x1F950, 0x1F96F}, {0x1F680, 0x1F6D2}, {0x1F30D, 0x1F320}, {0x1F3A0, 0x1F3FF}, {0x1F4A0, 0x1F4FF},
    {0x1F500, 0x1F53D}, {0x1F5FB, 0x1F5FF}, {0x2600, 0x26FF}, {0x2700, 0x27BF}, {0x1FA70, 0x1FAFF},
}};

/// How many symbols the picker offers: the first names of the symbol table.
inline constexpr qsizetype kSymbolCount = 117;

/// One string per code point of the ranges, in their order, whose Emoji_Presentation
/// property is true, each taken once (from the first range that holds it). Surrogates and
/// values above U+10FFFF are skipped. Built on first use and kept.
const QStringList &emoji();

/// The symbol names offered, in order: the first kSymbolCount of the symbol table.
const QStringList &symbols();

/// `text` without the spaces and tabs at either end; line breaks and other white space stay.
QString trimmedSpacesAndTabs(QStringView text);

/// The symbols containing the query, trimmed of spaces and tabs and lower-cased, in order;
/// every symbol for an empty query.
QStringList filteredSymbols(QStringView query);

} // namespace FolderAppearanceCatalog
} // namespace wf
