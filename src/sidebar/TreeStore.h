#pragma once

#include "model/icons/IconImage.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <memory>

namespace wf {

class DirectoryWatcher;

struct FileItem;

namespace platform {
class DefaultsStore;
} // namespace platform

/// The folder tree beside a listing: the sidebar's tree (one per window, its unfolded folders
/// kept in the defaults), and each side's tree in a server split (kept nowhere). Folders are
/// listed one level at a time, only when unfolded, revealed or asked for by a view.
///
/// Keys are what callers pass, which is canonicalURL() of the folder; remote children are
/// stored canonical, local ones as the listing gives them.
///
/// GUI thread only; listings and probes hold the store by QPointer, so one that ends after the
/// store is gone does nothing.
class TreeStore : public QObject
{
    Q_OBJECT
public:
    static constexpr char kExpandedKey[] = "Wrenfold.Sidebar.tree.expanded";

    /// A store with `defaults` reads its unfolded set from there (the home folder on a first
    /// launch, written at once) and writes every change back; without, it keeps nothing.
    explicit TreeStore(platform::DefaultsStore *defaults = nullptr, QObject *parent = nullptr);
    ~TreeStore() override;

    /// The tree's key for a location: a file URL in canonical form (no trailing "/"); any
    /// other URL keeps its scheme, user, host and port and gets its path in canonical form
    /// ("/" when empty), without query or fragment. Pure; any thread.
    static QUrl canonicalURL(const QUrl &url);
    /// Same scheme, host, port and user exactly (an explicit port 22 is not no port), and the
    /// same path once canonical. Pure.
    static bool isSameLocation(const QUrl &a, const QUrl &b);

    /// The child folders of each listed folder, in display order; an empty list: listed, none.
    const QHash<QUrl, QList<QUrl>> &children() const { return m_children; }
    /// Whether a folder has at least one child folder, from a probe or a listing.
    const QHash<QUrl, bool> &hasChildren() const { return m_hasChildren; }
    const QSet<QUrl> &expanded() const { return m_expanded; }
    /// Replaces the unfolded set (the server tree unfolds its root this way); always saved.
    void setExpanded(const QSet<QUrl> &expanded);
    /// The icons of the remote folders met in listings, by canonical URL.
    const QHash<QUrl, IconImage> &remoteIcons() const { return m_remoteIcons; }
    /// Folders whose listing runs.
    const QSet<QUrl> &loading() const { return m_loading; }
    /// Folders with a listing, or a probe, under way.
    QList<QUrl> runningListings() const { return m_listings.keys(); }
    const QSet<QUrl> &runningProbes() const { return m_probes; }
    /// The folders whose changes the tree follows (tests).
    QSet<QUrl> watchesForTesting() const;
    /// Whether the watch is still being set up or checked on its worker (tests).
    bool isWatchSettingUpForTesting() const;

    /// Whether the folder's row offers unfolding: its known children, else true for a remote
    /// folder, else the probe's answer (false until it comes).
    bool isExpandable(const QUrl &url) const;
    /// Folds (keeping everything listed) or unfolds (listing when the children are unknown).
    void toggleExpanded(const QUrl &url);
    /// For a local folder nothing is known of: checks off the GUI thread whether it holds one
    /// visible child folder.
    void probeIfNeeded(const QUrl &url);
    /// Lists the folder unless its children are known or a listing runs.
    void loadChildrenIfNeeded(const QUrl &url);
    /// Lists the folder again, superseding a listing of it that runs; the known children stay
    /// readable meanwhile. A failure is an empty listing.
    void loadChildren(const QUrl &url);
    /// Forgets the folder's children and lists it again.
    void reload(const QUrl &url);
    /// Unfolds and lists every ancestor of `target` from `root` down to the target's parent.
    /// Compares depths only: the caller passes a target under the root.
    void reveal(const QUrl &target, const QUrl &root);
    /// Writes the unfolded paths, sorted, to the defaults (when the store has them).
    void saveExpanded();

    /// Whether a local folder holds at least one folder, hidden entries and links left out.
    /// Stops at the first; false when the folder cannot be read. Blocks on disk.
    static bool hasSubfolder(const QString &path);

Q_SIGNALS:
    void childrenChanged();
    void hasChildrenChanged();
    void expandedChanged();
    void remoteIconsChanged();
    void loadingChanged();
    void runningListingsChanged();
    void runningProbesChanged();

private:
    struct Listing;
    void applyListing(const QUrl &url, quint64 generation, const QList<FileItem> &entries, bool remote);
    void setHasChildren(const QUrl &url, bool value);
    void setLoading(const QUrl &url, bool value);
    void cancelListing(const QUrl &url);
    /// Watches the unfolded local folders that are listed or being listed, as the panes watch
    /// theirs.
    void updateWatch();
    /// Lists again the watched folders a change was reported for.
    void watchedFoldersChanged();

    platform::DefaultsStore *m_defaults;
    QHash<QUrl, QList<QUrl>> m_children;
    QHash<QUrl, bool> m_hasChildren;
    QSet<QUrl> m_expanded;
    QHash<QUrl, IconImage> m_remoteIcons;
    QSet<QUrl> m_loading;
    /// The running listing of each folder: its generation (only the newest may apply) and the
    /// token that tells a superseded local listing to stop early.
    QHash<QUrl, std::shared_ptr<Listing>> m_listings;
    QSet<QUrl> m_probes;
    quint64 m_nextGeneration = 1;
    /// Folders made or removed after a listing show without a restart.
    std::unique_ptr<DirectoryWatcher> m_watcher;
};

} // namespace wf
