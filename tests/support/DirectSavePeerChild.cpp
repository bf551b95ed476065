// Another application for the direct-save drop tests under a real X server: a window whose
// drag offers one file by the direct-save protocol alone (XdndDirectSave0, no file list), as an
// archive manager does, and writes it only where the drop's target asks. One command per line
// on standard input, one line of answer each:
//
//   where                   its window on the screen; "at x y w h"
//   offer NAME ANSWER TEXT  the next press in the window drags a file proposed as NAME; asked
//                           for it, the window writes TEXT at the address the target named and
//                           answers ANSWER: S (saved), E (failed, after writing half of it) or
//                           F (could not save there, nothing written); "armed"
//   asked                   the address the last target named; "asked URI", or "none"
//   dragged                 how the last drag ended; "dragged copy|move|link|none|pending"
//
// It prints "ready" once its window is shown.

#include "support/StdinCommands.h"

#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QDrag>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/qguiapplication_platform.h>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

using wf::test::reply;

constexpr char kType[] = "XdndDirectSave0";

xcb_connection_t *connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t atom(const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection(), xcb_intern_atom(connection(), 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t made = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return made;
}

/// The window that owns the drag's selection: the one the target reads and writes.
xcb_window_t dragWindow()
{
    xcb_get_selection_owner_reply_t *reply =
        xcb_get_selection_owner_reply(connection(), xcb_get_selection_owner(connection(), atom("XdndSelection")), nullptr);
    const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
    std::free(reply);
    return owner;
}

QByteArray addressOnDragWindow()
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection(), xcb_get_property(connection(), 0, dragWindow(), atom(kType), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr);
    QByteArray value;
    if (reply)
        value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    std::free(reply);
    return value;
}

struct Offer {
    QByteArray name;
    char answer = 'S';
    QByteArray text;
};

/// The drag's data: the direct-save type alone, answered when the target asks for it.
class DirectSaveData final : public QMimeData
{
public:
    DirectSaveData(Offer offer, QByteArray *asked) : m_offer(std::move(offer)), m_asked(asked) {}

    QStringList formats() const override { return {QString::fromLatin1(kType)}; }
    bool hasFormat(const QString &format) const override { return format == QLatin1String(kType); }

protected:
    QVariant retrieveData(const QString &format, QMetaType) const override
    {
        if (format != QLatin1String(kType))
            return {};
        *m_asked = addressOnDragWindow();
        const QUrl address = QUrl::fromEncoded(*m_asked);
        if (m_offer.answer != 'F') {
            QFile file(address.path());
            if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                file.write(m_offer.answer == 'S' ? m_offer.text : m_offer.text.left(m_offer.text.size() / 2));
        }
        return QByteArray(1, m_offer.answer);
    }

private:
    Offer m_offer;
    QByteArray *m_asked;
};

QString actionName(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction: return QStringLiteral("copy");
    case Qt::MoveAction: return QStringLiteral("move");
    case Qt::LinkAction: return QStringLiteral("link");
    default: return QStringLiteral("none");
    }
}

class Peer final : public QWidget
{
public:
    Peer() { setWindowTitle(QStringLiteral("direct save peer")); }

    std::optional<Offer> armed;
    QByteArray asked;
    QString lastDrag = QStringLiteral("none");

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0xee, 0xdd, 0xcc)); }
    void mousePressEvent(QMouseEvent *) override
    {
        if (!armed)
            return;
        const QByteArray name = armed->name;
        auto *drag = new QDrag(this);
        drag->setMimeData(new DirectSaveData(*std::exchange(armed, std::nullopt), &asked));
        // The proposal goes on the window that owns the drag's selection, which the drag takes
        // as it starts.
        QTimer::singleShot(0, this, [name] {
            xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, dragWindow(), atom(kType), atom("text/plain"), 8,
                                uint32_t(name.size()), name.constData());
            xcb_flush(connection());
        });
        lastDrag = QStringLiteral("pending");
        lastDrag = actionName(drag->exec(Qt::CopyAction, Qt::CopyAction));
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Peer peer;
    peer.setGeometry(700, 100, 300, 300);
    peer.show();
    wf::test::readCommands(&peer, [&peer](const QStringList &words) {
        const QString command = words.value(0);
        if (command == QLatin1String("where")) {
            reply(wf::test::whereAnswer(QRect(peer.mapToGlobal(QPoint(0, 0)), peer.size())));
        } else if (command == QLatin1String("offer")) {
            peer.armed = Offer{words.value(1).toUtf8(), words.value(2).isEmpty() ? 'S' : char(words.value(2).at(0).toLatin1()), words.mid(3).join(u' ').toUtf8()};
            reply(QStringLiteral("armed"));
        } else if (command == QLatin1String("asked")) {
            reply(peer.asked.isEmpty() ? QStringLiteral("none") : QStringLiteral("asked ") + QString::fromLatin1(peer.asked));
        } else if (command == QLatin1String("dragged")) {
            reply(QStringLiteral("dragged ") + peer.lastDrag);
        } else {
            reply(QStringLiteral("unknown"));
        }
    });
    reply(QStringLiteral("ready"));
    return app.exec();
}
