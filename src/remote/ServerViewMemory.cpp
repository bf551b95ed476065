#include "remote/ServerViewMemory.h"

#include "platform/DefaultsStore.h"
#include "platform/Log.h"
#include "model/locations/RemoteUrl.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <memory>

WF_DEFINE_LOG(lcServerViewMemory, "servers")

namespace wf {

namespace {

std::optional<QUrl> urlMember(const QJsonObject &object, const QString &name)
{
    const QJsonValue value = object.value(name);
    if (!value.isString())
        return std::nullopt;
    const QUrl url(value.toString(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    return url;
}

} // namespace

ServerViewMemory::ServerViewMemory(platform::DefaultsStore *defaults, bool keeps)
    : m_defaults(defaults), m_keeps(keeps)
{
    if (!m_defaults)
        return;
    const std::optional<QByteArray> data = m_defaults->dataValue(QLatin1String(kKey));
    if (!data)
        return;
    if (std::optional<QHash<QString, Spot>> spots = decode(*data)) {
        m_spots = std::move(*spots);
    } else {
        qCWarning(lcServerViewMemory) << "The remembered server folders could not be read; they are kept aside";
        m_unreadable = *data;
    }
}

ServerViewMemory &ServerViewMemory::shared()
{
    static std::unique_ptr<ServerViewMemory> memory;
    platform::DefaultsStore *store = &platform::DefaultsStore::shared();
    // A store freed since reads as none, so a new one at the same address is noticed.
    if (!memory || memory->m_defaults.data() != store)
        memory = std::make_unique<ServerViewMemory>(store, true);
    return *memory;
}

std::optional<ServerViewMemory::Spot> ServerViewMemory::spot(const QUrl &url) const
{
    const std::optional<QString> key = remoteServerKey(url);
    if (!key)
        return std::nullopt;
    const auto it = m_spots.constFind(*key);
    if (it == m_spots.constEnd())
        return std::nullopt;
    return *it;
}

void ServerViewMemory::remember(const QUrl &server, const QUrl &local)
{
    if (!m_keeps)
        return;
    const std::optional<QString> key = remoteServerKey(server);
    if (!key || !local.isLocalFile())
        return;
    const Spot spot{server, local};
    const auto it = m_spots.constFind(*key);
    // Every move of either side lands here: an unchanged spot costs no write.
    if (it != m_spots.constEnd() && *it == spot)
        return;
    m_spots.insert(*key, spot);
    save();
}

void ServerViewMemory::forget(const QUrl &server)
{
    const std::optional<QString> key = remoteServerKey(server);
    if (!key)
        return;
    if (m_spots.remove(*key) > 0)
        save();
}

void ServerViewMemory::save()
{
    if (!m_defaults)
        return;
    if (m_unreadable) {
        m_defaults->setData(QLatin1String(kKey) + QStringLiteral(".unreadable"), *m_unreadable);
        m_unreadable.reset();
    }
    m_defaults->setData(QLatin1String(kKey), encode(m_spots));
}

std::optional<QHash<QString, ServerViewMemory::Spot>> ServerViewMemory::decode(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QHash<QString, Spot> spots;
    const QJsonObject object = document.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!it.value().isObject())
            return std::nullopt;
        const QJsonObject member = it.value().toObject();
        const std::optional<QUrl> server = urlMember(member, QStringLiteral("server"));
        const std::optional<QUrl> local = urlMember(member, QStringLiteral("local"));
        if (!server || !local)
            return std::nullopt;
        spots.insert(it.key(), Spot{*server, *local});
    }
    return spots;
}

QByteArray ServerViewMemory::encode(const QHash<QString, Spot> &spots)
{
    QJsonObject object;
    for (auto it = spots.constBegin(); it != spots.constEnd(); ++it) {
        object.insert(it.key(), QJsonObject{
                                    {QStringLiteral("server"), it->server.toString(QUrl::FullyEncoded)},
                                    {QStringLiteral("local"), it->local.toString(QUrl::FullyEncoded)},
                                });
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace wf
