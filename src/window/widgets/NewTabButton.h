#pragma once

#include "ui/widgets/RoundButton.h"

namespace wf {

class AppState;

/// The plus button that opens a new tab: a 28 × 34 button after the pills in the tab strip, or
/// a 36 × 36 chip in the toolbar. Its tooltip names the New Tab shortcut in force and follows
/// changes of the shortcut settings. GUI thread.
class NewTabButton : public RoundButton
{
    Q_OBJECT
public:
    /// `app` is the window's state (not owned; it outlives the button).
    NewTabButton(AppState &app, bool chip, QWidget *parent = nullptr);

    bool isChip() const { return m_chip; }
    /// The chip's tint: strip 0, hovered 0.09; chip 0.1, hovered 0.14.
    double chipTint() const;

    /// "New Tab (Ctrl+T)": the shortcut in force for the New Tab command, empty parentheses
    /// without one.
    static QString toolTipText();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void addTab();

    AppState &m_app;
    bool m_chip = false;
};

} // namespace wf
