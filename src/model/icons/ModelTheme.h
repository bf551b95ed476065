#pragma once

#include "model/SystemColors.h"
#include "model/TagColor.h"
#include "model/icons/IconImage.h"

#include <QtGui/QColor>

#include <functional>
#include <optional>

namespace wf {

/// What the file model's icons and badges ask of the theme in force. The theme service, above
/// the model, answers: it installs its answers at start (ThemeService::installFileModelHooks(),
/// from AppMain); until then every answer is the light system look's with no theme, so the
/// model works without the theme service.
///
/// Any thread: install() publishes a whole new set at once, and a reader keeps the set it read.
struct ModelTheme {
    /// The four colours of a theme the badges draw with.
    struct Colors {
        QColor window;
        QColor text;
        QColor textTertiary;
        QColor accent;
    };

    /// Light or dark.
    std::function<ColorScheme()> colorScheme;
    /// The theme's colours; none under the system look.
    std::function<std::optional<Colors>()> colors;
    /// The folder icon, tinted under a theme.
    std::function<IconImage()> tintedFolderIcon;
    /// A folder's own icon as the theme draws it; none when the theme leaves it as it is.
    std::function<std::optional<IconImage>(const IconImage &icon)> tintedFolderLikeIcon;
    /// A colour tag's colour.
    std::function<QColor(TagColor color)> tagColor;

    /// The answers in force: the installed ones, else the system look's.
    static const ModelTheme &shared();
    /// Makes `theme` the answers in force; a member left empty answers as the system look.
    static void install(ModelTheme theme);

    /// The theme's "folder" icon, else the generic folder image: the folder icon of the system
    /// look. Made once.
    static const IconImage &plainFolderIcon();
};

} // namespace wf
