// Drags between the Shelf and another application under a real X server, with the mouse moved
// by xdotool: what the Shelf takes, the action the other side hears, and a file the other
// side moves away after a drag off the Shelf.

#include "drawer/ShelfService.h"
#include "drawer/widgets/ShelfIsland.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"

#include "support/PointerDrags.h"
#include "support/StdinCommands.h"
#include "support/TestSupport.h"
#include "support/XDisplay.h"
#include "support/XvfbChild.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <QtGui/QWindow>

namespace wf::test {
namespace {

TEST(ShelfRealDrags, DropsFromAnotherApplicationAndDragsOutToIt)
{
    static constexpr char kFlag[] = "WF_SHELF_DND_X11_CHILD";
    if (!qEnvironmentVariableIsSet(kFlag)) {
        if (const std::optional<QString> missing = missingForXvfbChild())
            GTEST_SKIP() << missing->toStdString() << " is not installed";
        expectPassesUnderXvfb(kFlag, QStringLiteral("ShelfRealDrags.DropsFromAnotherApplicationAndDragsOutToIt"),
                              QStringLiteral("1280x800x24"));
        return;
    }
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    ShelfService &shelf = ShelfService::shared();
    shelf.clear();
    TempTree tree;
    const QString plain = tree.file(QStringLiteral("give/plain.txt"), "plain");
    const QString refused = tree.file(QStringLiteral("give/refused.txt"), "refused");
    const QByteArray rawName = QFile::encodeName(tree.dir(QStringLiteral("take"))) + "/caf\xe9.txt";
    const int fd = ::open(rawName.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    const QUrl raw = platform::fileUrl(platform::pathFromNative(rawName));

    LineChild peer;
    peer.start(QStringLiteral(WF_BINARY_DIR "/bin/wf_dndpeer_child"));
    ASSERT_TRUE(waitUntil([&] { return peer.send(QStringLiteral("where")).startsWith(QLatin1String("at 700 ")); }, 20000));
    const QPoint peerCentre = centreOf(peer.send(QStringLiteral("where")));

    ShelfCapsule capsule(nullptr);
    capsule.setGeometry(40, 100, 420, ShelfCapsule::kHeight);
    capsule.show();
    ASSERT_TRUE(waitUntil([&] { return capsule.isVisible() && capsule.windowHandle() && capsule.windowHandle()->isExposed(); }, 20000));
    const QPoint capsuleCentre = capsule.mapToGlobal(capsule.rect().center());

    // Offered Copy and Move: the Shelf takes a reference and answers Copy; the file stays.
    ASSERT_EQ(peer.send(QStringLiteral("drag copy,move ") + QString::fromLatin1(platform::fileUrl(plain).toEncoded())), QStringLiteral("armed"));
    dragWithTheMouse(peerCentre, capsuleCentre);
    ASSERT_TRUE(waitUntil([&] { return shelf.items().size() == 1; }, 20000)) << "the drop added nothing";
    EXPECT_EQ(shelf.urls(), QList<QUrl>{platform::fileUrl(plain)});
    ASSERT_TRUE(waitUntil([&] { return peer.send(QStringLiteral("dragged")) != QLatin1String("dragged pending"); }, 20000));
    EXPECT_EQ(peer.send(QStringLiteral("dragged")), QStringLiteral("dragged copy"));
    EXPECT_TRUE(QFile::exists(plain));

    // Offered Move only: refused, nothing added, the file in place.
    ASSERT_EQ(peer.send(QStringLiteral("drag move ") + QString::fromLatin1(platform::fileUrl(refused).toEncoded())), QStringLiteral("armed"));
    dragWithTheMouse(peerCentre, capsuleCentre);
    ASSERT_TRUE(waitUntil([&] { return peer.send(QStringLiteral("dragged")) != QLatin1String("dragged pending"); }, 20000));
    EXPECT_EQ(peer.send(QStringLiteral("dragged")), QStringLiteral("dragged none"));
    EXPECT_EQ(shelf.urls(), QList<QUrl>{platform::fileUrl(plain)});
    EXPECT_TRUE(QFile::exists(refused));
    capsule.hide();

    // A tile dragged onto the other application carries the exact file URL, a byte 0xE9 too.
    shelf.setItemsForTesting({ShelfService::Item::make(raw)});
    shelf.setExpanded(true);
    ShelfCard card(nullptr);
    card.setGeometry(40, 100, ShelfCard::kMinimumWidth, card.sizeHint().height());
    card.show();
    ASSERT_TRUE(waitUntil([&] { return card.windowHandle() && card.windowHandle()->isExposed() && card.tiles()->isVisible(); }, 20000));
    ShelfTileView *tiles = card.tiles();
    ASSERT_TRUE(waitUntil([&] { return tiles->visualRect(tiles->model()->index(0, 0)).isValid(); }, 20000));
    const QPoint tile = tiles->viewport()->mapToGlobal(tiles->visualRect(tiles->model()->index(0, 0)).center());
    dragWithTheMouse(tile, peerCentre);
    ASSERT_TRUE(waitUntil([&] { return peer.send(QStringLiteral("dropped")) != QLatin1String("none"); }, 20000));
    EXPECT_EQ(peer.send(QStringLiteral("dropped")), QStringLiteral("dropped copy ") + QString::fromLatin1(raw.toEncoded()));
    EXPECT_TRUE(shelf.item(raw)) << "a copy leaves the item where it is";

    // The other application moves the file away: the watch the drag started takes the item off.
    const QUrl away = platform::fileUrl(tree(QStringLiteral("take/moved-away.txt")));
    ASSERT_EQ(peer.send(QStringLiteral("mv ") + QString::fromLatin1(raw.toEncoded()) + u' ' + QString::fromLatin1(away.toEncoded())),
              QStringLiteral("ok"));
    EXPECT_TRUE(waitUntil([&] { return !shelf.item(raw); }, 20000)) << "the item stayed after its file left";
    shelf.clear();
    platform::DefaultsStore::setShared(nullptr);
}

} // namespace
} // namespace wf::test
