#include "model/locations/ServerStore.h"

#include "platform/DefaultsStore.h"
#include "platform/ShareNameBook.h"
#include "platform/Log.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cmath>

WF_DEFINE_LOG(lcServerStore, "servers")

namespace wf {

namespace {

const QString kSidebarPrefix = QStringLiteral("server:");
constexpr int kUnreadableSlots = 5;

QHash<QString, QString> &displayNameTable()
{
    static QHash<QString, QString> table;
    return table;
}

void replaceDisplayNames(const QList<RemoteConnection> &connections)
{
    QHash<QString, QString> names;
    for (const RemoteConnection &connection : connections)
        names.insert(connection.id(), connection.displayName());
    displayNameTable() = std::move(names);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/// The bytes of each element of a JSON array text, as they stand; none when the text is no
/// JSON array. The elements are found by their brackets and strings, and checked against the
/// parser's own count, so a text the parser reads differently is never cut wrongly.
std::optional<QList<QByteArray>> arrayElements(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const qsizetype count = document.array().size();

    QList<QByteArray> elements;
    qsizetype at = 0;
    while (at < text.size() && isBlank(text[at]))
        ++at;
    if (at >= text.size() || text[at] != '[')
        return std::nullopt;
    qsizetype start = ++at;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    const auto take = [&](qsizetype end) {
        const QByteArray element = text.mid(start, end - start).trimmed();
        if (!element.isEmpty())
            elements.append(element);
    };
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        } else if (c == ']' && depth == 0) {
            take(at);
            break;
        } else if (c == ',' && depth == 0) {
            take(at);
            start = at + 1;
        }
    }
    if (elements.size() != count)
        return std::nullopt;
    return elements;
}

std::optional<RemoteConnection> decodedElement(const QByteArray &element)
{
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + element + "]");
    if (!wrapped.isArray() || wrapped.array().size() != 1)
        return std::nullopt;
    Decoded<RemoteConnection> decoded = RemoteConnection::fromJson(wrapped.array().at(0));
    if (!decoded)
        return std::nullopt;
    return std::move(*decoded);
}

qsizetype indexOfID(const QList<RemoteConnection> &connections, const QString &id)
{
    for (qsizetype i = 0; i < connections.size(); ++i) {
        if (connections[i].id() == id)
            return i;
    }
    return -1;
}

ServerStore *&sharedStore()
{
    static ServerStore *store = nullptr;
    return store;
}

ServerStore::Hooks &hooksForSharedStore()
{
    static ServerStore::Hooks hooks;
    return hooks;
}

} // namespace

void ServerStore::setSharedHooks(Hooks hooks)
{
    if (ServerStore *store = sharedStore())
        store->setHooks(hooks);
    hooksForSharedStore() = std::move(hooks);
}

ServerStore &ServerStore::shared()
{
    ServerStore *&store = sharedStore();
    platform::DefaultsStore *defaults = &platform::DefaultsStore::shared();
    if (!store) {
        store = new ServerStore(defaults, hooksForSharedStore());
    } else if (store->m_defaults.data() != defaults) {
        // A store freed since reads as none, so a new one at the same address is noticed too.
        store->m_defaults = defaults;
        store->m_shownWorkspace = {};
        store->m_hiddenRefreshes = 0;
        store->load();
        store->setHiddenIDs(store->computeHiddenIDs());
    }
    return *store;
}

