#pragma once

#include <QtWidgets/QWidget>

namespace wf {

/// The themed wrapper around a window's or a panel's content. Under a theme it gives
/// everything below it the theme's text levels, accent and tint through the palette: primary
/// text as the window, button and text colours, tertiary text as the placeholder and disabled
/// text, the accent as highlight and link, and the on-accent colour as highlighted text.
/// Secondary text has no palette role; widgets that draw it read the theme service. Under the
/// system look the content takes the application palette unchanged.
///
/// A theme switch re-applies the palette and repaints the whole subtree without rebuilding
/// it. With rebuildsOnChange every widget below is also repolished and relaid out, as if built
/// afresh under the new theme; widgets that keep a value derived from the theme re-read it on
/// the theme service's change signal (see followTheme()). GUI thread.
class ThemedRoot : public QWidget
{
    Q_OBJECT
public:
    ThemedRoot(QWidget *content, bool rebuildsOnChange, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    bool rebuildsOnChange() const { return m_rebuildsOnChange; }

    /// The palette roles a theme sets (nothing set under the system look). Any thread.
    static QPalette themedPalette();

private:
    void applyTheme();

    QWidget *m_content;
    bool m_rebuildsOnChange;
};

} // namespace wf
