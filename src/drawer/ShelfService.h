#pragma once

#include "model/FileItem.h"

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace wf {

namespace platform {
class DefaultsStore;
class TimeSource;
} // namespace platform

class DirectoryWatcher;

/// The Shelf: references to files collected from anywhere, in the order they arrived, until
/// the person places them into a folder, takes them off or clears it. One for the process;
/// every window and the Drawer show it, as a rail at the window's right edge or floating in
/// its bottom island. Nothing is copied or moved when a file goes on the Shelf, and nothing of
/// it is stored but its position: every start begins with an empty Shelf.
///
/// The Shelf watches the folders that hold its items: an item whose file is no longer at its
/// path turns missing (announced through itemsChanged()) and ordinary again once something is
/// back there. It never drops an item by itself, but after Move Here and after a drag whose
/// file left (removeWhenGone()). GUI thread, but for Item::make().
class ShelfService : public QObject
{
    Q_OBJECT
public:
    /// Where the Shelf lives in a window. Stored as its raw value.
    enum class Position { rightEdge, floating };
    static constexpr Position kPositions[] = {Position::rightEdge, Position::floating};
    static QString rawValue(Position position);
    /// "rightEdge" and "leftEdge" (an older choice that the Shelf no longer has) read as
    /// rightEdge; any other text, or nothing, as floating.
    static Position positionFromRawValue(const std::optional<QString> &raw);
    /// "Right Edge" or "Floating", for the position menu.
    static QString title(Position position);

    /// The ways of putting the Shelf's files into a folder.
    enum class Placement { move, copy, alias };

    /// The settings key of the position.
    static inline const QString kPositionKey = QStringLiteral("Wrenfold.settings.shelf.position");

    /// One file on the Shelf. Two items are the same item when their URLs are equal.
    struct Item {
        QUrl url;           ///< canonical file URL (platform::canonicalUrl); the identity
        QString name;       ///< last path component, for showing (platform::displayText())
        bool isDirectory = false;
        QString subtitle;   ///< a folder's entry count, a file's size; empty for an unknown size
        qint64 bytes = 0;   ///< a file's size; 0 for folders and unknown sizes
        std::optional<FileItem> file;
        bool isMissing = false; ///< nothing is at `url`'s path any more (lstat)

        /// The item for `url`: one statx for its type and size, and for a folder a names-only
        /// pass that counts every entry, hidden ones too (0 when it cannot be read). Blocks on
        /// disk: never on the GUI thread.
        static Item make(const QUrl &url);

        friend bool operator==(const Item &a, const Item &b) { return a.url == b.url; }
        QJsonObject toJson() const;
        static std::optional<Item> fromJson(const QJsonValue &json);
    };

    static ShelfService &shared();
    /// A Shelf of its own, for tests: its position read from `defaults`, its waits on `time`.
    explicit ShelfService(platform::DefaultsStore &defaults, std::shared_ptr<platform::TimeSource> time, QObject *parent = nullptr);
    ~ShelfService() override;

    Position position() const { return m_position; }
    /// Stores the raw value every time, also when it is unchanged; signals only a change.
    void setPosition(Position position);

    /// The items in Shelf order.
    const QList<Item> &items() const { return m_items; }
    /// Their URLs in Shelf order.
    QList<QUrl> urls() const;
    /// The item with that URL (as given); null when none.
    const Item *item(const QUrl &url) const;
    /// Hands files to the Shelf and returns at once: the canonical file URLs not on it yet
    /// (each once, in order) are built on the user-initiated pool and appended as one change
    /// a moment later, leaving out those that reached the Shelf meanwhile. Other URLs are
    /// dropped without a word. Changes neither the selection nor isExpanded().
    void add(const QList<QUrl> &urls);
    /// Takes the item of `url` off the Shelf and out of the selection; the file stays.
    void remove(const QUrl &url);
    /// Empties the Shelf and the selection and closes it.
    void clear();

    const QSet<QUrl> &selection() const { return m_selection; }
    /// Extending toggles `url`; a plain click on the only selected item clears the selection,
    /// any other selects that item alone.
    void select(const QUrl &url, bool extending);
    void selectAll();
    /// The selected URLs in Shelf order, or every URL when nothing is selected.
    QList<QUrl> targetURLs() const;
    /// "%n items", and " · " with the items' byte total when that is at least 1.
    QString summary() const;

    /// Whether the Shelf is shown opened (its card) rather than collapsed.
    bool isExpanded() const { return m_isExpanded; }
    void setExpanded(bool expanded);

    /// Looks again (lstat, on the user-initiated pool) for every item's file and marks those
    /// with nothing at their path missing, those with something there ordinary. One
    /// itemsChanged() when any changed. Placements run it first.
    QCoro::Task<> checkMissing();

    /// Watches a file dragged off the Shelf: waits while a mouse button is held (50 ms steps,
    /// at most 1,200), then looks every 300 ms, at most 50 times, and takes the item off as soon
    /// as nothing is at its path (a dangling link is a file). Ends early once no item has the
    /// URL. Every wait runs on the Shelf's time source.
    QCoro::Task<> removeWhenGone(QUrl url);
    static constexpr int kMouseRounds = 1200;
    static constexpr std::chrono::milliseconds kMouseInterval{50};
    static constexpr int kPollRounds = 50;
    static constexpr std::chrono::milliseconds kPollInterval{300};

    /// Sends `urls` to a nearby device. Linux has no such sharing service: it beeps.
    static void airDrop(const QList<QUrl> &urls);
    /// Where files can be shared to; SharePicker (drawer/widgets) shows them as a menu.
    struct ShareTarget {
        QString title;
        std::function<void()> send;
    };
    /// The targets for `urls`: "Email…" while `xdg-email` is on PATH, which gets every local
    /// file as its own `--attach` argument, in the order given; when it fails to start or ends
    /// with a failure (no mail program is set up) an alert says so. None for no local file.
    static QList<ShareTarget> shareTargets(const QList<QUrl> &urls);
    /// Shows the share targets of `urls` at the pointer, through the picker the UI installs
    /// at start (SharePicker). Until one is installed it logs and shows nothing.
    static void showSharePicker(const QList<QUrl> &urls);
    using SharePickerPresenter = std::function<void(const QList<QUrl> &urls)>;
    static void setSharePickerPresenter(SharePickerPresenter presenter);

    // ---- for tests --------------------------------------------------------------------------

    /// Replaces the items without the disk (the selection keeps only URLs still on the Shelf).
    void setItemsForTesting(QList<Item> items);
    /// Called on the pool thread before each build of added items (a test holds it there).
    static void setBeforeBuildForTesting(std::function<void()> hook);
    /// What removeWhenGone() reads for the mouse; QGuiApplication::mouseButtons() when empty.
    void setMouseButtonsForTesting(std::function<Qt::MouseButtons()> buttons);
    /// The folders being watched for the items (their parents).
    QList<QUrl> watchedFoldersForTesting() const;
    /// Whether every one of them has its kernel watch yet (they are set up off the GUI thread):
    /// a change before that is not heard.
    bool watchIsLiveForTesting() const;

Q_SIGNALS:
    void positionChanged();
    void itemsChanged();
    void isExpandedChanged();
    void selectionChanged();

private:
    /// The shared Shelf: read from and written to the shared settings store.
    ShelfService();
    void setItems(QList<Item> items);
    void setSelection(QSet<QUrl> selection);
    /// Aims the folder watch at the folders of the items.
    void watchItemFolders();
    platform::DefaultsStore &defaults() const;

    /// The test's store; none for the shared Shelf, which writes to the shared store of the
    /// moment (tests swap it).
    platform::DefaultsStore *m_defaults = nullptr;
    std::shared_ptr<platform::TimeSource> m_time;
    Position m_position = Position::floating;
    QList<Item> m_items;
    bool m_isExpanded = false;
    QSet<QUrl> m_selection;
    DirectoryWatcher *m_watcher = nullptr;
    std::function<Qt::MouseButtons()> m_mouseButtons;
};

} // namespace wf