ServerStore::ServerStore(platform::DefaultsStore *defaults, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_hooks(std::move(hooks))
{
    load();
    // No sidebar is rebuilt here: building it reads the shared store, which is being made.
    m_hiddenIDs = computeHiddenIDs();
}

// ---- The state -------------------------------------------------------------------------------

void ServerStore::setConnections(const QList<RemoteConnection> &connections)
{
    if (connections == m_connections)
        return;
    m_connections = connections;
    // A saved server's share keeps its capitals wherever its mounted folder is named.
    for (const RemoteConnection &connection : m_connections) {
        if (connection.scheme == RemoteScheme::smb || connection.scheme == RemoteScheme::webdav
            || connection.scheme == RemoteScheme::davs)
            platform::rememberShareNames(connection.bareHost(), {connection.shareName()});
    }
    Q_EMIT connectionsChanged();
}

QHash<QString, QString> ServerStore::namesByID() const
{
    QHash<QString, QString> names;
    for (const RemoteConnection &connection : m_connections) {
        if (!connection.name.isEmpty())
            names.insert(connection.id(), connection.name);
    }
    return names;
}

QHash<QString, QString> ServerStore::displayNames()
{
    return displayNameTable();
}

void ServerStore::setHiddenIDs(const QSet<QString> &ids)
{
    if (ids == m_hiddenIDs)
        return;
    m_hiddenIDs = ids;
    Q_EMIT hiddenIDsChanged();
}

void ServerStore::setOnlyIn(const QHash<QString, QString> &onlyIn)
{
    if (onlyIn == m_onlyIn)
        return;
    m_onlyIn = onlyIn;
    Q_EMIT onlyInChanged();
}

void ServerStore::setLastConnected(const QHash<QString, QDateTime> &lastConnected)
{
    if (lastConnected == m_lastConnected)
        return;
    m_lastConnected = lastConnected;
    Q_EMIT lastConnectedChanged();
}

void ServerStore::setShownWorkspace(const ShownWorkspace &shown)
{
    m_shownWorkspace = shown;
    Q_EMIT shownWorkspaceChanged();
}

void ServerStore::resetShownWorkspaceForTesting()
{
    m_shownWorkspace = {};
    m_hiddenRefreshes = 0;
    setHiddenIDs({});
}

// ---- Reading and writing ---------------------------------------------------------------------

void ServerStore::load()
{
    m_kept.clear();
    m_unreadable.reset();
    QList<RemoteConnection> connections;
    QHash<QString, QDateTime> dates;
    QHash<QString, QString> onlyIn;
    if (m_defaults) {
        const QVariant stored = m_defaults->value(QLatin1String(kDefaultsKey));
        if (stored.isValid()) {
            const std::optional<QList<QByteArray>> elements =
                stored.typeId() == QMetaType::QByteArray ? arrayElements(stored.toByteArray()) : std::nullopt;
            if (!elements) {
                qCWarning(lcServerStore) << "The saved servers could not be read; they are kept aside before the next save";
                m_unreadable = stored;
            } else {
                QSet<QString> ids;
                for (qsizetype i = 0; i < elements->size(); ++i) {
                    std::optional<RemoteConnection> connection = decodedElement(elements->at(i));
                    if (!connection) {
                        // A kind a newer version added, or a damaged record: written back as it is.
                        m_kept.append({i, elements->at(i)});
                        continue;
                    }
                    // This store never writes one id twice; a second record of a server is the same server.
                    if (ids.contains(connection->id()))
                        continue;
                    ids.insert(connection->id());
                    connections.append(std::move(*connection));
                }
                if (!m_kept.isEmpty())
                    qCWarning(lcServerStore) << m_kept.size() << "saved servers of an unknown kind are kept but not listed";
            }
        }
        const QVariantMap storedDates = m_defaults->dictionaryValue(QLatin1String(kLastConnectedKey)).value_or(QVariantMap());
        for (auto it = storedDates.cbegin(); it != storedDates.cend(); ++it) {
            const int type = it->typeId();
            if (type != QMetaType::Double && type != QMetaType::LongLong)
                continue;
            const double seconds = it->toDouble();
            if (std::isfinite(seconds))
                dates.insert(it.key(), QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0), Qt::UTC));
        }
        const QVariantMap storedOnlyIn = m_defaults->dictionaryValue(QLatin1String(kOnlyInKey)).value_or(QVariantMap());
        for (auto it = storedOnlyIn.cbegin(); it != storedOnlyIn.cend(); ++it) {
            if (it->typeId() == QMetaType::QString)
                onlyIn.insert(it.key(), it->toString());
        }
    }
    setConnections(connections);
    setLastConnected(dates);
    setOnlyIn(onlyIn);
    replaceDisplayNames(m_connections);
}

void ServerStore::keepUnreadable()
{
    if (!m_unreadable || !m_defaults)
        return;
    for (int slot = 1; slot <= kUnreadableSlots; ++slot) {
        const QString key = slot == 1 ? QLatin1String(kUnreadableKey) : QLatin1String(kUnreadableKey) + u'.' + QString::number(slot);
        const QVariant there = m_defaults->value(key);
        if (there == *m_unreadable)
            break;
        if (!there.isValid()) {
            m_defaults->set(key, *m_unreadable);
            break;
        }
    }
    m_unreadable.reset();
}

void ServerStore::persistConnections()
{
    if (!m_defaults)
        return;
    QList<QByteArray> elements;
    elements.reserve(m_connections.size() + m_kept.size());
    for (const RemoteConnection &connection : m_connections)
        elements.append(QJsonDocument(connection.toJson()).toJson(QJsonDocument::Compact));
    for (const KeptElement &kept : m_kept)
        elements.insert(std::min(kept.position, elements.size()), kept.bytes);
    keepUnreadable();
    m_defaults->setData(QLatin1String(kDefaultsKey), '[' + elements.join(',') + ']');
    replaceDisplayNames(m_connections);
}

