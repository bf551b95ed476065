#pragma once

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class QLabel;
class QListWidget;
class QProgressBar;
class QStackedWidget;
class QToolButton;
class QHBoxLayout;
class QMenu;

namespace wf {

class BrowserState;
class DiskMapStylePill;
class DiskNode;
class LargestRowDelegate;
class PillStyleButton;
class SmallSpinner;
class SunburstView;
class TreemapView;
struct DiskScanResult;

/// How the disk map draws a folder: blocks or rings. Kept for every window and the next launch.
enum class DiskMapStyle { treemap, sunburst };

/// The disk map of the volume the disk-space service has selected: a crumb row up to the
/// volume, the folder in focus as blocks or rings beside its largest items, and a tray that
/// collects items to move to the Trash together. While the volume is checked, how much has
/// been read. GUI thread.
class DiskMapView : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kStyleKey = "Wrenfold.settings.diskMapStyle";

    explicit DiskMapView(BrowserState *state, QWidget *parent = nullptr);
    ~DiskMapView() override;

    static DiskMapStyle storedStyle();
    static void storeStyle(DiskMapStyle style);

    /// The folder on show: the one chosen, else the home folder on the startup volume, else
    /// the root.
    DiskNode *focusNode() const;
    DiskNode *selectedNode() const { return m_selected; }
    const QList<DiskNode *> &collected() const { return m_collected; }
    DiskMapStyle style() const { return m_style; }
    void setStyle(DiskMapStyle style);

    /// Opens a folder that has something to show, else selects the item.
    void open(DiskNode *node);
    /// Shows `node` (a crumb, or the centre's way up).
    void focusOn(DiskNode *node);
    void goUp();
    /// Adds `node` to the tray, unless it or a folder holding it is there; what it holds leaves.
    void collect(DiskNode *node);
    void uncollect(DiskNode *node);
    /// Moves the tray's items to the Trash in one call; the tray empties at once.
    void trashCollected();
    void moveToTrash(DiskNode *node);
    void showInFolder(DiskNode *node);
    void quickLook(DiskNode *node);
    /// Collects the nodes of file URLs dropped on the tray; those outside the tree are ignored.
    void collectURLs(const QList<QUrl> &urls);
    /// The item menu: Open (a folder that has something to show), Quick Look, Show in Folder,
    /// Collect, Move to Trash.
    QMenu *makeMenu(DiskNode *node, QWidget *parent);

    // What shows, for tests.
    bool showsPlaceholder() const;
    /// The placeholder's bar value (0…1), or none while the spinner shows.
    std::optional<double> placeholderProgress() const;
    QString placeholderText() const;
    QStringList crumbTitles() const;
    QString traySubtitle() const;
    TreemapView *treemap() const { return m_treemap; }
    SunburstView *sunburst() const { return m_sunburst; }
    QListWidget *largestList() const { return m_largest; }
    QWidget *tray() const { return m_tray; }
    DiskMapStylePill *stylePill() const { return m_pill; }
    QToolButton *rowQuickLook() const { return m_eye; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    /// The colours of the theme now in force.
    void recolor();
    void showFocus();
    void rebuildCrumbs();
    void rebuildList();
    /// The hovered row's Quick Look button, at the row's end.
    void placeEye();
    void rebuildTray();
    void startDrag(DiskNode *node);
    void showMenu(DiskNode *node, QPoint at);

    QPointer<BrowserState> m_state;
    std::shared_ptr<DiskScanResult> m_result;
    DiskNode *m_focus = nullptr;
    DiskNode *m_selected = nullptr;
    QList<DiskNode *> m_collected;
    DiskMapStyle m_style = DiskMapStyle::treemap;

    QStackedWidget *m_pages;
    QProgressBar *m_bar;
    SmallSpinner *m_spinner;
    QLabel *m_checking;
    QHBoxLayout *m_crumbs;
    QLabel *m_focusSize;
    DiskMapStylePill *m_pill;
    QStackedWidget *m_maps;
    TreemapView *m_treemap;
    SunburstView *m_sunburst;
    QLabel *m_largestTitle;
    QListWidget *m_largest;
    LargestRowDelegate *m_rowsDelegate;
    QToolButton *m_eye;
    QWidget *m_tray;
    QLabel *m_trayIcon;
    QLabel *m_traySubtitle;
    QLabel *m_trayHint;
    QWidget *m_chipScroller;
    QWidget *m_chips;
    QHBoxLayout *m_chipRow;
    PillStyleButton *m_trashButton;
    bool m_trayTargeted = false;
    std::optional<QPointF> m_rowPressAt;
    /// While the list is filled, its current row changes by no one's choice.
    bool m_fillingList = false;
};

} // namespace wf
