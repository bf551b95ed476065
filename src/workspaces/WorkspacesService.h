#pragma once

#include "model/RawValue.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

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
// TODO(stand-in): add, insert, duplicate, delete, move, hideServer, replaceHiddenServer and list observers (workspaces)
class WorkspacesService
{
public:
    /// A saved window setup. Two records are the same workspace exactly when their ids are equal.
    struct Workspace {
        /// Kept for the window tint, which reads an empty colour as "no tint".
        using Color = WorkspaceColor;

        QString id;
        QString name;
        /// Empty stands for `none`; a missing or unknown stored colour reads as blue.
        std::optional<Color> color = Color::blue;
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

        bool keepsView() const { return viewMode.has_value(); }
        bool operator==(const Workspace &other) const { return id == other.id; }
    };

    static constexpr const char *kDefaultsKey = "Wrenfold.workspaces";
    /// Where a stored list that could not be read is kept before the first save over it.
    static constexpr const char *kUnreadableKey = "Wrenfold.workspaces.unreadable";

    static WorkspacesService &shared();

    /// The stored text of a list: a compact JSON array, optional fields left out when empty.
    static QByteArray encode(const QList<Workspace> &workspaces);
    /// The list in a stored text; empty when the text is not an array or any object lacks
    /// `id`, `name` or `urls` of the right type.
    static std::optional<QList<Workspace>> decode(const QByteArray &text);

    /// Reads the list from the shared defaults store; done once when the service is made.
    void load();
    /// Writes the whole list to the shared defaults store.
    void save();

    /// The first saved workspace with that id.
    std::optional<Workspace> workspace(const QString &id) const;
    const QList<Workspace> &workspaces() const { return m_workspaces; }
    /// Replaces the list in memory; saves nothing by itself.
    void setWorkspaces(const QList<Workspace> &workspaces) { m_workspaces = workspaces; }
    /// Stamps `lastUsed` with now and saves; nothing for an unknown id.
    void markUsed(const QString &id);

    void addForTesting(const Workspace &workspace) { m_workspaces << workspace; }
    void removeAllForTesting() { m_workspaces.clear(); }

private:
    WorkspacesService() = default;

    QList<Workspace> m_workspaces;
    /// The bytes of a stored list that did not decode, until they are kept aside.
    std::optional<QByteArray> m_unreadable;
};

} // namespace wf
