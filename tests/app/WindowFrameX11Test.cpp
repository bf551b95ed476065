// Where browser windows appear and which frames are remembered, under a real X server with
// openbox, read back with xwininfo and wmctrl.

#include "support/XDisplay.h"

#include <QtCore/QMargins>
#include <QtCore/QRect>
#include <QtCore/QRegularExpression>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

class WindowFrameX11Test : public ::testing::Test
{
protected:
    ScopedEnvironment env;
    XDisplay display;
    LineChild child;

    void SetUp() override
    {
        if (const std::optional<QString> missing = XDisplay::missingProgram({QStringLiteral("xwininfo"), QStringLiteral("wmctrl"),
                                                                            QStringLiteral("xdotool")}))
            GTEST_SKIP() << missing->toStdString() << " is not installed";
        display.start(env);
        if (HasFatalFailure())
            return;
        child.start(QStringLiteral(WF_BINARY_DIR "/bin/wf_frame_child"));
    }

    /// The window's client area on the screen, as the X server has it.
    static QRect clientGeometry(const QString &xid)
    {
        const QString text = QString::fromLatin1(run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), xid}).out);
        const auto field = [&](const char *name) {
            const QRegularExpression pattern(QLatin1String(name) + QStringLiteral(R"(:\s*(-?\d+))"));
            return pattern.match(text).captured(1).toInt();
        };
        return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
    }
    /// The window manager's list of the window's size.
    static QSize managedSize(const QString &xid)
    {
        const QString text = QString::fromLatin1(run(QStringLiteral("wmctrl"), {QStringLiteral("-lG")}).out);
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (words.size() > 6 && words.at(0).toULongLong(nullptr, 16) == xid.toULongLong(nullptr, 16))
                return QSize(words.at(4).toInt(), words.at(5).toInt());
        }
        return {};
    }
    /// The decorations the window manager reports around the window: left, top, right, bottom.
    static QMargins frameExtents(const QString &xid)
    {
        const QString text = QString::fromLatin1(
            run(QStringLiteral("xprop"), {QStringLiteral("-id"), xid, QStringLiteral("_NET_FRAME_EXTENTS")}).out);
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral(R"(=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+))")).match(text);
        if (!m.hasMatch())
            return {};
        return QMargins(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(2).toInt(), m.captured(4).toInt());
    }
    QString open(const QString &command)
    {
        const QString answer = child.send(command);
        EXPECT_TRUE(answer.startsWith(u"ok ")) << answer.toStdString();
        return QStringLiteral("0x") + answer.mid(3);
    }
    bool settlesAt(const QString &xid, const QRect &expected)
    {
        return waitUntil([&] { return clientGeometry(xid) == expected; }, 5000);
    }
};

TEST_F(WindowFrameX11Test, PlacesCascadesClampsAndRemembersFrames)
{
    const auto text = [](const QRect &r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString(); };
    const auto xdotool = [](const QStringList &arguments) { ASSERT_EQ(run(QStringLiteral("xdotool"), arguments).exitCode, 0); };

    // 1280 × 800 without panels: the default is 1240 × 760, centred.
    const QString a = open(QStringLiteral("open A"));
    EXPECT_TRUE(settlesAt(a, QRect(20, 20, 1240, 760))) << "A at " << text(clientGeometry(a));
    // The window manager lists a new window a moment after it maps it.
    EXPECT_TRUE(waitUntil([&] { return managedSize(a) == QSize(1240, 760); }, 5000))
        << managedSize(a).width() << "x" << managedSize(a).height();
    EXPECT_EQ(child.send(QStringLiteral("frame")), QStringLiteral("frame none")) << "nothing saved while the window settles";

    // Settled: a resize is saved as the client geometry.
    QTest::qWait(400);
    xdotool({QStringLiteral("windowsize"), a, QStringLiteral("900"), QStringLiteral("600")});
    ASSERT_TRUE(waitUntil([&] { return clientGeometry(a).size() == QSize(900, 600); }, 5000));
    const QRect aAt = clientGeometry(a);
    EXPECT_TRUE(waitUntil([&] {
        return child.send(QStringLiteral("frame")) == QStringLiteral("frame {{%1, %2}, {900, 600}}").arg(aAt.x()).arg(aAt.y());
    }, 3000)) << child.send(QStringLiteral("frame")).toStdString();

    // A second window takes the saved size, 24 right and 24 down of the first.
    const QString b = open(QStringLiteral("open B"));
    EXPECT_TRUE(settlesAt(b, aAt.translated(24, 24))) << "B at " << text(clientGeometry(b)) << ", A at " << text(aAt);

    // Moved so that the next cascade would pass the right edge: the top-left corner instead.
    QTest::qWait(400);
    xdotool({QStringLiteral("windowmove"), b, QStringLiteral("420"), QStringLiteral("60")});
    ASSERT_TRUE(waitUntil([&] { return clientGeometry(b).x() >= 420; }, 5000)) << "B at " << text(clientGeometry(b));
    ASSERT_TRUE(waitUntil([&] { return child.send(QStringLiteral("frame")).contains(QStringLiteral("{900, 600}")); }, 3000));
    // The decorated window starts at the corner, its title bar on the screen.
    const QString c = open(QStringLiteral("open C"));
    QMargins decorations;
    ASSERT_TRUE(waitUntil([&] { return (decorations = frameExtents(c)).top() > 0; }, 5000)) << "no frame extents for C";
    EXPECT_TRUE(settlesAt(c, QRect(decorations.left(), decorations.top(), 900, 600)))
        << "C at " << text(clientGeometry(c)) << ", B at " << text(clientGeometry(b)) << ", title bar " << decorations.top();
    QTest::qWait(400);
    const QString saved = child.send(QStringLiteral("frame"));

    // The full height of the screen, even when narrow, is not saved.
    xdotool({QStringLiteral("windowsize"), a, QStringLiteral("600"), QStringLiteral("800")});
    ASSERT_TRUE(waitUntil([&] { return clientGeometry(a).width() == 600; }, 5000));
    QTest::qWait(300);
    EXPECT_EQ(child.send(QStringLiteral("frame")), saved) << "A at " << text(clientGeometry(a));

    // A move 50 ms after opening is not saved. (A move places the frame: the client lies
    // inside the decorations.)
    const QString d = open(QStringLiteral("openmove D 100 100"));
    ASSERT_TRUE(waitUntil([&] { return QRect(100, 100, 8, 40).contains(clientGeometry(d).topLeft()); }, 5000)) << "D at " << text(clientGeometry(d));
    QTest::qWait(500);
    EXPECT_EQ(child.send(QStringLiteral("frame")), saved);

    // Closing the owner gives up the tab session and its registry entry.
    EXPECT_EQ(child.send(QStringLiteral("session")), QStringLiteral("session claimed=1 entries=4 owner=A"));
    EXPECT_EQ(child.send(QStringLiteral("close A")), QStringLiteral("ok"));
    EXPECT_EQ(child.send(QStringLiteral("session")), QStringLiteral("session claimed=0 entries=3 owner=-"));
}

} // namespace
} // namespace wf::test
