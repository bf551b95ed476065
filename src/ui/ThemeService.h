#pragma once

#include "model/icons/IconImage.h"
#include "ui/SystemColors.h"
#include "ui/ThemeColors.h"
#include "window/FileContextMenuModel.h"

#include <QtCore/QObject>

#include <atomic>
#include <optional>

namespace wf {

/// The app's theme: the custom palette when one is active, else the system look, light or
/// dark as the application palette is.
///
/// One process-wide instance living on the GUI thread; colors() and tagColor() may be called
/// from any thread (icons are composed on the thread pools).
// TODO(stand-in): custom themes; there is never a custom palette yet.
class ThemeService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ColorScheme colorScheme READ colorScheme NOTIFY colorSchemeChanged)
public:
    static ThemeService &shared();

    /// The active custom palette, or none under the system look.
    std::optional<ThemeColors> colors() const;

    /// The colour a colour tag is drawn in: the custom theme's, else the system colour for
    /// the current light or dark look. Never fails.
    QColor tagColor(FileContextMenuModel::TagColor color) const;

    /// The icon of the folder type: the theme's "folder" icon, tinted with the custom theme's
    /// accent colour when one is active. Never fails (a transparent square when no installed
    /// theme has a folder icon). Any thread.
    IconImage tintedFolderIcon() const;

    /// A folder's own icon as the theme draws it: nothing under the system look; under a
    /// custom theme, the tinted folder icon for the stock folder icon, the icon tinted with
    /// the accent colour for a folder icon coloured like the stock one, and nothing for any
    /// other icon. Any thread.
    std::optional<IconImage> retintedFolderIcon(const IconImage &icon) const;

    /// Light or dark, judged from the application palette's window colour.
    ColorScheme colorScheme() const { return m_scheme.load(std::memory_order_relaxed); }

Q_SIGNALS:
    void colorSchemeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ThemeService();
    void followApplicationPalette(); // GUI thread
    void updateColorScheme();        // GUI thread

    std::atomic<ColorScheme> m_scheme{ColorScheme::light};
};

} // namespace wf
