// The tab strip under a real X server with openbox, driven with xdotool: reordering by a real
// drag, tearing a tab off into its own window (and keeping it when no window can be made), a
// release over another window ending the drag, the strip's double click, and files dragged
// from a GTK program onto a pill.

#include "support/XDisplay.h"

#include <QtCore/QDir>
#include <QtCore/QRect>
#include <QtCore/QRegularExpression>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

class TabStripX11Test : public ::testing::Test
{
protected:
    ScopedEnvironment env;
    XDisplay display;
    LineChild child;
    TempTree tree;

    void SetUp() override
    {
        if (const std::optional<QString> missing = XDisplay::missingProgram({QStringLiteral("xdotool"), QStringLiteral("xwininfo"),
                                                                            QStringLiteral("wmctrl")}))
            GTEST_SKIP() << missing->toStdString() << " is not installed";
        display.start(env);
        if (HasFatalFailure())
            return;
        child.start(QStringLiteral(WF_BINARY_DIR "/bin/wf_tabstrip_child"));
    }

    QString folder(const char *name) { return tree.dir(QLatin1String(name)); }

    /// Opens a window with a tab per folder name; its X id.
    QString open(const QList<const char *> &names)
    {
        QString command = QStringLiteral("open");
        for (const char *name : names)
            command += u' ' + folder(name);
        const QString answer = child.send(command);
        EXPECT_TRUE(answer.startsWith(u"ok ")) << answer.toStdString();
        QTest::qWait(300); // the window manager maps and places it
        return QStringLiteral("0x") + answer.mid(3);
    }

    QRect pill(int index)
    {
        const QStringList words = child.send(QStringLiteral("pill %1").arg(index)).split(u' ');
        EXPECT_EQ(words.size(), 5) << words.join(u' ').toStdString();
        return QRect(words.value(1).toInt(), words.value(2).toInt(), words.value(3).toInt(), words.value(4).toInt());
    }
    QString ask(const QString &command) { return child.send(command).section(u' ', 1); }

    static void xdotool(const QStringList &arguments)
    {
        ASSERT_EQ(run(QStringLiteral("xdotool"), arguments).exitCode, 0) << arguments.join(u' ').toStdString();
    }
    static void moveTo(QPoint at) { xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}); }

    /// Presses at `from`, moves in small steps by `by`, and releases there.
    static void drag(QPoint from, QPoint by, int steps = 12)
    {
        moveTo(from);
        QTest::qWait(50);
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        for (int i = 1; i <= steps; ++i) {
            moveTo(from + by * i / steps);
            QTest::qWait(25);
        }
        QTest::qWait(100);
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        QTest::qWait(300);
    }

    /// What xwininfo says of a window's place on the screen.
    static QRect geometryOf(const QStringList &arguments)
    {
        const QString text = QString::fromLatin1(run(QStringLiteral("xwininfo"), arguments).out);
        const auto field = [&](const char *name) {
            return QRegularExpression(QLatin1String(name) + QStringLiteral(R"(:\s*(-?\d+))")).match(text).captured(1).toInt();
        };
        return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
    }
    /// The window's client area.
    static QRect clientGeometry(const QString &xid) { return geometryOf({QStringLiteral("-id"), xid}); }
    /// How far the window manager's frame reaches above the client area.
    static int decorationAbove(const QString &xid)
    {
        const QString text = QString::fromLatin1(run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), xid}).out);
        return QRegularExpression(QStringLiteral(R"(Relative upper-left Y:\s*(-?\d+))")).match(text).captured(1).toInt();
    }
    static QString wmState(const QString &xid)
    {
        return QString::fromLatin1(run(QStringLiteral("xprop"), {QStringLiteral("-id"), xid, QStringLiteral("WM_STATE")}).out);
    }
};

