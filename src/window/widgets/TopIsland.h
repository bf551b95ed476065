#pragma once

#include "ui/IslandNoticeService.h"

#include <QtWidgets/QWidget>

#include <functional>

namespace wf {

class EdgeTransition;
class FullDiskAccessState;
class IslandNoticeCapsule;
class UpdaterController;

/// The banner over the top of a window's pane area with advice that belongs to no single
/// operation: that the app lacks access to private places, then that an update is available.
/// Only the first due banner shows, drawn by the notice capsule in the first of its `line`,
/// `wrapped` and `hidden` renderings that fits the width; it moves in from the top with a fade
/// over 0.18 s. With nothing due the island is hidden and takes no room. GUI thread.
class TopIsland : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTopPadding = 10;
    static constexpr int kSidePadding = 8;

    /// `relaunch` restarts the app ("Relaunch"); relaunchApplication() by default.
    TopIsland(FullDiskAccessState &access, UpdaterController &updater, QWidget *parent = nullptr,
              std::function<void()> relaunch = {});
    explicit TopIsland(QWidget *parent = nullptr);

    /// Lays the island over the top of `paneArea` (in the parent's coordinates) and raises it.
    void place(const QRect &paneArea);

    /// The banner's key ("disk" or "update"), empty when none is due.
    QString shownKey() const { return m_key; }
    /// The capsule drawn now; null when none.
    IslandNoticeCapsule *capsule() const { return m_capsule; }

private:
    struct Item {
        QString key;
        IslandNoticeService::Notice notice;
    };
    std::optional<Item> firstDueItem();
    void rebuild();
    void layOut(bool animated);

    FullDiskAccessState &m_access;
    UpdaterController &m_updater;
    std::function<void()> m_relaunch;
    EdgeTransition *m_move;
    IslandNoticeCapsule *m_capsule = nullptr;
    QString m_key;
    QRect m_area;
};

} // namespace wf
