#include "sidebar/SidebarEditorModel.h"

#include "platform/Paths.h"
#include "platform/UserFolders.h"
#include "sidebar/SidebarLayoutDraft.h"
#include "sidebar/SidebarOrderStore.h"
#include "sidebar/SidebarVisibilityStore.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>

namespace wf::SidebarEditorModel {

namespace {

QList<SidebarItem> itemsOf(const QList<SidebarSection> &cached, const char *id)
{
    for (const SidebarSection &section : cached) {
        if (section.id == QLatin1String(id))
            return section.items;
    }
    return {};
}

bool hasRows(const QList<SidebarSection> &cached, const char *id)
{
    return !itemsOf(cached, id).isEmpty();
}

QString tr(const char *text)
{
    return QCoreApplication::translate("SidebarEditor", text);
}

} // namespace

QStringList sectionIDs(const SidebarLayoutDraft &draft, const QList<SidebarSection> &cached)
{
    QStringList present;
    for (const QString &id : SidebarOrderStore::knownSections()) {
        if ((id == QLatin1String("smart") || id == QLatin1String("projects")) && !hasRows(cached, id.toLatin1().constData()))
            continue;
        present << id;
    }
    return SidebarOrderStore::arrangeSectionIDs(present, draft.sectionOrder());
}

QString sectionTitle(const QString &id)
{
    static const std::pair<const char *, const char *> titles[] = {
        {"favorites", QT_TRANSLATE_NOOP("SidebarEditor", "Favorites")},
        {"places", QT_TRANSLATE_NOOP("SidebarEditor", "Places")},
        {"cloud", QT_TRANSLATE_NOOP("SidebarEditor", "Cloud")},
        {"browse", QT_TRANSLATE_NOOP("SidebarEditor", "Folders")},
        {"smart", QT_TRANSLATE_NOOP("SidebarEditor", "Saved Searches")},
        {"projects", QT_TRANSLATE_NOOP("SidebarEditor", "Projects")},
        {"shared", QT_TRANSLATE_NOOP("SidebarEditor", "Sharing")},
        {"external", QT_TRANSLATE_NOOP("SidebarEditor", "Drives & Devices")},
        {"servers", QT_TRANSLATE_NOOP("SidebarEditor", "Servers")},
        {"tags", QT_TRANSLATE_NOOP("SidebarEditor", "Tags")},
    };
    for (const auto &[key, title] : titles) {
        if (id == QLatin1String(key))
            return tr(title);
    }
    return id;
}

QStringList visibleSectionIDs(const QStringList &ids, const SidebarLayoutDraft &draft)
{
    QStringList shown;
    for (const QString &id : ids) {
        if (draft.isSectionShown(id))
            shown << id;
    }
    return shown;
}

QStringList hiddenSectionIDs(const QStringList &ids, const SidebarLayoutDraft &draft)
{
    QStringList hidden;
    for (const QString &id : ids) {
        if (!draft.isSectionShown(id))
            hidden << id;
    }
    return hidden;
}

QList<SidebarItem> fixedFavorites(const QList<SidebarSection> &cached)
{
    QList<SidebarItem> fixed;
    for (const SidebarItem &item : itemsOf(cached, "favorites")) {
        if (!item.id.startsWith(QLatin1String("pin:")))
            fixed << item;
    }
    return fixed;
}

SidebarItem pinRow(const QUrl &url)
{
    const QString path = platform::localPathOrEmpty(url);
    SidebarItem row;
    row.id = QStringLiteral("pin:") + path;
    row.name = path == platform::canonicalPath(platform::homeFolderPath()) ? platform::loginName()
                                                                           : platform::displayText(platform::lastPathComponent(path));
    row.url = url;
    row.icon = SidebarItem::System{};
    return row;
}

QList<SidebarItem> favoritesRows(const SidebarLayoutDraft &draft, const QList<SidebarSection> &cached)
{
    const QList<SidebarItem> fixed = fixedFavorites(cached);
    const auto fixedRow = [&fixed](const char *id) -> std::optional<SidebarItem> {
        const auto found = std::find_if(fixed.cbegin(), fixed.cend(), [id](const SidebarItem &i) { return i.id == QLatin1String(id); });
        return found == fixed.cend() ? std::nullopt : std::optional<SidebarItem>(*found);
    };
    QList<SidebarItem> rows;
    if (const std::optional<SidebarItem> recents = fixedRow("recents"))
        rows << *recents;
    // The editor lists every row the section shows.
    if (const std::optional<SidebarItem> activity = fixedRow("activity"))
        rows << *activity;
    for (const QUrl &pin : draft.pins())
        rows << pinRow(pin);
    if (draft.pins().isEmpty()) {
        if (const std::optional<SidebarItem> pinned = fixedRow("pinned"))
            rows << *pinned;
    }
    return rows;
}

QList<SidebarItem> placesRows(const SidebarLayoutDraft &draft, const QList<SidebarSection> &cached)
{
    return SidebarVisibilityStore::orderedItems(itemsOf(cached, "places"), draft.placesOrder());
}

QList<SidebarItem> tagsRows(const SidebarLayoutDraft &draft, const QList<SidebarSection> &cached)
{
    return SidebarVisibilityStore::orderedItems(itemsOf(cached, "tags"), draft.tagsOrder());
}

std::optional<QString> countText(const QString &sectionID, const SidebarLayoutDraft &draft, const QList<SidebarSection> &cached)
{
    const auto shown = [&draft](const QList<SidebarItem> &items) {
        return int(std::count_if(items.cbegin(), items.cend(), [&draft](const SidebarItem &i) { return !draft.hiddenItems().contains(i.id); }));
    };
    // The rows the card lists, and of them those shown: the count never names a row the card
    // leaves out.
    const auto ofRows = [&shown](const QList<SidebarItem> &rows) {
        const int visible = shown(rows);
        if (visible == rows.size())
            return QLocale().toString(visible);
        return tr("%1 of %2").arg(QLocale().toString(visible), QLocale().toString(rows.size()));
    };
    if (sectionID == QLatin1String("favorites"))
        return ofRows(favoritesRows(draft, cached));
    if (sectionID == QLatin1String("places"))
        return ofRows(itemsOf(cached, "places"));
    if (sectionID == QLatin1String("tags")) {
        const int visible = shown(itemsOf(cached, "tags"));
        return visible == 1 ? tr("1 tag") : tr("%1 tags").arg(QLocale().toString(visible));
    }
    return std::nullopt;
}

} // namespace wf::SidebarEditorModel