TEST_F(TabStripX11Test, ARealDragReordersTearsOffAndSpringsBackWithoutAWindow)
{
    const QString xid = open({"a", "b", "c", "d"});
    ASSERT_EQ(ask(QStringLiteral("tabs")), QStringLiteral("a,b,c,d"));

    // Sideways past the midpoints of the next two pills.
    const QRect first = pill(0);
    const int past = pill(2).center().x() - first.center().x() + 6;
    drag(first.center(), QPoint(past, 0));
    EXPECT_EQ(ask(QStringLiteral("tabs")), QStringLiteral("b,c,a,d"));
    EXPECT_EQ(ask(QStringLiteral("dragging")), QStringLiteral("no"));

    // "c" 70 px down, with a smaller sideways move: a window of its own, and the tab gone here.
    drag(pill(1).center(), QPoint(12, 70));
    ASSERT_TRUE(waitUntil([&] { return ask(QStringLiteral("windows")) == QStringLiteral("b,c"); }, 5000))
        << ask(QStringLiteral("windows")).toStdString();
    EXPECT_TRUE(waitUntil([&] { return ask(QStringLiteral("tabs")) == QStringLiteral("b,a,d"); }, 2000))
        << ask(QStringLiteral("tabs")).toStdString();
    const auto managedTitles = [] {
        QStringList titles;
        for (const QString &line : QString::fromLatin1(run(QStringLiteral("wmctrl"), {QStringLiteral("-l")}).out).split(u'\n'))
            titles << line.section(u' ', 4).trimmed();
        titles.removeAll(QString());
        titles.sort();
        return titles;
    };
    EXPECT_TRUE(waitUntil([&] { return managedTitles() == (QStringList{QStringLiteral("b"), QStringLiteral("c")}); }, 3000))
        << "the window manager has " << managedTitles().join(u'|').toStdString();

    // With no way to open a window the tab stays and the pill comes back.
    ASSERT_EQ(child.send(QStringLiteral("noopener")), QStringLiteral("ok"));
    const QRect before = pill(1);
    drag(before.center(), QPoint(0, 70));
    EXPECT_EQ(ask(QStringLiteral("tabs")), QStringLiteral("b,a,d"));
    EXPECT_TRUE(waitUntil([&] { return pill(1) == before; }, 2000)) << "the pill did not spring back";
    Q_UNUSED(xid);
}

TEST_F(TabStripX11Test, AReleaseOverAnotherWindowEndsTheDrag)
{
    open({"a", "b", "c"});
    const QRect first = pill(0);
    // A second window overlaps the strip; the release lands on it.
    QProcess other;
    other.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(WF_SOURCE_DIR "/tests/window/fixtures/drag_source.py"),
                                            tree.file(QStringLiteral("x.txt"), "x"), QString::number(first.right() + 200),
                                            QString::number(first.top() - 20)});
    if (!other.waitForReadyRead(20000))
        GTEST_SKIP() << "no GTK window: " << other.readAllStandardError().toStdString();
    QTest::qWait(300);
    drag(first.center(), QPoint(260, 10));
    EXPECT_EQ(ask(QStringLiteral("dragging")), QStringLiteral("no"));
    EXPECT_TRUE(waitUntil([&] { return pill(0).top() == first.top(); }, 2000)) << "a pill stayed lifted";
    XDisplay::stop(other);
}

