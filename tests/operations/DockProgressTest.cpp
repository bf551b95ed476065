/*
 * Checks the progress bar for file transfers at three levels: the fraction worked out from a list
 * of operations, the bar painted into an icon image, and the launcher signals and window icon that
 * follow a moving queue. The first two feed literal tables to static functions. The last runs on a
 * private session bus, where a receiver object collects the Update signals. It works on
 * process-wide state (the shared progress object, the shared defaults store, the application's
 * window icon), so it resets the progress object before and after its run. Signals need the event
 * loop and are waited for, while the window icon is read straight after a call.
 */
#include "app/AppIconService.h"
#include "app/DockProgress.h"
#include "operations/FileTransferRecords.h"
#include "platform/DefaultsStore.h"

#include "support/PrivateBus.h"
#include "support/TestSupport.h"

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>

#include <gtest/gtest.h>

namespace wf::test {

/// Records the launcher's Update signals seen on the test's bus.
class LauncherReceiver : public QObject
{
    Q_OBJECT
public:
    QList<QVariantMap> updates;
    QStringList applications;

public Q_SLOTS:
    void onUpdate(const QDBusMessage &message)
    {
        applications << message.arguments().value(0).toString();
        // The map arrives still marshalled inside a QDBusArgument, so it has to be cast; a plain
        // toMap() would not unpack it.
        updates << qdbus_cast<QVariantMap>(message.arguments().value(1));
    }
};

namespace {

// Each pair is bytes done, then total bytes, and becomes one item of the operation.
FileTransferOperation operation(FileTransferStatus status, QList<std::pair<qint64, qint64>> items)
{
    FileTransferOperation made;
    made.id = QUuid::createUuid();
    made.status = status;
    for (const auto &[done, total] : items) {
        FileTransferItem item;
        item.bytesTransferred = done;
        item.totalBytes = total;
        made.items << item;
    }
    return made;
}

} // namespace

TEST(DockProgressTest, TheOverallFraction)
{
    using Status = FileTransferStatus;
    struct Case {
        const char *name;
        QList<FileTransferOperation> operations;
        // nullopt stands for no bar at all, which differs from a bar at 0.0.
        std::optional<double> fraction;
    };
    // Bytes are summed over the unfinished operations before dividing: 30 + 0 of 200 gives 0.15.
    // In the mixed row the completed 500 of 500 must stay out, leaving 100 of 200; counted in, it
    // would give 600 of 700. 150 of 100 is capped at 1.0.
    const Case cases[] = {
        {"no operations", {}, std::nullopt},
        {"only zero totals", {operation(Status::running, {{0, 0}, {0, 0}})}, std::nullopt},
        {"finished only", {operation(Status::completed, {{10, 10}}), operation(Status::failed, {{1, 10}}), operation(Status::cancelled, {{1, 4}})},
         std::nullopt},
        {"running", {operation(Status::running, {{30, 100}, {0, 100}})}, 0.15},
        {"paused keeps its fraction", {operation(Status::paused, {{50, 100}})}, 0.5},
        {"queued and running together, finished left out",
         {operation(Status::queued, {{0, 100}}), operation(Status::running, {{100, 100}}), operation(Status::completed, {{500, 500}})},
         0.5},
        {"overfull shows a full bar", {operation(Status::running, {{150, 100}})}, 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<double> got = DockProgress::overallFraction(c.operations);
        // A mismatch ends the test here, so the comparison below never dereferences an empty
        // expected value.
        ASSERT_EQ(got.has_value(), c.fraction.has_value());
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.fraction);
        }
    }
}

TEST(DockProgressTest, TheBarAsDrawnIntoTheIcon)
{
    QImage icon(200, 200, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    const QColor fill(255, 0, 0);
    // H = 200: the bar is 15 high and 136 wide from x 32, its top at 200 − 22 − 15 = 163.
    constexpr int y = 170;
    struct Case {
        double progress;
        int lastFilledX;  ///< still the fill
        int firstTrackX;  ///< the track, no longer the fill
    };
    // Columns are sampled on both sides of the fill's end, clear of its edge. Half of 136 is 68,
    // which puts the middle at x 100, between the sampled 92 and 107. A full bar has no track left
    // to sample, hence -1.
    const Case cases[] = {
        {0.0, 32 + 7, 32 + 20},   // a dot as wide as the bar is high
        {0.5, 32 + 60, 32 + 75},
        {1.0, 32 + 130, -1},      // the whole track
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.progress);
        // ARGB32 keeps the colour channels unscaled by alpha, so the translucent white of the
        // track still reads near 255.
        const QImage drawn = DockProgress::drawnIcon(icon, c.progress, fill).convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(drawn.pixel(c.lastFilledX, y), qRgb(255, 0, 0));
        if (c.firstTrackX >= 0) {
            const QRgb track = drawn.pixel(c.firstTrackX, y);
            EXPECT_GT(qRed(track), 240);
            EXPECT_GT(qGreen(track), 240);
            // White at 0.85 lies over a rim at 0.28, so the alpha is 0.85 + 0.15 × 0.28 of 255,
            // about 227.
            EXPECT_NEAR(qAlpha(track), 0.85 * 255 + 0.15 * 0.28 * 255, 6) << "white over the rim";
        }
        // Row 162 is the one just above the bar's top at 163, where the dark rim shows alone with
        // an alpha of about 71.
        const QRgb rim = drawn.pixel(100, 162);
        EXPECT_LT(qRed(rim), 10);
        EXPECT_NEAR(qAlpha(rim), 0.28 * 255, 6);
        EXPECT_EQ(qAlpha(drawn.pixel(100, 150)), 0) << "above the bar the icon is untouched";
    }
}

