// The compact info bar on a real pane over real files: which item it describes and when it
// reads it again, the image size that never lands on the wrong item, its buttons, and its look.

#include "browser/BrowserState.h"
#include "browser/InspectorBridge.h"
#include "drawer/ShelfService.h"
#include "inspect/ImageMetadata.h"
#include "model/icons/FileTags.h"
#include "platform/NotificationCenter.h"
#include "ui/AppTheme.h"
#include "ui/ThemeService.h"
#include "window/widgets/CompactInfoBar.h"

#include "window/CommandReadiness.h"

#include "support/ShelfItems.h"
#include "support/TestSupport.h"
#include "support/WindowStateTest.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSemaphore>
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

class CompactInfoBarTest : public WindowStateTest
{
protected:
    void SetUp() override
    {
        WindowStateTest::SetUp();
        ShelfService::shared().clear();
    }
    void TearDown() override
    {
        ImageMetadata::setReaderForTesting({});
        InspectorBridge::setQuickLookPresenter({});
        InspectorBridge::setPropertiesPresenter({});
        ShelfService::shared().clear();
        WindowStateTest::TearDown();
    }

    /// A pane over `folder` once its listing is in.
    std::unique_ptr<BrowserState> pane(const QString &folder)
    {
        auto state = std::make_unique<BrowserState>(QUrl::fromLocalFile(folder));
        state->reload();
        EXPECT_TRUE(waitUntil([&] { return !state->isLoading() && !state->items().isEmpty(); }));
        return state;
    }
    static QUrl url(const QString &path) { return QUrl::fromLocalFile(path); }
    /// A path in the tree, made or not.
    QString in(const QString &relative) const { return tree.path() + QLatin1Char('/') + relative; }
    /// A PNG of `width` × `height`, small on disk since it is one colour.
    QString png(const QString &name, int width, int height)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = in(name);
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
};

