#pragma once

#include "rules/FolderRule.h"

#include <QtCore/QString>

#include <optional>

namespace wf::RuleSentence {

/// A range of a text, in UTF-16 units.
struct Range {
    qsizetype start = 0;
    qsizetype length = 0;
    friend bool operator==(const Range &, const Range &) = default;
};

/// Where `highlight`, trimmed of spaces and tabs, first occurs in `phrase`, blind to letter
/// case and accents as platform::foldedText() is (no locale): "resume" is found in "Résumé",
/// and the range covers the original characters, accents included. None for a highlight of
/// blanks only or one not found. A lone surrogate (a byte that is not UTF-8) matches nothing
/// typed. Pure; any thread.
std::optional<Range> highlighted(const QString &phrase, const QString &highlight);

/// The inks the sentence is drawn in, as rich-text colour names ("#rrggbb", "#aarrggbb").
struct Inks {
    QString phrase;    ///< the conditions and the action
    QString secondary; ///< the template words and the separators
};

/// The yellow at 0.45 behind a marked range.
inline constexpr const char *kHighlightColor = "#73ffcc00";

/// The rule read as one sentence, "If <conditions joined by " and "> then <action>", as rich
/// text for a QLabel: phrases semibold in the phrase ink, each with the first match of
/// `highlight` on a yellow background, template words and separators in the secondary ink.
/// Every phrase is escaped and shown as displayText(), so a folder "<b>x" reads as typed.
/// GUI thread (the action's phrase reads the saved servers).
QString html(const FolderRule &rule, const Inks &inks, const QString &highlight);
/// The same sentence as plain text (what a screen reader reads). GUI thread.
QString plain(const FolderRule &rule);

} // namespace wf::RuleSentence
