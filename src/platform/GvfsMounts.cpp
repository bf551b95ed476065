#include "platform/GvfsMounts.h"

#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <QtCore/QThread>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>
#include <QtDBus/QDBusReply>
#include <QtDBus/QDBusServiceWatcher>
#include <QtDBus/QDBusVariant>

WF_DEFINE_LOG(lcGvfs, "gvfs")

namespace wf::platform {

namespace {

const QString kService = QStringLiteral("org.gtk.vfs.Daemon");
const QString kPath = QStringLiteral("/org/gtk/vfs/mounttracker");
const QString kInterface = QStringLiteral("org.gtk.vfs.MountTracker");
// One mount: owner, object path, display name, stable name, content types, icon, symbolic
// icon, file-name encoding, user-visible, FUSE folder, spec (prefix and keys), default location.
const QString kMountSignature = QStringLiteral("(sossssssbay(aya{sv})ay)");
constexpr qsizetype kMaxValueBytes = 255;

// GVfs writes its byte strings with their terminating NUL.
QByteArray withoutTerminator(QByteArray bytes)
{
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    return bytes;
}

std::optional<GvfsMounts::Fault> valueFault(const QByteArray &raw)
{
    if (raw.size() > kMaxValueBytes)
        return GvfsMounts::Fault::tooLong;
    const QByteArray decoded = QByteArray::fromPercentEncoding(raw);
    for (const char c : decoded) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '/')
            return GvfsMounts::Fault::unsafeValue;
    }
    for (const char c : raw) {
        if (c == '\0')
            return GvfsMounts::Fault::unsafeValue;
    }
    return std::nullopt;
}

QString text(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

} // namespace

QString GvfsMounts::faultName(Fault fault)
{
    switch (fault) {
    case Fault::unsafeValue: return QStringLiteral("an unsafe server, host, share, user or port");
    case Fault::tooLong: return QStringLiteral("a value longer than 255 bytes");
    case Fault::noFolder: return QStringLiteral("no absolute FUSE folder");
    case Fault::outsideRoot: return QStringLiteral("a FUSE folder outside the gvfsd-fuse mounts");
    case Fault::unsafeName: return QStringLiteral("a FUSE folder with an unsafe name");
    }
    return QString();
}

std::expected<GvfsMounts::Row, GvfsMounts::Fault> GvfsMounts::check(const Mount &raw, const QStringList &fuseRoots)
{
    static const char *const kChecked[] = {"server", "host", "share", "user", "port", "domain"};
    for (const char *key : kChecked) {
        if (const auto value = raw.spec.constFind(QLatin1String(key)); value != raw.spec.constEnd()) {
            if (const std::optional<Fault> fault = valueFault(*value))
                return std::unexpected(*fault);
        }
    }
    const QByteArray port = raw.spec.value(QStringLiteral("port"));
    for (const char c : port) {
        if (c < '0' || c > '9')
            return std::unexpected(Fault::unsafeValue);
    }
    QByteArray prefix = raw.spec.value(QStringLiteral("prefix"), raw.mountPrefix);
    if (prefix.size() > kMaxValueBytes)
        return std::unexpected(Fault::tooLong);
    for (const char c : QByteArray::fromPercentEncoding(prefix)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return std::unexpected(Fault::unsafeValue);
    }
    if (prefix == "/")
        prefix.clear();
    if (!prefix.isEmpty() && !prefix.startsWith('/'))
        prefix.prepend('/');

    if (raw.fuseFolder.isEmpty() || !raw.fuseFolder.startsWith('/') || raw.fuseFolder.contains('\0'))
        return std::unexpected(Fault::noFolder);
    const QString folder = pathFromNative(raw.fuseFolder);
    qsizetype end = folder.size();
    while (end > 1 && folder.at(end - 1) == QLatin1Char('/'))
        --end;
    const QString trimmed = folder.left(end);
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    const QString parent = slash <= 0 ? QStringLiteral("/") : trimmed.left(slash);
    const QString name = trimmed.mid(slash + 1);
    if (!isSafeChildName(name))
        return std::unexpected(Fault::unsafeName);
    if (!fuseRoots.contains(parent))
        return std::unexpected(Fault::outsideRoot);

    Row row;
    row.mountPoint = trimmed;
    row.type = raw.type;
    const QString user = text(raw.spec.value(QStringLiteral("user")));
    const QString userPart = user.isEmpty() ? QString() : user + QLatin1Char('@');
    const QString portPart = port.isEmpty() ? QString() : QLatin1Char(':') + text(port);
    const QString server = text(raw.spec.value(QStringLiteral("server")));
    const QString host = text(raw.spec.value(QStringLiteral("host")));
    const QString share = text(raw.spec.value(QStringLiteral("share")));
    if (raw.type == QLatin1String("smb-share")) {
        row.source = QStringLiteral("//") + userPart + server + portPart + QLatin1Char('/') + share;
        row.name = share;
    } else if (raw.type == QLatin1String("dav")) {
        const bool ssl = raw.spec.value(QStringLiteral("ssl")) == "true";
        row.source = (ssl ? QStringLiteral("https://") : QStringLiteral("http://")) + userPart + host + portPart + text(prefix);
    } else {
        row.source = raw.type + QStringLiteral("://") + (host.isEmpty() ? server : host);
    }
    if (row.name.isEmpty())
        row.name = raw.displayName.isEmpty() ? name : raw.displayName;
    return row;
}

