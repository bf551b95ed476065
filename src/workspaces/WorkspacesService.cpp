#include "workspaces/WorkspacesService.h"

#include "model/JsonCodec.h"
#include "platform/DefaultsStore.h"
#include "platform/Log.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace wf {

WF_DEFINE_LOG(lcWorkspaces, "workspaces")

namespace {

QJsonArray stringArray(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

/// A list of strings, or empty when the value is not an array of strings.
std::optional<QStringList> readStrings(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        list << element.toString();
    }
    return list;
}

std::optional<QString> readString(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<bool> readBool(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    return value.isBool() ? std::optional(value.toBool()) : std::nullopt;
}

std::optional<double> readNumber(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    return value.isDouble() ? std::optional(value.toDouble()) : std::nullopt;
}

std::optional<QDateTime> readDate(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1StringView(key));
    if (!value.isDouble())
        return std::nullopt;
    Decoded<QDateTime> date = JsonCoding<QDateTime>::decode(value, {});
    return date ? std::optional(*date) : std::nullopt;
}

template<typename T>
void putOptional(QJsonObject &object, const char *key, const std::optional<T> &value)
{
    if (!value)
        return;
    if constexpr (std::is_same_v<T, QStringList>)
        object.insert(QLatin1StringView(key), stringArray(*value));
    else if constexpr (std::is_same_v<T, QDateTime>)
        object.insert(QLatin1StringView(key), JsonCoding<QDateTime>::encode(*value));
    else
        object.insert(QLatin1StringView(key), *value);
}

QJsonObject toJson(const WorkspacesService::Workspace &w)
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), w.id);
    object.insert(QStringLiteral("name"), w.name);
    object.insert(QStringLiteral("color"), rawValue(w.color.value_or(WorkspaceColor::none)));
    object.insert(QStringLiteral("symbol"), rawValue(w.symbol));
    object.insert(QStringLiteral("urls"), stringArray(w.urls));
    object.insert(QStringLiteral("activeIndex"), w.activeIndex);
    putOptional(object, "secondaryURL", w.secondaryURL);
    putOptional(object, "paneLayout", w.paneLayout);
    putOptional(object, "paneURLs", w.paneURLs);
    putOptional(object, "viewMode", w.viewMode);
    putOptional(object, "sortKey", w.sortKey);
    putOptional(object, "sortAscending", w.sortAscending);
    putOptional(object, "secondarySortKey", w.secondarySortKey);
    putOptional(object, "secondarySortAscending", w.secondarySortAscending);
    putOptional(object, "favorites", w.favorites);
    putOptional(object, "sectionOrder", w.sectionOrder);
    putOptional(object, "toolbarItems", w.toolbarItems);
    putOptional(object, "hiddenServers", w.hiddenServers);
    putOptional(object, "collapsedSections", w.collapsedSections);
    putOptional(object, "sidebarHidden", w.sidebarHidden);
    putOptional(object, "placesOrder", w.placesOrder);
    putOptional(object, "showsPreview", w.showsPreview);
    putOptional(object, "previewWidth", w.previewWidth);
    object.insert(QStringLiteral("autoSync"), w.autoSync);
    putOptional(object, "lastUsed", w.lastUsed);
    putOptional(object, "savedAt", w.savedAt);
    return object;
}

