#include "ui/ThemePreview.h"

#include "ui/AppTheme.h"

namespace wf {

ThemePreview::ThemePreview(QColor sidebar, QColor content, QColor row, QColor text, QColor accent, QColor onAccent,
                           std::optional<QList<QColor>> backdrop)
    : sidebar(sidebar)
    , content(content)
    , row(row)
    , text(text)
    , accent(accent)
    , onAccent(onAccent)
    , backdrop(std::move(backdrop))
{
}

ThemePreview::ThemePreview(const AppTheme &theme)
    : sidebar(color(theme.surfaces.sidebar))
    , content(color(theme.surfaces.content))
    , row(color(theme.surfaces.alternateRow))
    , text(color(theme.text.secondary))
    , accent(color(theme.selection.active))
    , onAccent(color(theme.text.onAccent))
{
    if (theme.backdrop)
        backdrop = QList<QColor>{color(theme.backdrop->from), color(theme.backdrop->to)};
}

QColor ThemePreview::color(quint32 rgb)
{
    return QColor::fromRgb((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
}

} // namespace wf