std::optional<GvfsMounts::Row> GvfsMounts::accept(const Mount &raw, const QStringList &fuseRoots)
{
    std::expected<Row, Fault> row = check(raw, fuseRoots);
    if (!row)
        return std::nullopt;
    return std::move(*row);
}

GvfsMounts::GvfsMounts(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_bus(bus)
{
    QMetaObject::invokeMethod(this, [this] { start(); }, Qt::QueuedConnection);
}

GvfsMounts::~GvfsMounts() = default;

GvfsMounts *GvfsMounts::shared()
{
    static GvfsMounts *const mounts = []() -> GvfsMounts * {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return nullptr;
        auto *made = new GvfsMounts(QDBusConnection::sessionBus());
        if (made->thread() != app->thread())
            made->moveToThread(app->thread());
        return made;
    }();
    return mounts;
}

QList<GvfsMounts::Mount> GvfsMounts::mounts() const
{
    QMutexLocker guard(&m_mutex);
    return m_mounts;
}

void GvfsMounts::setMountsForTesting(const QList<Mount> &mounts)
{
    replace(mounts);
}

void GvfsMounts::replace(const QList<Mount> &mounts)
{
    {
        QMutexLocker guard(&m_mutex);
        if (m_mounts == mounts)
            return;
        m_mounts = mounts;
        m_generation.fetch_add(1);
    }
    if (QThread::currentThread() == thread())
        Q_EMIT mountsChanged();
    else
        QMetaObject::invokeMethod(this, &GvfsMounts::mountsChanged, Qt::QueuedConnection);
}

void GvfsMounts::start()
{
    if (!m_bus.isConnected())
        return;
    auto *watcher = new QDBusServiceWatcher(kService, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &GvfsMounts::onOwnerChanged);
    // Any sender on the tracker's path is heard; fromDaemon() keeps only the owner's.
    m_bus.connect(QString(), kPath, kInterface, QStringLiteral("Mounted"), this, SLOT(onMounted(QDBusMessage)));
    m_bus.connect(QString(), kPath, kInterface, QStringLiteral("Unmounted"), this, SLOT(onUnmounted(QDBusMessage)));
    // Asking who owns the name never starts GVfs (a method call to it would).
    const QDBusReply<QString> owner = m_bus.interface()->serviceOwner(kService);
    if (owner.isValid() && !owner.value().isEmpty()) {
        m_owner = owner.value();
        m_hasDaemon = true;
        list();
    }
}

void GvfsMounts::list()
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_owner, kPath, kInterface, QStringLiteral("ListMounts2"));
    call << true;
    call.setAutoStartService(false);
    const quint64 number = ++m_listCall;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, number] {
        watcher->deleteLater();
        // A newer listing (GVfs restarted meanwhile) or GVfs gone: this answer is stale.
        if (number != m_listCall || !m_hasDaemon)
            return;
        const QDBusMessage reply = watcher->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1Char('a') + kMountSignature) {
            qCWarning(lcGvfs) << "the mount tracker's list was not understood";
            return;
        }
        QList<Mount> mounts;
        const QDBusArgument argument = reply.arguments().value(0).value<QDBusArgument>();
        argument.beginArray();
        while (!argument.atEnd()) {
            if (std::optional<Mount> mount = readMount(argument))
                mounts.append(std::move(*mount));
        }
        argument.endArray();
        replace(mounts);
    });
}