std::optional<WorkspacesService::Workspace> fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    WorkspacesService::Workspace w;
    const std::optional<QString> id = readString(object, "id");
    const std::optional<QString> name = readString(object, "name");
    const std::optional<QStringList> urls = readStrings(object.value(QStringLiteral("urls")));
    if (!id || !name || !urls)
        return std::nullopt;
    w.id = *id;
    w.name = *name;
    w.urls = *urls;
    // Unknown colours and symbols read as the defaults, so records naming a retired case still open.
    if (const std::optional<QString> color = readString(object, "color")) {
        const std::optional<WorkspaceColor> known = fromRawValue<WorkspaceColor>(*color);
        w.color = known == WorkspaceColor::none ? std::nullopt : std::optional(known.value_or(WorkspaceColor::blue));
    }
    if (const std::optional<QString> symbol = readString(object, "symbol"))
        w.symbol = fromRawValue<WorkspaceSymbol>(*symbol).value_or(WorkspaceSymbol::stack);
    const QJsonValue index = object.value(QStringLiteral("activeIndex"));
    if (index.isDouble() && index.toDouble() == static_cast<double>(index.toInteger()))
        w.activeIndex = index.toInteger();
    w.secondaryURL = readString(object, "secondaryURL");
    w.paneLayout = readString(object, "paneLayout");
    w.paneURLs = readStrings(object.value(QStringLiteral("paneURLs")));
    w.viewMode = readString(object, "viewMode");
    w.sortKey = readString(object, "sortKey");
    w.sortAscending = readBool(object, "sortAscending");
    w.secondarySortKey = readString(object, "secondarySortKey");
    w.secondarySortAscending = readBool(object, "secondarySortAscending");
    w.favorites = readStrings(object.value(QStringLiteral("favorites")));
    w.sectionOrder = readStrings(object.value(QStringLiteral("sectionOrder")));
    w.toolbarItems = readStrings(object.value(QStringLiteral("toolbarItems")));
    w.hiddenServers = readStrings(object.value(QStringLiteral("hiddenServers")));
    w.collapsedSections = readStrings(object.value(QStringLiteral("collapsedSections")));
    w.sidebarHidden = readStrings(object.value(QStringLiteral("sidebarHidden")));
    w.placesOrder = readStrings(object.value(QStringLiteral("placesOrder")));
    w.showsPreview = readBool(object, "showsPreview");
    w.previewWidth = readNumber(object, "previewWidth");
    w.autoSync = readBool(object, "autoSync").value_or(false);
    w.lastUsed = readDate(object, "lastUsed");
    w.savedAt = readDate(object, "savedAt");
    return w;
}

} // namespace

WorkspacesService &WorkspacesService::shared()
{
    static WorkspacesService *service = [] {
        auto *made = new WorkspacesService;
        made->load();
        return made;
    }();
    return *service;
}

QByteArray WorkspacesService::encode(const QList<Workspace> &workspaces)
{
    QJsonArray array;
    for (const Workspace &workspace : workspaces)
        array.append(toJson(workspace));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<WorkspacesService::Workspace>> WorkspacesService::decode(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<Workspace> list;
    for (const QJsonValue &value : document.array()) {
        std::optional<Workspace> workspace = fromJson(value);
        if (!workspace)
            return std::nullopt;
        list << std::move(*workspace);
    }
    return list;
}

void WorkspacesService::load()
{
    m_workspaces.clear();
    m_unreadable.reset();
    const std::optional<QByteArray> stored = platform::DefaultsStore::shared().dataValue(QLatin1StringView(kDefaultsKey));
    if (!stored)
        return;
    if (std::optional<QList<Workspace>> list = decode(*stored)) {
        m_workspaces = std::move(*list);
        return;
    }
    // Keep what cannot be read: the bytes go aside before the first save replaces them.
    m_unreadable = *stored;
    qCWarning(lcWorkspaces) << "Saved workspaces could not be read; they are kept under" << kUnreadableKey
                            << "when the list is next saved";
}

void WorkspacesService::save()
{
    platform::DefaultsStore &defaults = platform::DefaultsStore::shared();
    if (m_unreadable) {
        defaults.setData(QLatin1StringView(kUnreadableKey), *m_unreadable);
        m_unreadable.reset();
    }
    defaults.setData(QLatin1StringView(kDefaultsKey), encode(m_workspaces));
}

std::optional<WorkspacesService::Workspace> WorkspacesService::workspace(const QString &id) const
{
    for (const Workspace &workspace : m_workspaces) {
        if (workspace.id == id)
            return workspace;
    }
    return std::nullopt;
}

void WorkspacesService::markUsed(const QString &id)
{
    for (Workspace &workspace : m_workspaces) {
        if (workspace.id == id) {
            workspace.lastUsed = QDateTime::currentDateTimeUtc();
            save();
            return;
        }
    }
}

} // namespace wf
