#pragma once

#include "browser/DisplayedListing.h"
#include "model/FileItem.h"
#include "views/widgets/GalleryPanelBackground.h"

#include <QtCore/QPointer>
#include <QtWidgets/QListView>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QPropertyAnimation;

namespace wf {

class BrowserState;
class SymbolButton;
namespace platform {
class TimeSource;
}

/// The strip of the gallery's filmstrip: a horizontal list with one painted cell per displayed
/// item (no widget per cell), so that screen readers see a list of names with the current one
/// selected. Cells make their thumbnail records only while painted. GUI thread.
class FilmstripList : public QListView
{
    Q_OBJECT
public:
    explicit FilmstripList(QWidget *parent = nullptr);
    ~FilmstripList() override;

    std::function<void(const FileItem &item)> onTap;
    std::function<void(const FileItem &item)> onRightClick;

    void setItems(const DisplayedListing &items);
    const DisplayedListing &items() const;
    /// Highlights the item of `url`; none highlights nothing.
    void setCurrent(const std::optional<QUrl> &url);
    std::optional<QUrl> current() const;
    /// Cell records that exist now (tests: only the visible cells have one).
    qsizetype recordCount() const;
    /// A name as its cell shows it, in the current cell's font or the others': cut in the
    /// middle to the cell's width, its number and extension kept (elidedFileName()).
    static QString shownName(const QString &name, bool current);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Model;
    class Delegate;
    void press(QMouseEvent *event);

    Model *m_model;
    Delegate *m_delegate;
};

/// The gallery's filmstrip: on a GalleryPanelBackground of radius 16, two chevrons that page
/// the strip and the strip between them. A tap selects its item alone; a second tap on the same
/// cell less than kRepeatInterval later opens it (a third quick tap starts a new pair rather
/// than opening again); a right click selects the item and opens its menu. While shown, it
/// turns vertical wheel motion over it into sideways scrolling through a filter of its own on
/// the application. GUI thread.
class GalleryFilmstrip : public GalleryPanelBackground
{
    Q_OBJECT
public:
    static constexpr int kHeight = 108;
    static constexpr int kCellWidth = 68;
    static constexpr std::chrono::milliseconds kRepeatInterval{350};
    static constexpr int kPageDuration = 250; ///< ms

    explicit GalleryFilmstrip(BrowserState *state, QWidget *parent = nullptr);
    ~GalleryFilmstrip() override;

    /// The file menu of an item, for a right click (after its selection).
    std::function<void(const FileItem &item)> onShowMenu;

    /// The view's monotonic clock (tests give a ManualTimeSource).
    void setTimeSource(std::shared_ptr<platform::TimeSource> time) { m_time = std::move(time); }

    void setItems(const DisplayedListing &items);
    void setCurrent(const std::optional<QUrl> &url);
    /// Scrolls the cell of `url` to the middle of the strip at once.
    void centre(const QUrl &url);

    void tap(const FileItem &item);
    void rightClick(const FileItem &item);
    /// Pages by max(visible width − 80, 120), animated; -1 left, +1 right.
    void page(int direction);
    /// Where a page goes from `offset` in a strip `width` wide: never below 0. Pure.
    static double pageTarget(double offset, double width, int direction);

    FilmstripList *list() const { return m_list; }
    SymbolButton *leftChevron() const { return m_left; }
    SymbolButton *rightChevron() const { return m_right; }
    QPropertyAnimation *pageAnimation() const { return m_paging; }
    bool wheelFilterInstalled() const { return m_wheelInstalled; }
    /// Wheel filters installed in the process now (tests).
    static int installedWheelFilters();
    /// Whether the pointer is over the panel, as the wheel filter reads it.
    bool hovering() const { return m_hovering; }
    /// Tests: what the pointer does without a real pointer.
    void setHoveringForTesting(bool hovering) { m_hovering = hovering; }

    /// The wheel event to deliver for `event` while the pointer is `hovering` the strip: a copy
    /// moved to the horizontal axis when its vertical motion is larger and not 0 (its own
    /// horizontal part dropped, phase and inverted flag kept); none to leave it unchanged.
    static std::unique_ptr<QWheelEvent> redirectedWheel(const QWheelEvent &event, bool hovering);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void installWheelFilter();
    void removeWheelFilter();
    std::chrono::nanoseconds now() const;

    QPointer<BrowserState> m_state;
    FilmstripList *m_list;
    SymbolButton *m_left;
    SymbolButton *m_right;
    QPropertyAnimation *m_paging;
    std::shared_ptr<platform::TimeSource> m_time;
    std::optional<QUrl> m_lastTapURL;
    std::chrono::nanoseconds m_lastTapTime{};
    bool m_hovering = false;
    bool m_wheelInstalled = false;
};

} // namespace wf
