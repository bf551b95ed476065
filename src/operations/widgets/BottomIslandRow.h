#pragma once

#include "operations/widgets/IslandNoticeCapsule.h"
#include "ui/IslandNoticeService.h"

#include <QtCore/QList>
#include <QtCore/QMargins>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

namespace wf {

class AppState;
class FileTransferService;
class FloorWatch;
class IslandFrame;

/// The row of floating islands over the bottom of a browser window: the floating Shelf (its
/// card while open, its capsule while closed and holding items), the transfer island
/// while the transfer service shows it, the server activity island while visible, then one
/// of the share composer card (only in the window that composed the draft), the pending
/// prompt (every window shows it) or the held notice (only where it belongs). Elements sit side by side, bottom-aligned,
/// 10 px apart and 14 px above the bottom of the area the window gives it; each comes in and
/// goes out over 0.18 s with a scale from 92 %, fading too, but for the Shelf's: its card
/// only scales, from 96 % at its bottom edge, its capsule only scales.
///
/// It is a raised child of the window's content: it covers only its elements (and their
/// shadows), so clicks anywhere else reach the panes below. While its window is open it
/// counts one in the transfer service's islandHosts, so that questions go to the island.
/// GUI thread.
class BottomIslandRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSpacing = 10;
    static constexpr int kBottomInset = 14;
    static constexpr int kAnimationMilliseconds = 180;
    static constexpr double kEntryScale = 0.92;
    /// Room around an element for the part of its shadow the row shows.
    static constexpr QMargins kShadowMargins{5, 8, 5, 14};

    /// How an element comes and goes.
    struct Transition {
        double scale = kEntryScale;
        bool fades = true;
        bool anchoredAtBottom = false; ///< else about its centre
    };

    /// Follows `app` (the window's state), IslandNoticeService::shared() and `service`
    /// (FileTransferService::shared() when null), whose islandHosts it counts in.
    explicit BottomIslandRow(AppState *app, QWidget *parent = nullptr, FileTransferService *service = nullptr);
    ~BottomIslandRow() override;

    AppState *app() const;
    FileTransferService *service() const;

    /// Lays the row over the bottom of `area`, in the parent's coordinates, centred; the row
    /// keeps the area and follows its elements' sizes within it.
    void place(const QRect &area);

    /// The held notice when it belongs in this window: it has no folder or the window shows
    /// one pane, and its pane is gone or this window holds it.
    std::optional<IslandNoticeService::Notice> visibleNotice() const;

    /// The elements shown, in order, without those fading out.
    QList<QWidget *> elements() const;
    /// Whether the row counts in islandHosts now.
    bool countsAsHost() const { return m_hostToken != nullptr; }
    /// Where the Shelf's folded capsule lies at its full size, in the window's coordinates;
    /// empty while it is not there. It stays over the panes as long as the Shelf holds items,
    /// so the lists keep their last rows clear of it.
    QRect shelfCapsuleCover() const { return m_capsuleCover; }
    /// The row of `window`, or null.
    static BottomIslandRow *of(const QWidget *window);

    /// The size an element takes: its size hint within its own limits.
    static QSize shownSize(const QWidget *element);
    /// The row that holds `widget`, or null.
    static BottomIslandRow *containing(const QWidget *widget);
    /// Makes `panel`, docked at the foot of the content (the terminal), the bottom edge of the
    /// content for the islands of its window wherever it lies under them: they sit above it,
    /// and follow it as it comes, goes and is resized, never covering what it shows.
    static void standOn(QWidget *panel);
    /// Makes `panel`, docked at a side of the content reaching down to its foot (the preview
    /// panel), a side of the content for the islands of its window: they keep within the rest
    /// of the width, never covering what it shows, and follow it as it comes, goes and is
    /// resized.
    static void standBeside(QWidget *panel);
    /// Hands the keyboard back to the active pane of the window when `leaving` (an element, or
    /// a face of one, about to go) holds it: hidden or deleted, it would pass the focus on to
    /// the next widget of the chain, another pane's list, where the next paste would land.
    static void returnFocus(QWidget *leaving);

Q_SIGNALS:
    void shelfCapsuleCoverChanged();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    friend class IslandFrame;
    friend class FloorWatch;
    class HostToken;
    enum Slot { shelfSlot, transferSlot, serverSlot, questionSlot, slotCount };

    void refresh();
    void watchPanes();
    void watchWindow();
    /// Follows the folder of the window's active pane: a new folder puts the expanded
    /// transfer panel away.
    void watchActiveFolder();
    /// Puts `content` in a slot with a fade in, after fading out what was there.
    void setSlot(Slot slot, QWidget *content, const QString &key, QMargins margins, Transition transition);
    void clearSlot(Slot slot);
    /// How the held notice is drawn: on one line where the row has room for it whole beside
    /// the other elements, else wrapped, so that its last words are never cut.
    IslandNoticeCapsule::Detail noticeDetail(const IslandNoticeService::Notice &notice) const;
    void layOut();
    /// Lays out at the next turn, once however often asked.
    void scheduleLayout();
    /// Only the elements take clicks; everywhere else they reach the panes below.
    void updateMask();
    void updateCapsuleCover();
    /// The bottom of the area less the panels it stands on, in the parent's coordinates.
    int floor() const;
    /// The area's width less the side panels that reach down beside the islands at `floor`.
    std::pair<int, int> lane(int floor) const;

    QPointer<AppState> m_app;
    QPointer<FileTransferService> m_service;
    std::unique_ptr<HostToken> m_hostToken;
    QPointer<QWidget> m_window;
    QRect m_area;
    IslandFrame *m_slots[slotCount] = {};
    QList<QPointer<IslandFrame>> m_leaving; ///< fading out
    QList<QMetaObject::Connection> m_paneWatches;
    QMetaObject::Connection m_noticeOwnerWatch;
    QMetaObject::Connection m_draftOwnerWatch;
    QMetaObject::Connection m_activeFolderWatch;
    bool m_layoutPending = false;
    QRect m_capsuleCover;
};

/// Ends a pane's files above the Shelf's folded capsule where it lies over them: the bottom
/// margin of `view`'s layout follows how far the capsule covers the view, and a small gap. The
/// capsule stays for as long as the Shelf holds items, and the rows under it could never be
/// read or clicked. A child of `view`. GUI thread.
class CapsuleClearance : public QObject
{
public:
    static constexpr int kGap = 6;

    explicit CapsuleClearance(QWidget *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();

    QWidget *m_view;
    QPointer<BottomIslandRow> m_row;
};

} // namespace wf
