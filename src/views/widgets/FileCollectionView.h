#pragma once

#include "operations/FileDropOperation.h"
#include "views/GridOptions.h"
#include "window/SelectionActionPill.h"

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace wf {

class AppState;
class BackgroundContextCollectionView;
class BrowserState;
struct FileItem;

/// The icon grid of a pane: it reads the five grid settings (and follows them), owns the
/// coordinator (the grid's model and the memory of its last pass) and the collection view,
/// sets the layout's metrics and GridCellView::sharedOptions() when made, and wires the view's
/// callbacks to the pane. Going away records how far the last folder was scrolled. GUI thread.
class FileCollectionView : public QWidget
{
    Q_OBJECT
public:
    class Coordinator;

    /// What the grid asks of its host, each holding the host weakly.
    struct Closures {
        std::function<void(const FileItem &)> onActivate;
        std::function<void(const FileItem &)> onSlowDoubleClick;
        std::function<void(const QUrl &destination, const QList<QUrl> &urls, FileDropOperation)> onDrop;
        std::function<void(const FileItem &)> buildContextMenu;
        std::function<void()> buildBackgroundMenu;
    };

    FileCollectionView(BrowserState *state, Closures closures, QWidget *parent = nullptr);
    ~FileCollectionView() override;

    BrowserState *state() const { return m_state; }
    /// The pane's window, or none.
    AppState *app() const;
    const Closures &closures() const { return m_closures; }
    Coordinator *coordinator() const { return m_coordinator.get(); }
    BackgroundContextCollectionView *collectionView() const { return m_view; }

    /// The grid settings as stored now, resolved.
    GridOptions::Values gridValues() const;
    /// The icon size as stored now, snapped.
    double iconSize() const;

    /// The pill's actions: none when "Wrenfold.settings.showActionPill" is a false Bool, while
    /// the context-menu panel shows, or without the pane's window.
    std::optional<QList<SelectionPillAction>> pillActions() const;

    /// Which way an update pass went.
    enum class UpdatePath {
        nothing,       ///< the render key and the selection were unchanged
        selectionOnly, ///< the key was unchanged, the selection not
        inPlace,       ///< the same tiles: the ones on screen were configured again
        batch,         ///< a few tiles removed and inserted in an ungrouped folder
        reload,        ///< the sections were rebuilt in a model reset
    };

    /// The update pass: brings the view, its layout, the coordinator's memory and the scroll
    /// position in step with the pane and the settings, by one of the paths above. It runs once
    /// at the next turn after any change of what it reads; call it to run it now.
    UpdatePath update();
    /// Runs the pending pass now rather than at the next turn (tests, benchmarks).
    void updateNow() { update(); }
    /// The paths of the passes that did something, oldest first (tests).
    QList<UpdatePath> &passes() { return m_passes; }

    /// The most removals plus insertions a pass applies as a batch.
    static constexpr int kBatchLimit = 50;
    /// Records how far the folder shown last was scrolled (mode grid), in the pane's memory.
    void dismantle();

private:
    /// One pass, without the record of its path.
    UpdatePath runPass();
    void scheduleUpdate();
    void wireCallbacks();
    void observeNotices();
    void saveScrollPosition(const QUrl &folder);
    bool restoreScrollPosition(const QUrl &folder);
    void afterRenameEnded();
    void revealTarget(bool restored);

    QPointer<BrowserState> m_state;
    Closures m_closures;
    std::unique_ptr<Coordinator> m_coordinator;
    BackgroundContextCollectionView *m_view = nullptr;
    bool m_updateQueued = false;
    bool m_dismantled = false;
    QList<UpdatePath> m_passes;
};

} // namespace wf
