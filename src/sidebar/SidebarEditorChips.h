#pragma once

#include <QtCore/QList>
#include <QtCore/QSize>

#include <optional>

namespace wf {

/// How the sidebar editor's hidden-section chips wrap, like words on lines. Pure.
namespace SidebarEditorChips {

/// The chips of each line, by index, in order: a chip starts a new line only when the line
/// holds one already and line width + spacing + its width exceeds `maxWidth`; an exact fit
/// stays, a chip wider than the width sits alone. Without a width everything is one line.
QList<QList<int>> rows(const QList<QSize> &sizes, std::optional<int> maxWidth, int spacing);

/// Each chip's top-left corner: left to right on its line, tops aligned, lines `spacing` apart.
QList<QPoint> positions(const QList<QSize> &sizes, std::optional<int> maxWidth, int spacing);

/// The size the chips take: the proposed width (or, with none, the widest line) by the lines'
/// heights plus the gaps; no chips give width × 0.
QSize size(const QList<QSize> &sizes, std::optional<int> maxWidth, int spacing);

} // namespace SidebarEditorChips
} // namespace wf
