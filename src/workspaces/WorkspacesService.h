#pragma once

#include "model/RawValue.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <array>
#include <optional>

namespace wf {

/// The colours a workspace may tint its windows with; `none` leaves the window as it is.
enum class WorkspaceColor { none, blue, purple, green, orange, red, teal };
template<>
inline constexpr auto rawValueTable<WorkspaceColor> = std::to_array<RawValueEntry<WorkspaceColor>>(
    {{WorkspaceColor::none, "none"},
     {WorkspaceColor::blue, "blue"},
     {WorkspaceColor::purple, "purple"},
     {WorkspaceColor::green, "green"},
     {WorkspaceColor::orange, "orange"},
     {WorkspaceColor::red, "red"},
     {WorkspaceColor::teal, "teal"}});

/// The symbol on a workspace's tile and chip.
enum class WorkspaceSymbol { stack, briefcase, code, spark, tag, tray, house, globe, camera, book };
template<>
inline constexpr auto rawValueTable<WorkspaceSymbol> = std::to_array<RawValueEntry<WorkspaceSymbol>>(
    {{WorkspaceSymbol::stack, "stack"},
     {WorkspaceSymbol::briefcase, "briefcase"},
     {WorkspaceSymbol::code, "code"},
     {WorkspaceSymbol::spark, "spark"},
     {WorkspaceSymbol::tag, "tag"},
     {WorkspaceSymbol::tray, "tray"},
     {WorkspaceSymbol::house, "house"},
     {WorkspaceSymbol::globe, "globe"},
     {WorkspaceSymbol::camera, "camera"},
     {WorkspaceSymbol::book, "book"}});

/// The saved workspaces: one shared list, stored whole as compact JSON under "Wrenfold.workspaces".
///
/// Every save reaches the disk before it returns, and keeps what another process (a second
/// instance) saved meanwhile: it is merged by id with the stored list, under the store's lock.
///
/// GUI thread only. workspacesChanged() comes once per change of the list's contents (a rename
/// or recolour counts); an operation that finds nothing to change neither signals nor saves.
///
/// Nothing stored is ever dropped without a trace: records are read one by one, keys and
/// colour or symbol names this version does not know are written back as they were, and a
/// stored value of which anything could not be read is kept aside under
/// "Wrenfold.workspaces.unreadable" (or ".unreadable.2" … ".unreadable.5") before the first
/// save over it.
class WorkspacesService : public QObject
{
    Q_OBJECT
public:
    /// A saved window setup. Two records are the same workspace exactly when their ids are equal.
    struct Workspace {
        QString id;
        QString name;
        /// `none` leaves the window untinted; a missing or unknown stored colour reads as blue.
        WorkspaceColor color = WorkspaceColor::blue;
        WorkspaceSymbol symbol = WorkspaceSymbol::stack;
        QStringList urls; ///< absolute URL strings of the unpinned tabs
        qint64 activeIndex = 0;
        std::optional<QString> secondaryURL;
        std::optional<QString> paneLayout;
        std::optional<QStringList> paneURLs;
        std::optional<QString> viewMode; ///< present exactly when the workspace keeps a view
        std::optional<QString> sortKey;
        std::optional<bool> sortAscending;
        std::optional<QString> secondarySortKey;
        std::optional<bool> secondarySortAscending;
        std::optional<QStringList> favorites;
        std::optional<QStringList> sectionOrder;
        std::optional<QStringList> toolbarItems;
        std::optional<QStringList> hiddenServers;
        std::optional<QStringList> collapsedSections;
        std::optional<QStringList> sidebarHidden;
        std::optional<QStringList> placesOrder;
        std::optional<bool> showsPreview;
        std::optional<double> previewWidth;
        bool autoSync = false; ///< the workspace follows what its window shows
        std::optional<QDateTime> lastUsed;
        std::optional<QDateTime> savedAt;

        /// Keys a newer version wrote that this one does not know, written back unchanged.
        QJsonObject unknownKeys;
        /// A stored colour (symbol) name this version does not know. It is written back as it
        /// was while `color` (`symbol`) still holds the fallback it was read as.
        std::optional<QString> unknownColor;
        std::optional<QString> unknownSymbol;

        bool keepsView() const { return viewMode.has_value(); }
        /// A colour or symbol the person picked: it replaces any name this version did not know.
        void setColor(WorkspaceColor picked)
        {
            color = picked;
            unknownColor.reset();
        }
        void setSymbol(WorkspaceSymbol picked)
        {
            symbol = picked;
            unknownSymbol.reset();
        }
        /// Field by field, what is stored included; `operator==` is identity.
        bool isIdenticalTo(const Workspace &other) const;
        bool operator==(const Workspace &other) const { return id == other.id; }
    };

    /// What reading a stored text found.
    struct Reading {
        QList<Workspace> workspaces;
        /// Objects that could not be read and were left out.
        qsizetype leftOut = 0;
        /// The text was no JSON array at all.
        bool notAList = false;
        bool isComplete() const { return leftOut == 0 && !notAList; }
    };