TEST(DockProgressTest, TheLauncherAndTheWindowIconFollowTheQueue)
{
    PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "needs dbus-daemon";
    platform::MemoryDefaultsStore store;
    platform::DefaultsStore::setShared(&store);
    ScopedEnvironment environment;
    // The address is set before the shared progress object is touched, so that a session bus
    // connection opened from here on reaches the private daemon.
    environment.set("DBUS_SESSION_BUS_ADDRESS", bus.address());
    TempTree home;
    environment.set("XDG_DATA_HOME", home.dir(QStringLiteral("data")));
    DockProgress &progress = DockProgress::shared();
    progress.resetForTesting();
    LauncherReceiver receiver;
    QDBusConnection listener = bus.connect(QStringLiteral("launcher-listener"));
    // An empty service name accepts the signal from any sender. The connection must exist before
    // the first update, because the checks below expect the very first signal, at 0.0.
    ASSERT_TRUE(listener.connect(QString(), DockProgress::launcherObjectPath(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                 QStringLiteral("Update"), &receiver, SLOT(onUpdate(QDBusMessage))));

    // A queue moving from 0 to 100 % in steps of 0.3 %.
    for (int step = 0; step * 3 <= 1000; ++step)
        progress.update({operation(FileTransferStatus::running, {{step * 3, 1000}})});
    progress.update({});
    // Signals from one sender arrive in order, so once the hiding one is last, those of the moving
    // queue are already counted.
    ASSERT_TRUE(waitUntil([&] { return !receiver.updates.isEmpty() && !receiver.updates.last().value(QStringLiteral("progress-visible")).toBool(); },
                          10000));
    // Steps of 0.3 % redraw every fourth step (1.2 %): about one a percent, never more, and
    // one more for the removal.
    EXPECT_GE(receiver.updates.size(), 80);
    // The loop makes 334 updates, from 0 to 99.9 %. Drawing at every fourth gives 84 signals (0,
    // 1.2, up to 99.6 %), and the removal makes 85. The upper limit allows one for each whole
    // percent from 0 to 100, plus the removal.
    EXPECT_LE(receiver.updates.size(), 101 + 1);
    EXPECT_EQ(receiver.applications.first(), QStringLiteral("application://com.fenwickery.wrenfold.desktop"));
    EXPECT_DOUBLE_EQ(receiver.updates.first().value(QStringLiteral("progress")).toDouble(), 0.0);
    EXPECT_TRUE(receiver.updates.first().value(QStringLiteral("progress-visible")).toBool());
    // -1 means that no bar is drawn at present.
    EXPECT_EQ(progress.lastDrawn(), -1);
    AppIconService &icons = AppIconService::shared();
    // Pixels are compared because two icons built separately have different cache keys even when
    // they look alike. Both sides go through QIcon at the same size, so scaling cannot make a
    // difference.
    EXPECT_EQ(QGuiApplication::windowIcon().pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32),
              QIcon(QPixmap::fromImage(icons.image(icons.effectiveChoice()))).pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32))
        << "the icon without its bar";

    // A new transfer sends its first fraction at once; an icon applied meanwhile is drawn over.
    receiver.updates.clear();
    progress.update({operation(FileTransferStatus::running, {{10, 1000}})});
    ASSERT_TRUE(waitUntil([&] { return receiver.updates.size() == 1; }));
    // The cache key changes when another icon is set, so an equal key shows that nothing was drawn
    // in between.
    const qint64 drawn = QGuiApplication::windowIcon().cacheKey();
    progress.update({operation(FileTransferStatus::running, {{11, 1000}})});
    EXPECT_EQ(QGuiApplication::windowIcon().cacheKey(), drawn) << "less than a percent: nothing drawn";
    icons.apply();
    const qint64 applied = QGuiApplication::windowIcon().cacheKey();
    // The fraction is the same 1.1 % as before, so the redraw can come only from the icon having
    // been replaced.
    progress.update({operation(FileTransferStatus::running, {{11, 1000}})});
    EXPECT_NE(QGuiApplication::windowIcon().cacheKey(), applied) << "the bar is drawn again into the new icon";
    ASSERT_TRUE(waitUntil([&] { return receiver.updates.size() == 2; }));

    progress.update({});
    progress.resetForTesting();
    // The store is a local of this test, so the shared pointer must let go of it before it is
    // destroyed.
    platform::DefaultsStore::setShared(nullptr);
}

} // namespace wf::test

#include "DockProgressTest.moc"
