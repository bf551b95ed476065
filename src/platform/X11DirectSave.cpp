#include "platform/X11DirectSave.h"

#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/SafeNames.h"
#include "platform/X11Connection.h"

#include <QtCore/QAbstractNativeEventFilter>
#include <QtCore/QCoreApplication>
#include <QtCore/QMimeData>
#include <QtCore/QPromise>
#include <QtCore/QSysInfo>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>

#include <cstdlib>
#include <map>
#include <memory>

#include <sys/stat.h>

namespace wf::platform::X11DirectSave {

WF_DEFINE_LOG(lcDirectSave, "directsave")

namespace {

QString tr(const char *text) { return QCoreApplication::translate("X11DirectSave", text); }

/// The most of the source's proposed name that is read: a name takes at most 255 bytes.
constexpr uint32_t kMostNameBytes = 1024;

/// The window that owns the drag's selection: the source's, where its proposal lies.
xcb_window_t sourceWindow(xcb_connection_t *connection)
{
    const xcb_atom_t selection = x11Atom(connection, "XdndSelection");
    xcb_get_selection_owner_reply_t *reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!reply)
        return XCB_WINDOW_NONE;
    const xcb_window_t owner = reply->owner;
    std::free(reply);
    return owner;
}

/// The bytes of a property of 8-bit items, at most `most`; none when it is longer or absent.
std::optional<QByteArray> property(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t name, uint32_t most, bool remove)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, remove, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, most / 4 + 1), nullptr);
    if (!reply)
        return std::nullopt;
    std::optional<QByteArray> bytes;
    if (reply->type != XCB_ATOM_NONE && reply->format == 8 && reply->bytes_after == 0) {
        const int length = xcb_get_property_value_length(reply);
        if (uint32_t(length) <= most)
            bytes = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)), length);
    }
    std::free(reply);
    return bytes;
}

/// One request waiting for the source's answer.
struct Exchange {
    QString folder;
    QString name;
    std::shared_ptr<QPromise<std::expected<QUrl, QString>>> promise;
    std::unique_ptr<QTimer> deadline;
};

/// Our window that asks for the answers, and the requests it waits for, by the property each
/// answer is put in. Lives for the process once made.
class Requests final : public QAbstractNativeEventFilter
{
public:
    static Requests &shared()
    {
        static Requests *requests = [] {
            auto *made = new Requests;
            QCoreApplication::instance()->installNativeEventFilter(made);
            return made;
        }();
        return *requests;
    }

    xcb_window_t window(xcb_connection_t *connection)
    {
        if (m_window == XCB_WINDOW_NONE) {
            const xcb_setup_t *setup = xcb_get_setup(connection);
            const xcb_screen_t *screen = xcb_setup_roots_iterator(setup).data;
            m_window = xcb_generate_id(connection);
            const uint32_t values[] = {1};
            xcb_create_window(connection, XCB_COPY_FROM_PARENT, m_window, screen->root, -10, -10, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, values);
        }
        return m_window;
    }

    /// A property of our window no other request waits on.
    xcb_atom_t freshProperty(xcb_connection_t *connection)
    {
        const QByteArray name = "WRENFOLD_DIRECT_SAVE_" + QByteArray::number(++m_serial % 64);
        return x11Atom(connection, name.constData());
    }

    void wait(xcb_atom_t property, Exchange exchange, int giveUpAfterMs)
    {
        exchange.deadline = std::make_unique<QTimer>();
        exchange.deadline->setSingleShot(true);
        QObject::connect(exchange.deadline.get(), &QTimer::timeout, [this, property] {
            finish(property, std::unexpected(tr("The program it was dragged from did not save it in time.")));
        });
        exchange.deadline->start(giveUpAfterMs);
        finish(property, std::unexpected(tr("Too many files were being received at once.")));
        m_waiting.emplace(property, std::move(exchange));
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            // The drop's time, which the source goes by to tell which drag a request is for.
            const auto *client = reinterpret_cast<const xcb_client_message_event_t *>(event);
            if (client->format == 32 && client->type == m_dropAtom)
                m_dropTime = client->data.data32[2];
            return false;
        }
        if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST)
            return answerRequest(*reinterpret_cast<const xcb_selection_request_event_t *>(event));
        if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY || m_waiting.empty())
            return false;
        const auto *notify = reinterpret_cast<const xcb_selection_notify_event_t *>(event);
        if (notify->requestor != m_window)
            return false;
        // A refused conversion names no property: find the request by the one asked for.
        const xcb_atom_t asked = notify->property != XCB_ATOM_NONE ? notify->property : m_lastAsked;
        const auto found = m_waiting.find(asked);
        if (found == m_waiting.end())
            return true;
        xcb_connection_t *connection = x11Connection();
        const std::optional<QByteArray> answer = notify->property != XCB_ATOM_NONE && connection
            ? property(connection, m_window, notify->property, 16, true)
            : std::nullopt;
        finish(asked, outcome(found->second, answer));
        return true;
    }

    /// Starts watching for drops on `connection`.
    void watchDrops(xcb_connection_t *connection)
    {
        if (m_dropAtom == XCB_ATOM_NONE) {
            m_dropAtom = x11Atom(connection, "XdndDrop");
            m_typeAtom = x11Atom(connection, kMimeType);
            m_selectionAtom = x11Atom(connection, "XdndSelection");
        }
    }

    /// What a drag from this process offers by direct save, while it stands.
    struct Offer {
        QString name;
        Writer write;
    };
    std::optional<Offer> m_offer;
    xcb_atom_t m_typeAtom = XCB_ATOM_NONE;
    xcb_atom_t m_selectionAtom = XCB_ATOM_NONE;

    xcb_atom_t m_lastAsked = XCB_ATOM_NONE;
    /// The time of the last drop, as its source gave it; the current time before any.
    xcb_timestamp_t m_dropTime = XCB_CURRENT_TIME;

