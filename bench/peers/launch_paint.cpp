// The plain program bench_launch_paint compares the app's launch with: a QTreeView over a
// QFileSystemModel of one folder, at the app's window size, linked with Qt alone. It writes
// the app's own launch marks (platform/LaunchTrace.cpp is built into it) at the same moments.
//
//   bench/peer_launch_paint FOLDER WIDTH HEIGHT

#include "platform/LaunchTrace.h"

#include <QtCore/QTimer>
#include <QtGui/QFileSystemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeView>

#include <utility>

namespace {

using wf::platform::LaunchTrace;

/// The marks at the moments the app writes its own: the first Show, the first paint and the
/// turn after it.
class PaintMarks : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !std::exchange(m_shown, true)) {
            LaunchTrace::mark("first window shown");
        } else if (event->type() == QEvent::Paint && !std::exchange(m_painted, true)) {
            LaunchTrace::mark("first window painting");
            QTimer::singleShot(0, [] { LaunchTrace::mark("first window painted"); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_shown = false;
    bool m_painted = false;
};

} // namespace

int main(int argc, char **argv)
{
    LaunchTrace::start();
    QApplication app(argc, argv);
    LaunchTrace::mark("application made");
    if (argc != 4)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QFileSystemModel model;
    QTreeView view;
    view.setModel(&model);
    view.setRootIndex(model.setRootPath(folder));
    view.resize(QByteArray(argv[2]).toInt(), QByteArray(argv[3]).toInt());
    PaintMarks marks;
    view.installEventFilter(&marks);
    bool listed = false;
    QObject::connect(&model, &QFileSystemModel::directoryLoaded, &app, [&](const QString &path) {
        if (path == folder && !std::exchange(listed, true))
            LaunchTrace::mark("first listing applied");
    });
    view.show();
    LaunchTrace::mark("first window opened");
    LaunchTrace::watchTurns(7000);
    return QApplication::exec();
}
