#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

namespace wf {

/// The Drawer's tree of places: the home folder and the mounted volumes at the top, each
/// unfolding into its subfolders. One tree per showing; the service makes it and drops it.
///
/// Every URL it stores or hands out is a canonical file URL (platform::fileUrl()). A folder is
/// listed at most once per tree, on the user-initiated pool; folding keeps its listing, and a
/// listing never refreshes while the tree lives. GUI thread.
class DrawerTree : public QObject
{
    Q_OBJECT
public:
    /// A tree over `places`, with nothing listed, unfolded or being listed.
    explicit DrawerTree(QList<QUrl> places, QObject *parent = nullptr);
    ~DrawerTree() override;

    /// The subfolders of every folder listed so far, in display order. A folder has an entry
    /// only once its listing is back; an empty list means none, or unreadable.
    const QHash<QUrl, QList<QUrl>> &children() const { return m_children; }
    /// The folders shown unfolded; a folder under a folded parent keeps its place here.
    const QSet<QUrl> &expanded() const { return m_expanded; }
    /// The folders being listed now.
    const QSet<QUrl> &loading() const { return m_loading; }
    /// The top-level rows, fixed at creation.
    const QList<QUrl> &places() const { return m_places; }

    /// The home folder, then the volumes of VolumesCache::shared() in their order ("/", the
    /// volumes under the media roots, network mounts), without one equal to home.
    static QList<QUrl> defaultPlaces();
    /// The same from a given home folder and volume list. Pure.
    static QList<QUrl> defaultPlaces(const QUrl &home, const QList<QUrl> &volumes);

    /// The folder's subfolders in display order: entries that are folders themselves (a link
    /// never is, wherever it points), hidden names left out, sorted by name as people read
    /// them ("Folder 9" before "Folder 10"). An unreadable folder gives an empty list. Blocks
    /// on the disk: call off the GUI thread. Any thread.
    static QList<QUrl> subfolders(const QUrl &folder);

    /// Unfolds `url` (expandedChanged() even when it was unfolded) and lists it once: not when
    /// its children are known or a listing of it is under way.
    void expand(const QUrl &url);
    /// Folds an unfolded folder (its listing stays) or unfolds a folded one through expand().
    void toggle(const QUrl &url);
    /// Unfolds the folders from the best place down to the URL's parent, so that its row shows;
    /// the URL itself stays folded. The best place is the longest one that is the URL or holds
    /// it ("/" holds every path), the first in order among equals. Nothing for none, or for a
    /// URL under no place.
    void reveal(const std::optional<QUrl> &url);
    /// Appends `url` and, while it is unfolded, its listed children's rows, depth first.
    void appendVisible(const QUrl &url, QList<QUrl> &rows) const;

    /// The folders from the chain's root down to `folder`: the root is "/" or the volume
    /// folder volumeRoot() gives (a media root and one name). Pure apart from the media roots.
    static QList<QUrl> crumbs(const QUrl &folder);
    /// The name to show for a folder: the root file system's title for "/", else the last
    /// path component as text. Computed once per path for the process. GUI thread.
    static QString displayName(const QUrl &folder);

    /// Runs on the pool before each listing, with its folder: a test counts listings there,
    /// or holds one back. An empty function removes it.
    static void setListingHookForTesting(std::function<void(const QUrl &folder)> hook);

Q_SIGNALS:
    void childrenChanged();
    void expandedChanged();

private:
    QList<QUrl> m_places;
    QHash<QUrl, QList<QUrl>> m_children;
    QSet<QUrl> m_expanded;
    QSet<QUrl> m_loading;
};

} // namespace wf