std::optional<GvfsMounts::Mount> GvfsMounts::readMount(const QDBusArgument &argument)
{
    QString owner, displayName, stableName, contentTypes, icon, symbolicIcon, encoding;
    QDBusObjectPath path;
    bool userVisible = false;
    QByteArray fuseFolder, defaultLocation, prefix;
    argument.beginStructure();
    argument >> owner >> path >> displayName >> stableName >> contentTypes >> icon >> symbolicIcon >> encoding
             >> userVisible >> fuseFolder;
    argument.beginStructure();
    argument >> prefix;
    QMap<QString, QByteArray> spec;
    bool wellTyped = true;
    argument.beginMap();
    while (!argument.atEnd()) {
        QString key;
        QDBusVariant value;
        argument.beginMapEntry();
        argument >> key >> value;
        argument.endMapEntry();
        if (value.variant().userType() == QMetaType::QByteArray)
            spec.insert(key, withoutTerminator(value.variant().toByteArray()));
        else
            wellTyped = false;
    }
    argument.endMap();
    argument.endStructure();
    argument >> defaultLocation;
    argument.endStructure();
    if (!wellTyped) {
        qCWarning(lcGvfs) << "a mount was dropped: its spec holds a value that is no byte string";
        return std::nullopt;
    }
    Mount mount;
    mount.id = owner + QLatin1Char(' ') + path.path();
    mount.displayName = displayName;
    mount.fuseFolder = withoutTerminator(fuseFolder);
    mount.mountPrefix = withoutTerminator(prefix);
    mount.type = QString::fromUtf8(spec.take(QStringLiteral("type")));
    mount.spec = std::move(spec);
    return mount;
}

bool GvfsMounts::fromDaemon(const QDBusMessage &message) const
{
    return m_hasDaemon && !m_owner.isEmpty() && message.service() == m_owner
        && message.signature() == kMountSignature;
}

void GvfsMounts::onMounted(const QDBusMessage &message)
{
    if (!fromDaemon(message))
        return;
    std::optional<Mount> mount = readMount(message.arguments().value(0).value<QDBusArgument>());
    if (!mount)
        return;
    QList<Mount> now = mounts();
    now.removeIf([&](const Mount &known) { return known.id == mount->id; });
    now.append(std::move(*mount));
    replace(now);
}

void GvfsMounts::onUnmounted(const QDBusMessage &message)
{
    if (!fromDaemon(message))
        return;
    const std::optional<Mount> mount = readMount(message.arguments().value(0).value<QDBusArgument>());
    if (!mount)
        return;
    QList<Mount> now = mounts();
    now.removeIf([&](const Mount &known) { return known.id == mount->id; });
    replace(now);
}

void GvfsMounts::onOwnerChanged(const QString &, const QString &, const QString &newOwner)
{
    m_owner = newOwner;
    m_hasDaemon = !newOwner.isEmpty();
    ++m_listCall;
    replace({});
    if (m_hasDaemon)
        list();
}

} // namespace wf::platform
