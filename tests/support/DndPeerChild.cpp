// Another application for the Shelf's drag and drop tests under a real X server: a window that
// starts a drag of given files with given actions, takes drops, and says what it got. One
// command per line on standard input, one line of answer each:
//
//   where                    its window on the screen; "at x y w h"
//   drag ACTIONS URL…        the next press in the window drags these encoded URLs offering
//                            ACTIONS (copy, move, link joined by ","); "armed"
//   dragged                  how the last drag it started ended; "dragged copy|move|link|none|pending"
//   dropped                  the last drop it took; "dropped ACTION URL…" (URLs encoded), or "none"
//   mv FROM TO               renames a local file (paths as encoded file URLs); "ok" or "failed"
//   answer ACTION            later drops answer ACTION (copy, move, link) rather than the
//                            proposed one, when the source offers it; "ok"
//   offered                  the actions the last drop was offered; "offered copy,move,link"
//
// It prints "ready" once its window is shown.

#include "support/StdinCommands.h"

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDrag>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cstdio>

namespace {

using wf::test::reply;

QString actionName(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction: return QStringLiteral("copy");
    case Qt::MoveAction: return QStringLiteral("move");
    case Qt::LinkAction: return QStringLiteral("link");
    default: return QStringLiteral("none");
    }
}

class Peer : public QWidget
{
public:
    Peer()
    {
        setAcceptDrops(true);
        setWindowTitle(QStringLiteral("dnd peer"));
    }

    Qt::DropActions armedActions;
    QList<QUrl> armedURLs;
    QString lastDrag = QStringLiteral("none");
    QString lastDrop = QStringLiteral("none");
    Qt::DropAction answer = Qt::IgnoreAction; ///< none: the proposed action
    QString lastOffered = QStringLiteral("none");

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0xdd, 0xee, 0xff)); }
    void mousePressEvent(QMouseEvent *) override
    {
        if (armedURLs.isEmpty())
            return;
        auto *data = new QMimeData;
        data->setUrls(armedURLs);
        armedURLs.clear();
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        lastDrag = QStringLiteral("pending");
        const Qt::DropAction preferred = armedActions.testFlag(Qt::CopyAction) ? Qt::CopyAction : Qt::MoveAction;
        lastDrag = actionName(drag->exec(armedActions, preferred));
    }
    /// Takes a hovering drag with the answer when one is set and offered, else as proposed:
    /// the source hears the action of the last answer before the drop.
    void acceptHover(QDragMoveEvent *event)
    {
        if (!event->mimeData()->hasUrls())
            return;
        if (answer != Qt::IgnoreAction && event->possibleActions().testFlag(answer)) {
            event->setDropAction(answer);
            event->accept();
        } else {
            event->acceptProposedAction();
        }
    }
    void dragEnterEvent(QDragEnterEvent *event) override { acceptHover(event); }
    void dragMoveEvent(QDragMoveEvent *event) override { acceptHover(event); }
    void dropEvent(QDropEvent *event) override
    {
        QStringList urls;
        for (const QUrl &url : event->mimeData()->urls())
            urls << QString::fromLatin1(url.toEncoded());
        QStringList offered;
        for (const Qt::DropAction action : {Qt::CopyAction, Qt::MoveAction, Qt::LinkAction}) {
            if (event->possibleActions().testFlag(action))
                offered << actionName(action);
        }
        lastOffered = offered.isEmpty() ? QStringLiteral("none") : offered.join(u',');
        if (answer != Qt::IgnoreAction && event->possibleActions().testFlag(answer)) {
            event->setDropAction(answer);
            event->accept();
        } else {
            event->acceptProposedAction();
        }
        lastDrop = actionName(event->dropAction()) + u' ' + urls.join(u' ');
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
        } else if (command == QLatin1String("drag")) {
            peer.armedActions = {};
            for (const QString &name : words.value(1).split(u','))
                peer.armedActions |= name == QLatin1String("copy") ? Qt::CopyAction : name == QLatin1String("move") ? Qt::MoveAction : Qt::LinkAction;
            peer.armedURLs.clear();
            for (const QString &word : words.mid(2))
                peer.armedURLs << QUrl::fromEncoded(word.toLatin1());
            reply(QStringLiteral("armed"));
        } else if (command == QLatin1String("dragged")) {
            reply(QStringLiteral("dragged ") + peer.lastDrag);
        } else if (command == QLatin1String("dropped")) {
            reply(peer.lastDrop == QLatin1String("none") ? peer.lastDrop : QStringLiteral("dropped ") + peer.lastDrop);
        } else if (command == QLatin1String("mv")) {
            const QByteArray from = QUrl::fromEncoded(words.value(1).toLatin1()).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
            const QByteArray to = QUrl::fromEncoded(words.value(2).toLatin1()).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
            const QByteArray fromPath = QByteArray::fromPercentEncoding(from);
            const QByteArray toPath = QByteArray::fromPercentEncoding(to);
            reply(std::rename(fromPath.constData(), toPath.constData()) == 0 ? QStringLiteral("ok") : QStringLiteral("failed"));
        } else if (command == QLatin1String("answer")) {
            const QString name = words.value(1);
            peer.answer = name == QLatin1String("copy") ? Qt::CopyAction : name == QLatin1String("move") ? Qt::MoveAction
                        : name == QLatin1String("link") ? Qt::LinkAction : Qt::IgnoreAction;
            reply(QStringLiteral("ok"));
        } else if (command == QLatin1String("offered")) {
            reply(QStringLiteral("offered ") + peer.lastOffered);
        } else {
            reply(QStringLiteral("unknown"));
        }
    });
    reply(QStringLiteral("ready"));
    return app.exec();
}