void ServerStore::persistLastConnected()
{
    if (!m_defaults)
        return;
    QVariantMap dates;
    for (auto it = m_lastConnected.cbegin(); it != m_lastConnected.cend(); ++it)
        dates.insert(it.key(), double(it->toMSecsSinceEpoch()) / 1000.0);
    m_defaults->set(QLatin1String(kLastConnectedKey), dates);
}

void ServerStore::persistOnlyIn()
{
    if (!m_defaults)
        return;
    QVariantMap onlyIn;
    for (auto it = m_onlyIn.cbegin(); it != m_onlyIn.cend(); ++it)
        onlyIn.insert(it.key(), *it);
    m_defaults->set(QLatin1String(kOnlyInKey), onlyIn);
}

// ---- Hidden servers --------------------------------------------------------------------------

bool ServerStore::workspaceExists(const QString &id) const
{
    return m_hooks.workspaceExists && m_hooks.workspaceExists(id);
}

bool ServerStore::storesPasswords() const
{
    return m_hooks.storePasswords && m_hooks.storePasswords();
}

QSet<QString> ServerStore::computeHiddenIDs() const
{
    QSet<QString> hidden;
    for (const RemoteConnection &connection : m_connections) {
        const QString id = connection.id();
        if (m_shownWorkspace.hiddenServers.contains(id)) {
            hidden.insert(id);
            continue;
        }
        const auto only = m_onlyIn.constFind(id);
        if (only != m_onlyIn.cend() && workspaceExists(*only) && m_shownWorkspace.id != *only)
            hidden.insert(id);
    }
    return hidden;
}

void ServerStore::refreshHiddenServers()
{
    ++m_hiddenRefreshes;
    const QSet<QString> hidden = computeHiddenIDs();
    if (hidden == m_hiddenIDs)
        return;
    setHiddenIDs(hidden);
    if (m_hooks.sidebarChanged)
        m_hooks.sidebarChanged();
}

void ServerStore::afterChange()
{
    refreshHiddenServers();
    if (m_hooks.sidebarChanged)
        m_hooks.sidebarChanged();
}

// ---- The operations --------------------------------------------------------------------------

void ServerStore::save(const RemoteConnection &connection, const std::optional<QString> &password,
                       const std::optional<QString> &onlyInWorkspace)
{
    const QString id = connection.id();
    QList<RemoteConnection> connections = m_connections;
    const qsizetype at = indexOfID(connections, id);
    const bool wasSaved = at >= 0;
    if (wasSaved)
        connections[at] = connection;
    else
        connections.append(connection);
    setConnections(connections);
    persistConnections();

    if (password && !password->isEmpty() && storesPasswords() && m_hooks.savePassword)
        m_hooks.savePassword(id, *password);

    if (onlyInWorkspace && !wasSaved) {
        QHash<QString, QString> onlyIn = m_onlyIn;
        onlyIn.insert(id, *onlyInWorkspace);
        setOnlyIn(onlyIn);
        persistOnlyIn();
    }
    afterChange();
}

QCoro::Task<> ServerStore::update(RemoteConnection old, RemoteConnection edited, std::optional<QString> password)
{
    // An empty password field means none typed: the saved one stays (and moves with the id).
    QString keep = password.value_or(QString());
    if (keep.isEmpty() && old.id() != edited.id() && m_hooks.readPassword) {
        const QPointer<ServerStore> self(this);
        // Read before anything is deleted: the old id's item goes below.
        QFuture<std::optional<QString>> reading = m_hooks.readPassword(old.id());
        co_await QFuture<void>(reading);
        if (!self)
            co_return;
        if (!reading.isCanceled() && reading.resultCount() > 0)
            keep = reading.result().value_or(QString());
    }
    finishUpdate(old, edited, keep);
}