    static constexpr const char *kDefaultsKey = "Wrenfold.workspaces";
    /// Where a stored list that could not be read whole is kept before the first save over it;
    /// further different copies go under kUnreadableKey + ".2" … ".5".
    static constexpr const char *kUnreadableKey = "Wrenfold.workspaces.unreadable";
    static constexpr int kUnreadableSlots = 5;

    static WorkspacesService &shared();

    /// A fresh id: a UUID in upper-case text.
    static QString newID();

    /// The stored text of a list: a compact JSON array, optional fields left out when empty.
    static QByteArray encode(const QList<Workspace> &workspaces);
    /// Reads a stored text object by object: one that lacks `id`, `name` or `urls` of the right
    /// type is left out, and the others keep their order.
    static Reading read(const QByteArray &text);
    /// The readable workspaces of a stored text; none when the text is no JSON array.
    static std::optional<QList<Workspace>> decode(const QByteArray &text);
    /// What to store when this process saves `mine` over `stored`, the list on disk now, each
    /// record matched by id with `base`, the list as this process last read or wrote it. A
    /// record added elsewhere since is kept (after this process's, in its stored order); one
    /// deleted here stays deleted; one changed elsewhere and not here takes the other's
    /// version, and one deleted elsewhere and not changed here goes, unless some records of
    /// `stored` could not be read (the missing one may be among them). Else this process's
    /// records and order win; all of them when `stored` is no list at all. Pure.
    static QList<Workspace> merged(const QList<Workspace> &base, const QList<Workspace> &mine, const Reading &stored);

    /// Reads the list from the shared defaults store; done once when the service is made.
    /// Emits workspacesChanged() when the list changes.
    void load();
    /// Writes the list to the shared defaults store, merged() with what is stored now, after
    /// keeping aside a stored value that load() could not read whole, and waits until it is on
    /// disk. The list takes what the merge brought (signalled when it changed). Blocks on the
    /// settings file.
    void save();

    /// The first saved workspace with that id.
    std::optional<Workspace> workspace(const QString &id) const;
    const QList<Workspace> &workspaces() const { return m_workspaces; }
    /// Replaces the list in memory and signals unless it is equal field by field; saves nothing.
    /// The next save takes the list as replacing what is stored now: stored records it lacks
    /// are deleted.
    void setWorkspaces(const QList<Workspace> &workspaces);

    /// Appends `workspace` and saves; the id is not checked (callers make fresh ones).
    void add(const Workspace &workspace);
    /// Puts a record back at `index` (clamped to the list): nothing when its id is saved already.
    void insert(const Workspace &workspace, qsizetype index);
    /// A copy under a new id named "{name} copy", without `lastUsed` and `savedAt`, put right
    /// after the source; none for an unknown id.
    std::optional<Workspace> duplicate(const QString &id);
    /// Removes the first record with the id and answers where it was; none for an unknown id.
    std::optional<qsizetype> remove(const QString &id);
    /// Moves the records at `offsets` before the record at `destination` (counted in the list
    /// as it was), keeping their order, as a list drag does.
    void move(const QList<qsizetype> &offsets, qsizetype destination);
    /// Swaps the record with the one `offset` places away; false, with nothing changed, for an
    /// unknown id or a place outside the list.
    bool move(const QString &id, qsizetype offset);
    /// Adds the server to the workspace's hidden servers unless it is there already.
    void hideServer(const QString &serverID, const QString &workspaceID);
    /// A saved server's id changed: its first occurrence in every workspace's hidden servers
    /// takes the new one, saved once.
    void replaceHiddenServer(const QString &oldID, const QString &newID);
    /// Stamps `lastUsed` with now and saves; nothing for an unknown id.
    void markUsed(const QString &id);
    /// Puts `workspace` in place of the first saved one with its id and saves; false, with
    /// nothing written, when no saved workspace has that id any more.
    bool replace(const Workspace &workspace);

    /// How many times the list was written.
    int savesForTesting() const { return m_saves; }
    void addForTesting(const Workspace &workspace) { m_workspaces << workspace; }
    void removeAllForTesting() { m_workspaces.clear(); }
    /// Lets the next damaged load post its notice again.
    static void resetNoticeForTesting();

Q_SIGNALS:
    void workspacesChanged();

private:
    WorkspacesService() = default;

    /// Signals and saves after an operation changed the list.
    void changed();
    /// Keeps `value` in a free slot and answers the slots it wrote.
    QStringList keepAside(const QVariant &value);
    void tellOfDamage(const Reading &reading);

    QList<Workspace> m_workspaces;
    /// The list as the store held it when this process last read or wrote it: what a save tells
    /// this process's deletions and changes from another's by.
    QList<Workspace> m_stored;
    /// The stored value that could not be read whole, until it is kept aside.
    std::optional<QVariant> m_unreadable;
    int m_saves = 0;
};

} // namespace wf
