/*
 * Turns a saved workspace record into editable values and writes them back into a record. The
 * constructor parses stored strings into URLs and enum values, falling back where a string is
 * absent or not recognised. The naming, outline and pane methods derive their results from the
 * current values without changing them. apply() writes the draft over a record it is given, and
 * makeWorkspace() runs the same path over a fresh record with a new ID. Neither consults
 * nameIssue(), so a caller that needs a valid, unique name has to ask first.
 */
#include "workspaces/WorkspaceDraft.h"

#include "platform/Paths.h"
#include "window/PinnedTabsStore.h"
#include "workspaces/WorkspaceName.h"

namespace wf {

namespace {

// An absent string and one that matches no enum value both give nullopt, so callers need a single
// fallback.
template<typename E>
std::optional<E> named(const std::optional<QString> &name)
{
    return name ? fromRawValue<E>(*name) : std::nullopt;
}

} // namespace

WorkspaceDraft::WorkspaceDraft(const WorkspacesService::Workspace &workspace, const View &defaultView)
    : name(workspace.name)
    , color(workspace.color)
    , symbol(workspace.symbol)
    , activeIndex(workspace.activeIndex)
    , autoSync(workspace.autoSync)
{
    // A tab whose text gives no location is dropped, so tabs can be shorter than the stored list.
    for (const QString &text : workspace.urls) {
        if (const std::optional<QUrl> url = savedLocation(text))
            tabs << *url;
    }
    QStringList paneTexts;
    if (const std::optional<PaneLayout> stored = named<PaneLayout>(workspace.paneLayout)) {
        layout = *stored;
        paneTexts = workspace.paneURLs.value_or(QStringList());
    } else if (workspace.secondaryURL) {
        layout = PaneLayout::row2;
        paneTexts = {*workspace.secondaryURL};
    }
    // Unlike tabs, an unreadable folder keeps its place as an empty entry; dropping it would shift
    // later folders into the wrong panes.
    for (const QString &text : std::as_const(paneTexts))
        paneFolders << savedLocation(text);

    // The default goes in first so that the view fields are filled even when the workspace keeps
    // no view.
    setView(defaultView);
    if (const std::optional<ViewMode> kept = named<ViewMode>(workspace.viewMode)) {
        keepsView = true;
        viewMode = *kept;
        sortKey = named<SortKey>(workspace.sortKey).value_or(defaultView.sort);
        // A missing direction means ascending here, whatever the default view's direction is.
        sortAscending = workspace.sortAscending.value_or(true);
        thenKey = named<SortKey>(workspace.secondarySortKey);
        thenAscending = workspace.secondarySortAscending.value_or(true);
    }
}

void WorkspaceDraft::setView(const View &view)
{
    viewMode = view.view;
    sortKey = view.sort;
    sortAscending = view.ascending;
    thenKey = view.then;
    thenAscending = view.thenAscending;
}

bool WorkspaceDraft::hasName() const
{
    return !name.trimmed().isEmpty();
}

QString WorkspaceDraft::viewSummary() const
{
    //: Workspace editor: the view a workspace restores; %1 is a view mode ("List"), %2 a sort key ("Name")
    return tr("%1 view, sorted by %2").arg(title(viewMode), title(sortKey));
}

WorkspaceOutline WorkspaceDraft::outline() const
{
    const int panes = paneLayouts::paneCount(layout);
    // The first pane has no entry in paneFolders, so n panes use at most n - 1 folders; a single
    // pane uses none.
    return WorkspaceOutline(layout, tabs, paneFolders.mid(0, std::max(0, panes - 1)));
}

std::optional<QString> WorkspaceDraft::suggestedName() const
{
    if (tabs.isEmpty())
        return std::nullopt;
    const QUrl &first = tabs.first();
    QString suggested;
    if (first.isLocalFile()) {
        suggested = platform::displayText(platform::lastPathComponent(platform::localPathOrEmpty(first)));
    } else {
        const QString path = first.path();
        const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // The path "/srv/data/" suggests "data", while a bare root falls back to the host.
        suggested = parts.isEmpty() || path == QLatin1String("/") ? first.host() : parts.last();
    }
    suggested = leadingGraphemes(suggested, kWorkspaceNameLimit);
    if (suggested.isEmpty())
        return std::nullopt;
    return suggested;
}

QStringList WorkspaceDraft::paneURLStrings() const
{
    const int panes = paneLayouts::paneCount(layout);
    QStringList strings;
    const QString home = tabs.isEmpty() ? QString() : savedLocationString(tabs.first());
    for (int k = 1; k < panes; ++k) {
        const qsizetype at = k - 1;
        // With three panes and one stored folder, k = 1 takes that folder and k = 2 falls back to
        // the first tab.
        const std::optional<QUrl> folder = at < paneFolders.size() ? paneFolders.at(at) : std::nullopt;
        strings << (folder ? savedLocationString(*folder) : home);
    }
    return strings;
}

std::optional<WorkspaceDraft::NameIssue> WorkspaceDraft::nameIssue(const QList<WorkspacesService::Workspace> &among,
                                                                   const std::optional<QString> &excludingID) const
{
    const QString typed = name.trimmed();
    if (typed.isEmpty())
        return NameIssue{NameIssue::Kind::empty, {}};
    // Composing before case folding makes names equal when they differ only in case or in how an
    // accent is encoded.
    const auto folded = [](const QString &text) { return text.normalized(QString::NormalizationForm_C).toCaseFolded(); };
    const QString key = folded(typed);
    for (const WorkspacesService::Workspace &other : among) {
        // The workspace being edited must not clash with its own saved name.
        if (excludingID && other.id == *excludingID)
            continue;
        if (folded(other.name.trimmed()) == key)
            return NameIssue{NameIssue::Kind::taken, typed};
    }
    if (isLongWorkspaceName(typed))
        return NameIssue{NameIssue::Kind::tooLong, {}};
    return std::nullopt;
}

WorkspacesService::Workspace WorkspaceDraft::apply(WorkspacesService::Workspace workspace) const
{
    workspace.name = normalizedWorkspaceName(name);
    workspace.setColor(color);
    workspace.setSymbol(symbol);
    workspace.urls.clear();
    for (const QUrl &tab : tabs)
        workspace.urls << savedLocationString(tab);
    // With three tabs an index of 5 becomes 2; the inner max keeps the upper bound at 0 when there
    // are no tabs, as std::clamp needs.
    workspace.activeIndex = std::clamp<qint64>(activeIndex, 0, std::max<qint64>(0, tabs.size() - 1));
    workspace.paneLayout = rawValue(layout);
    const QStringList panes = paneURLStrings();
    workspace.paneURLs = panes;
    // Repeats the first extra pane's folder, which the constructor reads only when paneLayout is
    // not recognised.
    workspace.secondaryURL = panes.isEmpty() ? std::nullopt : std::optional(panes.first());
    workspace.autoSync = autoSync;
    if (keepsView) {
        workspace.viewMode = rawValue(viewMode);
        workspace.sortKey = rawValue(sortKey);
        workspace.sortAscending = sortAscending;
        workspace.secondarySortKey = thenKey ? std::optional(rawValue(*thenKey)) : std::nullopt;
        workspace.secondarySortAscending = thenKey ? std::optional(thenAscending) : std::nullopt;
    } else {
        // The record passed in may still hold an earlier view; a leftover viewMode would turn
        // keepsView on again at the next load.
        workspace.viewMode.reset();
        workspace.sortKey.reset();
        workspace.sortAscending.reset();
        workspace.secondarySortKey.reset();
        workspace.secondarySortAscending.reset();
    }
    return workspace;
}

WorkspacesService::Workspace WorkspaceDraft::makeWorkspace() const
{
    WorkspacesService::Workspace workspace;
    workspace.id = WorkspacesService::newID();
    return apply(workspace);
}

} // namespace wf