void ServerStore::finishUpdate(const RemoteConnection &old, const RemoteConnection &edited, const QString &keep)
{
    const QString oldID = old.id();
    const QString newID = edited.id();
    const bool idChanged = oldID != newID;

    QList<RemoteConnection> connections = m_connections;
    if (idChanged)
        connections.removeIf([&](const RemoteConnection &saved) { return saved.id() == newID; });
    if (const qsizetype at = indexOfID(connections, oldID); at >= 0)
        connections[at] = edited;
    else
        connections.append(edited);
    setConnections(connections);
    persistConnections();

    if (idChanged) {
        if (m_hooks.removePassword)
            m_hooks.removePassword(oldID);
        if (m_lastConnected.contains(oldID)) {
            QHash<QString, QDateTime> dates = m_lastConnected;
            dates.insert(newID, dates.take(oldID));
            setLastConnected(dates);
            persistLastConnected();
        }
    }
    if (!keep.isEmpty() && storesPasswords() && m_hooks.savePassword)
        m_hooks.savePassword(newID, keep);

    if (old.sessionKey() != edited.sessionKey() && m_hooks.disconnect)
        m_hooks.disconnect(old.sessionKey());

    const bool hostStillUsed = std::any_of(m_connections.cbegin(), m_connections.cend(),
                                           [&](const RemoteConnection &saved) { return saved.host == old.host; });
    if (old.host != edited.host && !hostStillUsed && m_hooks.forgetTrust)
        m_hooks.forgetTrust(old.bareHost());

    if (idChanged) {
        if (m_onlyIn.contains(oldID)) {
            QHash<QString, QString> onlyIn = m_onlyIn;
            onlyIn.insert(newID, onlyIn.take(oldID));
            setOnlyIn(onlyIn);
            persistOnlyIn();
        }
        if (m_shownWorkspace.hiddenServers.contains(oldID)) {
            ShownWorkspace shown = m_shownWorkspace;
            shown.hiddenServers.remove(oldID);
            shown.hiddenServers.insert(newID);
            setShownWorkspace(shown);
        }
        if (m_hooks.idChanged)
            m_hooks.idChanged(oldID, newID);
    }
    afterChange();
}

void ServerStore::remove(const RemoteConnection &connection)
{
    const QString id = connection.id();
    QList<RemoteConnection> connections = m_connections;
    connections.removeIf([&](const RemoteConnection &saved) { return saved.id() == id; });
    setConnections(connections);
    persistConnections();

    if (m_hooks.removePassword)
        m_hooks.removePassword(id);
    if (m_lastConnected.contains(id)) {
        QHash<QString, QDateTime> dates = m_lastConnected;
        dates.remove(id);
        setLastConnected(dates);
        persistLastConnected();
    }
    // Trust belongs to a host, whatever the scheme, user or port of the servers on it.
    const bool hostStillUsed = std::any_of(m_connections.cbegin(), m_connections.cend(),
                                           [&](const RemoteConnection &saved) { return saved.host == connection.host; });
    if (!hostStillUsed && m_hooks.forgetTrust)
        m_hooks.forgetTrust(connection.bareHost());
    const QString key = connection.sessionKey();
    const bool keyStillUsed = std::any_of(m_connections.cbegin(), m_connections.cend(),
                                          [&](const RemoteConnection &saved) { return saved.sessionKey() == key; });
    if (!keyStillUsed && m_hooks.forgetFolders)
        m_hooks.forgetFolders(connection.url());
    // Also when another saved server shares the key: the session of a deleted server ends.
    if (m_hooks.disconnect)
        m_hooks.disconnect(key);
    if (m_onlyIn.contains(id)) {
        QHash<QString, QString> onlyIn = m_onlyIn;
        onlyIn.remove(id);
        setOnlyIn(onlyIn);
        persistOnlyIn();
    }
    afterChange();
}

void ServerStore::noteConnected(const RemoteConnection &connection)
{
    const QString id = connection.id();
    if (indexOfID(m_connections, id) < 0)
        return;
    QHash<QString, QDateTime> dates = m_lastConnected;
    dates.insert(id, QDateTime::currentDateTimeUtc());
    setLastConnected(dates);
    persistLastConnected();
}

std::optional<RemoteConnection> ServerStore::connection(const QString &sidebarID) const
{
    if (!sidebarID.startsWith(kSidebarPrefix))
        return std::nullopt;
    const QStringView id = QStringView(sidebarID).mid(kSidebarPrefix.size());
    for (const RemoteConnection &saved : m_connections) {
        if (saved.id() == id)
            return saved;
    }
    return std::nullopt;
}

bool ServerStore::checkInvariants() const
{
    QSet<QString> ids;
    for (const RemoteConnection &connection : m_connections) {
        if (ids.contains(connection.id())) {
            qCWarning(lcServerStore) << "two saved servers share the id" << connection.id();
            return false;
        }
        ids.insert(connection.id());
    }
    return true;
}

} // namespace wf
