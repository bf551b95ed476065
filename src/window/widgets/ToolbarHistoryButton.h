#pragma once

#include "ui/widgets/RoundButton.h"

#include <QtCore/QPointer>
#include <QtGui/QColor>

class QMenu;

namespace wf {

class BrowserState;

/// The toolbar's 30 px round glyph button: the symbol at 13 px centred on a circle that is
/// also where it takes clicks. Subclasses say the colours. GUI thread.
class ToolbarCircleButton : public RoundButton
{
    Q_OBJECT
public:
    static constexpr int kSize = 30;

    ToolbarCircleButton(const QString &symbol, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    virtual QColor glyphColor() const = 0;
    /// Transparent: no circle.
    virtual QColor circleColor() const = 0;

    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
};

/// The toolbar's start button ("house.fill", tooltip "Home"). On the start page it is drawn
/// selected and only ends a running search; elsewhere it takes the pane to the start page,
/// the folder left becoming the newest back entry. GUI thread.
class StartButton : public ToolbarCircleButton
{
    Q_OBJECT
public:
    explicit StartButton(BrowserState *state, QWidget *parent = nullptr);

    bool isOnStartPage() const;
    void goToStart();

    QColor glyphColor() const override;
    QColor circleColor() const override;

private:
    QPointer<BrowserState> m_state;
};

/// The toolbar's back or forward button: one step through the pane's history, disabled while
/// its stack is empty; a right click lists the stack (HistoryMenuEntries) to jump there.
/// Tooltip "Back (Ctrl+[) · Right-click for history" with the binding in force. GUI thread.
class ToolbarHistoryButton : public ToolbarCircleButton
{
    Q_OBJECT
public:
    enum class Direction { back, forward };

    ToolbarHistoryButton(Direction direction, BrowserState *state, QWidget *parent = nullptr);

    Direction direction() const { return m_direction; }
    /// Clears `menu` and lists the history in it; "No history yet", disabled, when there is none.
    void fillMenu(QMenu *menu) const;

    QColor glyphColor() const override;
    QColor circleColor() const override;

protected:
    /// Takes the context menu while disabled too, which QWidget would drop.
    bool event(QEvent *event) override;

private:
    const QList<QUrl> &stack() const;
    void refresh();

    Direction m_direction;
    QPointer<BrowserState> m_state;
};

} // namespace wf
