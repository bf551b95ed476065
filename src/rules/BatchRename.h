#pragma once

#include "model/RawValue.h"

#include <QtCore/QString>

#include <optional>
#include <utility>

/// The rule behind the batch rename sheet: the options a person picks, and the one function that
/// turns an item's name and its place in the batch into its new name. It touches no file and
/// keeps no state: the sheet calls it for the preview on every keystroke and again, with the
/// same arguments, when it renames, and both answers are the same. Pure; any thread but title(),
/// which translates.
namespace wf::BatchRename {

/// Which of the four rules applies.
enum class Mode { replace, add, sequence, caseStyle };
/// Where added text or a number goes.
enum class Position { prefix, suffix };
/// The letter case a name gets.
enum class CaseStyle { lower, upper, title, capitalize };

/// The options of one batch rename; never stored. The defaults are the sheet's every start.
struct Options {
    Mode mode = Mode::replace;
    QString find;
    QString replaceWith;
    QString addText;
    Position addPosition = Position::suffix;
    QString baseName;      ///< the common name of numbering; empty keeps each item's own
    qint64 startNumber = 1;
    qint64 padding = 2;    ///< the least number of digits, the sign counted; below 2 means 1
    Position sequencePosition = Position::suffix;
    CaseStyle caseStyle = CaseStyle::lower;
    friend bool operator==(const Options &, const Options &) = default;
};

/// The new name of the item `name` (the last path component, as the disk gave it) at 0-based
/// position `index` of the batch. A folder (`isFolder`) has no extension: its whole name is the
/// base. Only what the options touch changes: every other code unit, a byte that is not UTF-8
/// among them, stays as it was. Nothing when the numbering overflows; otherwise always a name,
/// unchecked (empty, "/" in it or taken: the sheet refuses it).
std::optional<QString> newName(const QString &name, qint64 index, const Options &options, bool isFolder = false);

/// The name as base and extension, by the app's one extension rule (FileOperations::splitExtension):
/// "archive.tar.gz" splits off "gz", ".profile" and "draft." have none.
std::pair<QString, QString> splitExtension(const QString &name);
/// The base, a dot and the extension; the base alone for no extension.
QString joinExtension(const QString &base, const QString &extension);

/// The translated titles of the cases (the sheet's segments).
QString title(Mode mode);
QString title(Position position);
QString title(CaseStyle style);

} // namespace wf::BatchRename

namespace wf {

template<>
inline constexpr auto rawValueTable<BatchRename::Mode> = std::to_array<RawValueEntry<BatchRename::Mode>>({
    {BatchRename::Mode::replace, "Find & Replace"},
    {BatchRename::Mode::add, "Add Text"},
    {BatchRename::Mode::sequence, "Numbering"},
    {BatchRename::Mode::caseStyle, "Case"},
});

template<>
inline constexpr auto rawValueTable<BatchRename::Position> = std::to_array<RawValueEntry<BatchRename::Position>>({
    {BatchRename::Position::prefix, "Before name"},
    {BatchRename::Position::suffix, "After name"},
});

template<>
inline constexpr auto rawValueTable<BatchRename::CaseStyle> = std::to_array<RawValueEntry<BatchRename::CaseStyle>>({
    {BatchRename::CaseStyle::lower, "lowercase"},
    {BatchRename::CaseStyle::upper, "UPPERCASE"},
    {BatchRename::CaseStyle::title, "Title Case"},
    {BatchRename::CaseStyle::capitalize, "Capitalize"},
});

} // namespace wf
