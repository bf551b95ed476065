#pragma once

#include "ui/widgets/FloatingSurface.h"
#include "ui/widgets/RoundButton.h"

#include <QtCore/QUrl>
#include <QtWidgets/QAbstractButton>

#include <optional>

class QHBoxLayout;

namespace wf {

class DrawerMoveHandle;
class DrawerService;

/// A crumb of the path bar: its folder's name at 12 px on one line, cut in the middle. The
/// last crumb is semibold in the text colour and disabled; the others are secondary. Object
/// name "drawer.crumb". GUI thread.
class DrawerCrumbButton : public QAbstractButton
{
    Q_OBJECT
public:
    DrawerCrumbButton(const QString &name, bool last, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_last;
};

/// The chooser at the bar's end: "chevron.down", or "chevron.up" while the tree shows, in a
/// 22 px circle of the text colour at 8 % (16 % while the tree shows); a click toggles the
/// tree. Object name "drawer.tree", tooltip "Choose a folder". GUI thread.
class DrawerChooserButton : public RoundButton
{
    Q_OBJECT
public:
    explicit DrawerChooserButton(DrawerService &drawer, QWidget *parent = nullptr);

    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DrawerService &m_drawer;
};

/// Where the Drawer is, in its header: the clock and "Recents" while no folder is shown, else
/// the drive mark and the folder's crumbs (leading ones folding into "…" when they do not
/// fit; each but the last shows its folder), then the chooser. 44 px high on a capsule. While
/// pinned, a move handle lies behind it, so that dragging the bar's empty part moves the
/// Drawer. GUI thread.
class DrawerPathBar : public SolidSurface
{
    Q_OBJECT
public:
    static constexpr int kHeight = 44;

    explicit DrawerPathBar(DrawerService &drawer, QWidget *parent = nullptr);

    /// The crumbs shown now, first to last.
    QList<DrawerCrumbButton *> crumbs() const { return m_crumbs; }
    DrawerChooserButton *chooser() const { return m_chooser; }
    DrawerMoveHandle *moveHandle() const { return m_handle; }
    static QString recentsText();

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Presses on the bar's empty parts (the labels let them through) move the pinned Drawer;
    // unpinned, a click there (its title, its symbol, the room between) opens the chooser.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void rebuild();
    void followPinned();

    DrawerService &m_drawer;
    QHBoxLayout *m_row;
    QWidget *m_where = nullptr;
    QList<DrawerCrumbButton *> m_crumbs;
    DrawerChooserButton *m_chooser;
    DrawerMoveHandle *m_handle;
    std::optional<QPointF> m_pressedAt; ///< a press that may become a click on the bar, unpinned
};

} // namespace wf