private:
    /// A target asks for the offered file, having named where on the drag's window.
    bool answerRequest(const xcb_selection_request_event_t &request)
    {
        if (!m_offer || request.selection != m_selectionAtom || request.target != m_typeAtom)
            return false;
        xcb_connection_t *connection = x11Connection();
        if (!connection)
            return false;
        const std::optional<QByteArray> named = property(connection, request.owner, m_typeAtom, 4096, false);
        const std::optional<QString> path = named ? localTarget(*named) : std::nullopt;
        const auto reply = [request](char answer) {
            xcb_connection_t *now = x11Connection();
            if (!now)
                return;
            xcb_change_property(now, XCB_PROP_MODE_REPLACE, request.requestor, request.property, XCB_ATOM_STRING, 8, 1, &answer);
            xcb_selection_notify_event_t notify{};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request.time;
            notify.requestor = request.requestor;
            notify.selection = request.selection;
            notify.target = request.target;
            notify.property = request.property;
            xcb_send_event(now, false, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&notify));
            xcb_flush(now);
        };
        if (!path) {
            qCInfo(lcDirectSave) << "a drop target named no new file of this computer for" << m_offer->name;
            reply('F');
            return true;
        }
        m_offer->write(*path, [reply](bool saved) { reply(saved ? 'S' : 'E'); });
        return true;
    }

    /// The local path a target's address names, when it is a new file in an existing folder of
    /// this computer.
    static std::optional<QString> localTarget(const QByteArray &address)
    {
        const QUrl url = QUrl::fromEncoded(address.trimmed(), QUrl::StrictMode);
        const QString host = url.host();
        if (!url.isValid() || url.scheme() != QLatin1String("file")
            || !(host.isEmpty() || host == QLatin1String("localhost") || host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0))
            return std::nullopt;
        QUrl local = url;
        local.setHost(QString());
        const std::optional<QString> path = localPath(local);
        if (!path || !isNewItemName(lastPathComponent(*path)))
            return std::nullopt;
        const std::optional<QByteArray> folder = nativePath(deletingLastPathComponent(*path));
        const std::optional<QByteArray> file = nativePath(*path);
        struct stat status {};
        if (!folder || !file || ::stat(folder->constData(), &status) != 0 || !S_ISDIR(status.st_mode)
            || ::lstat(file->constData(), &status) == 0)
            return std::nullopt;
        return path;
    }

    static std::expected<QUrl, QString> outcome(const Exchange &exchange, const std::optional<QByteArray> &answer)
    {
        const QString path = appendingPathComponent(exchange.folder, exchange.name);
        if (!answer || answer->isEmpty())
            return std::unexpected(tr("The program it was dragged from did not save it."));
        if (answer->at(0) == 'E')
            return std::unexpected(tr("The program it was dragged from reported an error while saving it."));
        if (answer->at(0) != 'S')
            return std::unexpected(tr("The program it was dragged from could not save it here."));
        // Only a file of its own counts, never a link the source left in its place.
        const std::optional<QByteArray> native = nativePath(path);
        struct stat status {};
        if (!native || ::lstat(native->constData(), &status) != 0 || !S_ISREG(status.st_mode))
            return std::unexpected(tr("The program it was dragged from said it saved it, but no file is there."));
        return fileUrl(path);
    }

    void finish(xcb_atom_t property, std::expected<QUrl, QString> result)
    {
        const auto found = m_waiting.find(property);
        if (found == m_waiting.end())
            return;
        Exchange exchange = std::move(found->second);
        m_waiting.erase(found);
        if (!result)
            qCInfo(lcDirectSave).noquote() << exchange.name << "was not received:" << result.error();
        exchange.promise->addResult(std::move(result));
        exchange.promise->finish();
        // The timer may be the one calling: it goes once its signal has returned.
        exchange.deadline.release()->deleteLater();
    }

    xcb_window_t m_window = XCB_WINDOW_NONE;
    xcb_atom_t m_dropAtom = XCB_ATOM_NONE;
    uint32_t m_serial = 0;
    std::map<xcb_atom_t, Exchange> m_waiting;
};

} // namespace