TEST_F(CompactInfoBarTest, ImageSizesComeFromTheFileHeaderOfRegularFilesOnly)
{
    const QString big = png(QStringLiteral("m/big.png"), 4032, 3024);
    const QString text = tree.file(QStringLiteral("m/notes.txt"), "not an image");
    const QString fifo = in(QStringLiteral("m/pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const std::optional<ImageMetadata> size = ImageMetadata::read(url(big));
    ASSERT_TRUE(size);
    EXPECT_EQ(size->pixelWidth, 4032);
    EXPECT_EQ(size->pixelHeight, 3024);
    const ProcessResult identify = run(QStringLiteral("identify"), {QStringLiteral("-ping"), QStringLiteral("-format"), QStringLiteral("%w %h"), big});
    if (identify.exitCode == 0) {
        EXPECT_EQ(QString::fromUtf8(identify.out).trimmed(), QStringLiteral("4032 3024")) << "the same as ImageMagick reads";
    }

    EXPECT_EQ(ImageMetadata::read(url(text)), std::nullopt) << "not an image";
    EXPECT_EQ(ImageMetadata::read(url(tree.dir(QStringLiteral("m")))), std::nullopt) << "a folder";
    EXPECT_EQ(ImageMetadata::read(url(fifo)), std::nullopt) << "a FIFO is never opened";
    EXPECT_EQ(ImageMetadata::read(QUrl(QStringLiteral("sftp://h/x.png"))), std::nullopt);
    EXPECT_EQ(ImageMetadata::read(url(in(QStringLiteral("m/gone.png")))), std::nullopt);
}

TEST_F(CompactInfoBarTest, DescribesTheFirstShownSelectedItemOrTheFileItself)
{
    const QString folder = tree.dir(QStringLiteral("p/Album"));
    png(QStringLiteral("p/big.png"), 4032, 3024);
    tree.file(QStringLiteral("p/notes.txt"), "hello");
    const QString child = tree.file(QStringLiteral("p/Album/inner.txt"), "12345");
    auto state = pane(tree.dir(QStringLiteral("p")));
    CompactInfoBar bar(state.get());
    EXPECT_TRUE(bar.isEmpty()) << "nothing selected";

    state->setSelection({url(in(QStringLiteral("p/big.png")))});
    ASSERT_TRUE(waitUntil([&] { return bar.imageMetadata().has_value(); }));
    EXPECT_EQ(bar.text(), QStringLiteral("big.png"));
    EXPECT_TRUE(bar.subtitle().contains(QStringLiteral(" \u00B7 4032\u00D73024 \u00B7 "))) << bar.subtitle().toStdString();

    state->setSelection({url(folder)});
    ASSERT_TRUE(waitUntil([&] { return bar.text() == QLatin1String("Album"); }));
    EXPECT_TRUE(bar.subtitle().startsWith(QStringLiteral("Folder \u00B7 "))) << bar.subtitle().toStdString();
    EXPECT_EQ(bar.subtitle().count(QStringLiteral(" \u00B7 ")), 1) << "a folder shows its kind and date only";

    // An entry of an unfolded folder is no entry of the listing: it is read from the file.
    state->setSelection({url(child)});
    ASSERT_TRUE(waitUntil([&] { return bar.text() == QLatin1String("inner.txt"); }));
    EXPECT_TRUE(bar.subtitle().contains(QStringLiteral("5 bytes"))) << bar.subtitle().toStdString();

    // A selected URL that is gone and not listed leaves the bar empty.
    QSignalSpy emptied(&bar, &CompactInfoBar::emptyChanged);
    state->setSelection({url(in(QStringLiteral("p/vanished.txt")))});
    ASSERT_TRUE(waitUntil([&] { return bar.isEmpty(); }));
    EXPECT_EQ(emptied.count(), 1);
}

TEST_F(CompactInfoBarTest, RereadsOnlyWhenTheDescribedItemOrTheCountChangesAndDotsFollowTags)
{
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        tree.file(QStringLiteral("r/") + QLatin1String(name), "x");
    auto state = pane(tree.dir(QStringLiteral("r")));
    ASSERT_TRUE(waitUntil([&] { return state->items().size() == 3; }));
    const QUrl a = url(in(QStringLiteral("r/a.txt"))), b = url(in(QStringLiteral("r/b.txt"))),
               c = url(in(QStringLiteral("r/c.txt")));
    state->setSelection({b});
    CompactInfoBar bar(state.get());
    ASSERT_TRUE(waitUntil([&] { return bar.text() == QLatin1String("b.txt") && !bar.isReading(); }));
    QSignalSpy changes(&bar, &CompactInfoBar::contentChanged);

    state->setSelection({b, c});
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.count(), 0) << "a second item below the first changes nothing";
    EXPECT_EQ(bar.describedURL(), std::optional(b));

    state->setSelection({a, b, c});
    ASSERT_TRUE(waitUntil([&] { return bar.text() == QLatin1String("a.txt"); })) << "one above it is described";

    // The count of the listing changes (an item went to the Trash): read again.
    changes.clear();
    QList<FileItem> fewer = state->items();
    fewer.removeIf([&](const FileItem &item) { return item.url == c; });
    state->setItems(fewer);
    EXPECT_GE(changes.count(), 1);

    // A colour tag set elsewhere shows once the change is announced, without reselecting.
    ASSERT_EQ(run(QStringLiteral("setfattr"), {QStringLiteral("-n"), QStringLiteral("user.xdg.tags"), QStringLiteral("-v"),
                                                QStringLiteral("Red"), a.toLocalFile()}).exitCode, 0);
    EXPECT_TRUE(bar.tagColors().isEmpty());
    platform::NotificationCenter::shared().post(QString(kFileTagsDidChange));
    ASSERT_TRUE(waitUntil([&] { return !bar.tagColors().isEmpty(); }));
    EXPECT_EQ(bar.tagColors(), QList<TagColor>{TagColor::red});
}

TEST_F(CompactInfoBarTest, AnImageSizeNeverLandsOnTheNextImage)
{
    const QString first = png(QStringLiteral("s/first.png"), 30, 20);
    const QString second = png(QStringLiteral("s/second.png"), 50, 40);
    QSemaphore firstGo, secondGo;
    ImageMetadata::setReaderForTesting([&](const QUrl &url) {
        (url.toLocalFile() == first ? firstGo : secondGo).acquire();
        return ImageMetadata::read(url);
    });
    auto state = pane(tree.dir(QStringLiteral("s")));
    CompactInfoBar bar(state.get());
    QList<std::pair<QString, std::optional<ImageMetadata>>> seen;
    QObject::connect(&bar, &CompactInfoBar::contentChanged, &bar, [&] {
        seen.append({bar.text(), bar.imageMetadata()});
    });

    state->setSelection({url(first)});
    ASSERT_TRUE(waitUntil([&] { return bar.text() == QLatin1String("first.png"); }));
    state->setSelection({url(second)});
    ASSERT_TRUE(waitUntil([&] { return bar.text() == QLatin1String("second.png"); }));
    firstGo.release();
    QTest::qWait(50);
    secondGo.release();
    ASSERT_TRUE(waitUntil([&] { return bar.imageMetadata().has_value(); }));
    EXPECT_EQ(QSize(bar.imageMetadata()->pixelWidth, bar.imageMetadata()->pixelHeight), QSize(50, 40));
    for (const auto &[name, metadata] : seen) {
        if (metadata) {
            EXPECT_EQ(name, QStringLiteral("second.png")) << "a size shown beside " << name.toStdString();
        }
    }
}

TEST_F(CompactInfoBarTest, ButtonsLookAtTheItemAndWaitForTheShelf)
{
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        tree.file(QStringLiteral("t/") + QLatin1String(name), "x");
    auto state = pane(tree.dir(QStringLiteral("t")));
    ASSERT_TRUE(waitUntil([&] { return state->items().size() == 3; }));
    QList<QUrl> looked;
    QList<QUrl> inspected;
    InspectorBridge::setQuickLookPresenter([&](const QList<QUrl> &urls, BrowserState *) { looked += urls; });
    InspectorBridge::setPropertiesPresenter([&](const FileItem &item) { inspected.append(item.url); });
    const QUrl a = url(in(QStringLiteral("t/a.txt"))), b = url(in(QStringLiteral("t/b.txt"))),
               c = url(in(QStringLiteral("t/c.txt")));
    state->setSelection({c, a, b});
    CompactInfoBar bar(state.get());
    ASSERT_TRUE(waitUntil([&] { return bar.text() == QLatin1String("a.txt"); }));
    ASSERT_EQ(bar.buttons().size(), 3);
    EXPECT_TRUE(bar.buttons().at(0)->isEnabled());
    EXPECT_TRUE(bar.buttons().at(2)->isEnabled());
    EXPECT_EQ(bar.buttons().at(1)->toolTip(), QStringLiteral("Add to Shelf"));
    EXPECT_EQ(bar.buttons().at(1)->isEnabled(), isReady(Offer::shelf));

    bar.buttons().at(0)->click();
    bar.buttons().at(1)->click();
    bar.buttons().at(2)->click();
    EXPECT_EQ(looked, QList<QUrl>{a});
    EXPECT_EQ(inspected, QList<QUrl>{a});
    // The whole selection goes on the Shelf, a moment later.
    EXPECT_TRUE(waitUntil([&] {
        const QList<QUrl> shelved = ShelfService::shared().urls();
        return QSet<QUrl>(shelved.begin(), shelved.end()) == QSet<QUrl>{a, b, c};
    }, 20000));

    // Without a Quick Look or Get Info window the buttons are off, not silent.
    InspectorBridge::setQuickLookPresenter({});
    InspectorBridge::setPropertiesPresenter({});
    state->setSelection({b});
    ASSERT_TRUE(waitUntil([&] { return bar.text() == QLatin1String("b.txt"); }));
    EXPECT_FALSE(bar.buttons().at(0)->isEnabled());
    EXPECT_EQ(bar.buttons().at(1)->isEnabled(), isReady(Offer::shelf));
    EXPECT_FALSE(bar.buttons().at(2)->isEnabled());
}

TEST_F(CompactInfoBarTest, Looks)
{
    const QString out = qEnvironmentVariable("WF_LOOK_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "WF_LOOK_DIR names no folder for the pictures";
    tree.dir(QStringLiteral("l/Projects"));
    const QString image = png(QStringLiteral("l/holiday.png"), 640, 480);
    ASSERT_EQ(run(QStringLiteral("setfattr"), {QStringLiteral("-n"), QStringLiteral("user.xdg.tags"), QStringLiteral("-v"),
                                                QStringLiteral("Red,Blue"), image}).exitCode, 0);
    auto state = pane(tree.dir(QStringLiteral("l")));
    CompactInfoBar bar(state.get());
    bar.resize(420, CompactInfoBar::barHeight);
    bar.show();
    state->setSelection({url(image)});
    ASSERT_TRUE(waitUntil([&] { return bar.imageMetadata().has_value() && bar.tagColors().size() == 2; }));
    QCoreApplication::processEvents(); // the layout follows the longer line
    bar.grab().save(out + QStringLiteral("/compact-info-image.png"));
    state->setSelection({url(in(QStringLiteral("l/Projects")))});
    ASSERT_TRUE(waitUntil([&] { return bar.text() == QLatin1String("Projects"); }));
    QCoreApplication::processEvents();
    bar.grab().save(out + QStringLiteral("/compact-info-folder.png"));
    ThemeService::shared().apply(AppTheme::named(QStringLiteral("nightshade")));
    QCoreApplication::processEvents();
    bar.grab().save(out + QStringLiteral("/compact-info-folder-theme.png"));
    ThemeService::shared().apply(std::nullopt);
}

} // namespace
} // namespace wf::test