TEST_F(TabStripX11Test, ADoubleClickOnTheEmptyStripZoomsAndRestoresOrMinimizes)
{
    const QString xid = open({"a", "b"});
    const QStringList strip = child.send(QStringLiteral("strip")).split(u' ');
    ASSERT_EQ(strip.size(), 3) << strip.join(u' ').toStdString();
    const QPoint at(strip.at(1).toInt(), strip.at(2).toInt());
    const QRect before = clientGeometry(xid);
    const auto doubleClick = [&] {
        moveTo(at);
        QTest::qWait(100);
        xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                 QStringLiteral("80"), QStringLiteral("1")});
    };

    doubleClick();
    ASSERT_TRUE(waitUntil([&] { return clientGeometry(xid).height() > before.height(); }, 5000));
    const QRect zoomed = clientGeometry(xid);
    EXPECT_EQ(zoomed.x(), before.x());
    EXPECT_EQ(zoomed.width(), before.width());
    // The title bar sits above the client, a thin border below it.
    EXPECT_EQ(zoomed.top() - decorationAbove(xid), 0) << "the frame from the top of the 800 px screen…";
    EXPECT_GE(zoomed.bottom(), 799 - 8) << "…to its bottom";

    doubleClick();
    EXPECT_TRUE(waitUntil([&] { return clientGeometry(xid) == before; }, 5000)) << "not restored";

    ASSERT_EQ(child.send(QStringLiteral("set AppleActionOnDoubleClick Minimize")), QStringLiteral("ok"));
    doubleClick();
    EXPECT_TRUE(waitUntil([&] { return wmState(xid).contains(QStringLiteral("Iconic")); }, 5000)) << wmState(xid).toStdString();
}

TEST_F(TabStripX11Test, FilesDraggedFromAnotherProgramSpringLoadAPillAndGoIntoItsFolder)
{
    open({"a", "b", "c"});
    ASSERT_EQ(child.send(QStringLiteral("record")), QStringLiteral("ok"));
    const QString file = tree.file(QStringLiteral("src/photo.txt"), "picture");
    QProcess source;
    source.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(WF_SOURCE_DIR "/tests/window/fixtures/drag_source.py"), file,
                                             QStringLiteral("300"), QStringLiteral("400")});
    if (!source.waitForReadyRead(20000))
        GTEST_SKIP() << "no GTK drag source: " << source.readAllStandardError().toStdString();
    QTest::qWait(300);
    const QStringList place = QString::fromLatin1(run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"),
                                                                                   QStringLiteral("^drag source$")}).out).split(u'\n');
    ASSERT_FALSE(place.value(0).isEmpty()) << "the drag source's window is not there";
    const QRect sourceArea = clientGeometry(place.value(0));

    // Starts a drag in the source and brings it over `target`.
    const auto dragOver = [&](QPoint target, bool copy) {
        moveTo(sourceArea.center());
        QTest::qWait(100);
        if (copy)
            xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl")});
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        for (int i = 1; i <= 10; ++i) {
            moveTo(sourceArea.center() + (target - sourceArea.center()) * i / 10);
            QTest::qWait(40);
        }
    };
    const auto release = [&](bool copy) {
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        if (copy)
            xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl")});
        QTest::qWait(400);
    };

    // Leaving a pill after 0.25 s does not select it; staying 0.5 s does.
    ASSERT_EQ(ask(QStringLiteral("active")), QStringLiteral("a"));
    dragOver(pill(2).center(), false);
    QTest::qWait(250);
    moveTo(sourceArea.center());
    QTest::qWait(500);
    EXPECT_EQ(ask(QStringLiteral("active")), QStringLiteral("a")) << "left after 0.25 s";
    moveTo(pill(1).center());
    QTest::qWait(50);
    moveTo(pill(1).center() + QPoint(2, 0));
    EXPECT_TRUE(waitUntil([&] { return ask(QStringLiteral("active")) == QStringLiteral("b"); }, 2000)) << "not spring-loaded";
    release(false);
    EXPECT_TRUE(waitUntil([&] { return ask(QStringLiteral("recorded")) == QStringLiteral("transfer b photo.txt"); }, 3000))
        << ask(QStringLiteral("recorded")).toStdString();

    // Ctrl held: a copy.
    dragOver(pill(2).center(), true);
    QTest::qWait(100);
    release(true);
    EXPECT_TRUE(waitUntil([&] { return ask(QStringLiteral("recorded")) == QStringLiteral("copy c photo.txt"); }, 3000))
        << ask(QStringLiteral("recorded")).toStdString();
    XDisplay::stop(source);
}

} // namespace
} // namespace wf::test
