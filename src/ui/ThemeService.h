#pragma once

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
