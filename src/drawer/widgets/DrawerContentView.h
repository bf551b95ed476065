#pragma once

#include <QtGui/QRegion>
#include <QtWidgets/QWidget>

class QGraphicsOpacityEffect;
class QHBoxLayout;
class QPropertyAnimation;
class QVBoxLayout;

namespace wf {

class DrawerFolderModule;
class DrawerGrabber;
class DrawerHeightHandle;
class DrawerPathBar;
class DrawerPinButton;
class DrawerRecentsModule;
class DrawerResultsModule;
class DrawerRoundButton;
class DrawerSearchField;
class DrawerService;
class DrawerShelfModule;
class DrawerTreeModule;
class DrawerWidthHandle;

/// The whole Drawer column, for any top-level window to host (the Drawer's panel fills itself
/// with it): from the top, 10 px apart, the move handle while pinned; the header (the search
/// field while searching, else the path bar; the search button; the pin button); and one body
/// (the results while searching with text, else the tree while it shows, else the Shelf card
/// while the Shelf has items and the folder card, or Recents without a folder). Around it the
/// width handle on the side away from the screen edge and the height handle at the bottom;
/// the column is placed in the window, padded 20, at `pinnedTop` or beside the edge button,
/// and is never taller than `maxHeight`.
///
/// It keeps nothing but the search field's focus: everything else is the service's. Each
/// layout writes the column's frame in window coordinates to `stackTop` and `stackHeight`.
/// Entering search puts the caret in the field, leaving drops it. In the field, Down and Up
/// move the highlight and Return opens it. GUI thread.
class DrawerView : public QWidget
{
    Q_OBJECT
public:
    explicit DrawerView(DrawerService &drawer, QWidget *parent = nullptr);
    /// Over DrawerService::shared().
    explicit DrawerView(QWidget *parent = nullptr);
    ~DrawerView() override;

    /// What the column draws, in window coordinates: every card's, field's and button's
    /// rounded shape and the two handle strips. Clicks elsewhere should reach the windows
    /// beneath; the panel gives its window this input shape.
    QRegion interactiveRegion() const { return m_interactive; }

    /// The column's frame in this widget.
    QRect columnGeometry() const;
    /// The column's frame with its two handle strips, in this widget: what a panel that
    /// nothing composites shows, opaque.
    QRect opaqueFrame() const;
    /// What the body shows now, top to bottom (tests and the panel's keys).
    QList<QWidget *> bodyCards() const;

    DrawerPathBar *pathBar() const { return m_pathBar; }
    DrawerSearchField *searchField() const { return m_searchField; }
    DrawerRoundButton *searchButton() const { return m_searchButton; }
    DrawerPinButton *pinButton() const { return m_pinButton; }
    DrawerGrabber *grabber() const { return m_grabber; }
    DrawerWidthHandle *widthHandle() const { return m_widthHandle; }
    DrawerHeightHandle *heightHandle() const { return m_heightHandle; }
    DrawerResultsModule *results() const { return m_results; }
    DrawerTreeModule *tree() const { return m_tree; }
    DrawerShelfModule *shelf() const { return m_shelf; }
    DrawerFolderModule *folder() const { return m_folder; }
    DrawerRecentsModule *recents() const { return m_recents; }

    static QString searchHelp();
    static QString backHelp();

Q_SIGNALS:
    void interactiveRegionChanged(const QRegion &region);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void followSearching();
    void followBody();
    void followPinned();
    void followRecents();
    /// Places the column and the handles, reports the frame and the interactive region.
    void relayout();
    void scheduleRelayout();

    DrawerService &m_drawer;
    QWidget *m_column;
    QVBoxLayout *m_stack;
    QWidget *m_grabberRow;
    DrawerGrabber *m_grabber;
    QGraphicsOpacityEffect *m_grabberFade;
    QPropertyAnimation *m_grabberAnimation;
    QHBoxLayout *m_header;
    DrawerPathBar *m_pathBar;
    DrawerSearchField *m_searchField;
    DrawerRoundButton *m_searchButton;
    DrawerPinButton *m_pinButton;
    DrawerResultsModule *m_results;
    DrawerTreeModule *m_tree;
    DrawerShelfModule *m_shelf;
    DrawerFolderModule *m_folder;
    DrawerRecentsModule *m_recents;
    DrawerWidthHandle *m_widthHandle;
    DrawerHeightHandle *m_heightHandle;
    QRegion m_interactive;
    bool m_relayoutQueued = false;
};

} // namespace wf
