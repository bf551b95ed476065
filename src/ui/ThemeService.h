#pragma once

#include "model/icons/IconImage.h"
#include "ui/AppTheme.h"
#include "model/SystemColors.h"
#include "ui/ThemeColors.h"
#include "model/TagColor.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <atomic>
#include <optional>

namespace wf {

/// The theme in force: a built-in AppTheme and its colours, or none for the system look, where
/// every colour falls back to the light or dark system table (SystemColors).
///
/// One process-wide instance living on the GUI thread. It starts from the theme stored under
/// "Wrenfold.settings.theme"; apply() changes it, stores the choice, empties the icon caches
/// and sets the application's light or dark palette. Views read it while they paint.
///
/// current() and colors() may be read on any thread (icons are composed on the pools); the
/// theme changes on the GUI thread only. The two folder-icon functions read an immutable
/// snapshot of the theme, published under a lock, and never the object.
class ThemeService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ColorScheme colorScheme READ colorScheme NOTIFY colorSchemeChanged)
public:
    static constexpr char kThemeKey[] = "Wrenfold.settings.theme";
    static constexpr char kAppearanceKey[] = "Wrenfold.settings.appearance";

    static ThemeService &shared();
    /// Installs the theme's answers to the file model's icons and badges (ModelTheme): the
    /// scheme, colours, folder tints and tag colours of this service. Called at start
    /// (AppMain), when the service is made, and by tests that check icons or badges under a
    /// theme.
    static void installFileModelHooks();

    /// The theme in force, or none under the system look.
    std::optional<AppTheme> current() const;
    /// Its colours; none exactly when current() is none.
    std::optional<ThemeColors> colors() const;

    /// Makes a theme (or none, the system look) the one in force: stores its id (or ""),
    /// empties the icon caches and applies the appearance. Applying the theme already in force
    /// does nothing at all. GUI thread.
    void apply(const std::optional<AppTheme> &theme);

    /// Sets the application's light or dark side: the theme's, else the appearance setting's.
    /// GUI thread.
    void applyAppearance();

    /// The theme stored in the defaults: none when absent, empty or unknown. Any thread.
    static std::optional<AppTheme> storedTheme();

    /// Fills under a theme, else the flat system fills of the side in force. Any thread.
    static QColor windowStyle();
    static QColor floatingStyle();
    static QColor controlStyle();
    static QColor controlHoverStyle();

    /// Colours under a theme, else the system colours of the side in force. Any thread.
    static QColor alternateRowColor();
    static QColor separatorColor();
    static QColor contentColor();
    static QColor tagColor(TagColor color);

    /// The theme's "folder" icon, tinted with the theme's accent under a theme and plain under
    /// the system look. Made once per theme. Never fails (a transparent square when no
    /// installed theme has a folder icon). Any thread.
    static IconImage tintedFolderIcon();

    /// A folder's own icon as the theme draws it: none under the system look; under a theme,
    /// the tinted folder icon for the stock folder icon, the icon tinted with the accent for
    /// one coloured like the stock folder, and none for any other icon. Compares 24 × 24
    /// renditions. Any thread.
    static std::optional<IconImage> tintedFolderLikeIcon(const IconImage &icon);

    /// Turns the comparison of tintedFolderLikeIcon() off (it then answers none), for
    /// measuring what it costs.
    static void setFolderLikeAnalysisEnabledForTesting(bool enabled);
    /// How many times the stock folder icon was analysed in this process.
    static int referenceAnalysisCountForTesting();

    /// Light or dark, judged from the application palette's window colour.
    ColorScheme colorScheme() const { return m_scheme.load(std::memory_order_relaxed); }

Q_SIGNALS:
    /// The theme in force changed (emitted only on a change).
    void currentChanged();
    /// The colours were set (emitted on every set, also when equal).
    void colorsChanged();
    void colorSchemeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ThemeService();
    void setCurrent(const std::optional<AppTheme> &theme);
    void setColors(const std::optional<ThemeColors> &colors);
    void followApplicationPalette(); // GUI thread
    void followDesktopScheme();      // GUI thread
    void updateColorScheme();        // GUI thread

    std::atomic<ColorScheme> m_scheme{ColorScheme::light};
    QPointer<QObject> m_desktop; ///< the desktop scheme being followed
};

} // namespace wf
