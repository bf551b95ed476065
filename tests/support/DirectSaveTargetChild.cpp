// Another application for the direct-save drag tests under a real X server: a window that
// takes a drop offering a file by direct save (XdndDirectSave0) by naming a file in its folder,
// through the app's own receiving side. One command per line on standard input, one line of
// answer each:
//
//   where        its window on the screen; "at x y w h"
//   into DIR     later drops name files in DIR; "ok"
//   received     what the last drop gave; "received PATH", "failed REASON", "pending" or "none"
//
// It prints "ready" once its window is shown.

#include "platform/X11DirectSave.h"
#include "support/StdinCommands.h"

#include <QtCore/QFutureWatcher>
#include <QtCore/QMimeData>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace {

using wf::test::reply;
namespace DirectSave = wf::platform::X11DirectSave;

class Target final : public QWidget
{
public:
    Target()
    {
        setAcceptDrops(true);
        setWindowTitle(QStringLiteral("direct save target"));
    }

    QString folder;
    QString last = QStringLiteral("none");

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor(0xcc, 0xee, 0xdd)); }
    void dragEnterEvent(QDragEnterEvent *event) override { take(event); }
    void dragMoveEvent(QDragMoveEvent *event) override { take(event); }
    void dropEvent(QDropEvent *event) override
    {
        const std::optional<QUrl> promised = DirectSave::promiseURL(*event->mimeData());
        if (!promised) {
            last = QStringLiteral("failed no direct save offered");
            event->ignore();
            return;
        }
        event->setDropAction(Qt::CopyAction);
        event->accept();
        last = QStringLiteral("pending");
        auto *watcher = new QFutureWatcher<std::expected<QUrl, QString>>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
            watcher->deleteLater();
            const std::expected<QUrl, QString> got = watcher->result();
            last = got ? QStringLiteral("received ") + got->toLocalFile() : QStringLiteral("failed ") + got.error();
        });
        watcher->setFuture(DirectSave::receive(folder, DirectSave::promisedName(*promised), 60000));
    }

private:
    static void take(QDragMoveEvent *event)
    {
        // Read on the way in, as the app's views do, so that the drop's time is seen.
        if (DirectSave::promiseURL(*event->mimeData())) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Target target;
    target.setGeometry(700, 100, 300, 300);
    target.show();
    wf::test::readCommands(&target, [&target](const QStringList &words) {
        const QString command = words.value(0);
        if (command == QLatin1String("where")) {
            reply(wf::test::whereAnswer(QRect(target.mapToGlobal(QPoint(0, 0)), target.size())));
        } else if (command == QLatin1String("into")) {
            target.folder = words.mid(1).join(u' ');
            reply(QStringLiteral("ok"));
        } else if (command == QLatin1String("received")) {
            reply(target.last);
        } else {
            reply(QStringLiteral("unknown"));
        }
    });
    reply(QStringLiteral("ready"));
    return app.exec();
}
