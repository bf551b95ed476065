#pragma once

#include "ui/widgets/CapsuleIconButton.h"
#include "browser/PaneLayout.h"

#include <QtCore/QPointer>

#include <functional>

class QLabel;

namespace wf {

class AppState;

/// The grid of all pane layouts as miniatures, four columns of 58 × 40 cells, the selected
/// layout's cell filled with the selection colour. GUI thread.
class PaneLayoutGrid : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize cellSize{58, 40};
    static constexpr int columns = 4;
    static constexpr int spacing = 6;

    explicit PaneLayoutGrid(PaneLayout selected, QWidget *parent = nullptr);

    PaneLayout selected() const { return m_selected; }
    void setSelected(PaneLayout layout);
    /// The cell of `layout`, for clicks from tests.
    QAbstractButton *cell(PaneLayout layout) const;

Q_SIGNALS:
    void picked(PaneLayout layout);

private:
    PaneLayout m_selected;
    QList<QAbstractButton *> m_cells;
};

/// The toolbar button that shows the window's pane layout and opens a popover of all layouts
/// below itself; picking one closes the popover, then switches the window's layout. GUI thread.
class PaneLayoutPickerButton : public CapsuleIconButton
{
    Q_OBJECT
public:
    /// How long the panes take to change to a picked layout.
    static constexpr int layoutChangeMs = 180;

    explicit PaneLayoutPickerButton(AppState *app, QWidget *parent = nullptr);
    ~PaneLayoutPickerButton() override;

    /// The button's symbol for a layout.
    static QString symbolFor(PaneLayout layout);
    /// Runs `change` as a command's change of the panes of the window `inside` lies in: they
    /// move to their new places over layoutChangeMs, or, where nothing moves (the layout shown
    /// picked again), cross-fade over themselves (the picker's pick, the More menu's Pane
    /// Layout rows).
    static void crossFadePanes(QWidget *inside, const std::function<void()> &change);

    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    /// The open popover, else null.
    QWidget *popover() const { return m_open ? m_popover : nullptr; }
    PaneLayoutGrid *grid() const { return m_grid; }

    /// Replaces the layout switch a pick ends in (by default AppState::setPaneLayout).
    void setApplyForTesting(std::function<void(PaneLayout)> apply) { m_applyForTesting = std::move(apply); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sync();
    void pick(PaneLayout layout);

    QPointer<AppState> m_app;
    bool m_open = false;
    QWidget *m_popover = nullptr;
    QLabel *m_title = nullptr;
    PaneLayoutGrid *m_grid = nullptr;
    std::function<void(PaneLayout)> m_applyForTesting;
};

} // namespace wf