std::optional<QUrl> promiseURL(const QMimeData &data)
{
    if (!data.hasFormat(QString::fromLatin1(kMimeType)) || data.hasFormat(QStringLiteral("text/uri-list")))
        return std::nullopt;
    xcb_connection_t *connection = x11Connection();
    const xcb_window_t source = connection ? sourceWindow(connection) : xcb_window_t(XCB_WINDOW_NONE);
    if (source == XCB_WINDOW_NONE)
        return std::nullopt;
    // The drop that may follow is watched from now on, for the time it carries.
    Requests::shared().watchDrops(connection);
    const std::optional<QByteArray> proposed = property(connection, source, x11Atom(connection, kMimeType), kMostNameBytes, false);
    const QString name = proposed ? QString::fromUtf8(*proposed).trimmed() : QString();
    if (!isNewItemName(name)) {
        qCInfo(lcDirectSave) << "a drag offered a file by direct save under no usable name";
        return std::nullopt;
    }
    QUrl url;
    url.setScheme(QString::fromLatin1(kPromiseScheme));
    url.setPath(name);
    return url;
}

bool isPromiseURL(const QUrl &url)
{
    return url.scheme() == QLatin1StringView(kPromiseScheme);
}

QString promisedName(const QUrl &url)
{
    return url.path();
}

QFuture<std::expected<QUrl, QString>> receive(const QString &folder, const QString &name, int giveUpAfterMs)
{
    auto promise = std::make_shared<QPromise<std::expected<QUrl, QString>>>();
    promise->start();
    QFuture<std::expected<QUrl, QString>> future = promise->future();
    const auto refuse = [&](const QString &why) {
        promise->addResult(std::unexpected(why));
        promise->finish();
        return future;
    };
    xcb_connection_t *connection = x11Connection();
    const xcb_window_t source = connection ? sourceWindow(connection) : xcb_window_t(XCB_WINDOW_NONE);
    if (source == XCB_WINDOW_NONE)
        return refuse(tr("The program it was dragged from no longer offers it."));
    if (!isNewItemName(name))
        return refuse(tr("The name it was offered under can’t be used."));
    QUrl address = QUrl::fromLocalFile(appendingPathComponent(folder, name));
    // The protocol wants the host named, so that a source on another computer can tell.
    address.setHost(QSysInfo::machineHostName());
    const QByteArray encoded = address.toEncoded();
    const xcb_atom_t type = x11Atom(connection, kMimeType);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, source, type, x11Atom(connection, "text/plain"), 8,
                        uint32_t(encoded.size()), encoded.constData());
    Requests &requests = Requests::shared();
    const xcb_window_t requestor = requests.window(connection);
    const xcb_atom_t answerProperty = requests.freshProperty(connection);
    requests.wait(answerProperty, Exchange{folder, name, promise, nullptr}, giveUpAfterMs);
    requests.m_lastAsked = answerProperty;
    xcb_convert_selection(connection, requestor, x11Atom(connection, "XdndSelection"), type, answerProperty, requests.m_dropTime);
    // Through the server before the drop ends: the source forgets the drag when told it ended.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    return future;
}

bool offer(const QString &name, Writer write)
{
    xcb_connection_t *connection = x11Connection();
    if (!connection)
        return false;
    Requests &requests = Requests::shared();
    requests.watchDrops(connection);
    requests.m_offer = Requests::Offer{name, std::move(write)};
    // The drag takes its selection as it starts, in its own loop: the proposal follows then,
    // and only on a window of this process.
    QTimer::singleShot(0, qApp, [name] {
        xcb_connection_t *now = x11Connection();
        const xcb_window_t window = now ? sourceWindow(now) : xcb_window_t(XCB_WINDOW_NONE);
        const xcb_setup_t *setup = now ? xcb_get_setup(now) : nullptr;
        if (window == XCB_WINDOW_NONE || !setup || (window & ~setup->resource_id_mask) != setup->resource_id_base)
            return;
        const QByteArray proposal = name.toUtf8();
        xcb_change_property(now, XCB_PROP_MODE_REPLACE, window, x11Atom(now, kMimeType), x11Atom(now, "text/plain"), 8,
                            uint32_t(proposal.size()), proposal.constData());
        xcb_flush(now);
    });
    return true;
}

} // namespace wf::platform::X11DirectSave
