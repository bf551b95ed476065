/*
 * Drives FolderCustomizationView against real folders in a temporary tree and checks what it
 * leaves in the extended attributes, in its own revision, query and colour, and in process-wide
 * state: the activity log, the icon cache and the beep counter. Folders are prepared and read back
 * through the setfattr and getfattr helpers, so a result is not judged by the view that wrote it.
 * Refusals come from swapping the shared ExtendedAttributes object, or from the kernel when the
 * test binary runs itself again as another user. Because the shared state outlives a test, the
 * fixture clears it before the body and drops any substitute afterwards. The look tests grab the
 * drawn panel and compare single pixels with the theme's colours.
 */
#include "model/icons/widgets/FolderCustomizationView.h"

#include "XattrTestSupport.h"
#include "activity/ActivityLog.h"
#include "operations/ActivityUndo.h"
#include "support/TaskSupport.h"
#include "model/icons/FileIcons.h"
#include "model/icons/FileTags.h"
#include "model/icons/FolderAppearanceCatalog.h"
#include "model/icons/FolderCustomization.h"
#include "model/icons/widgets/FolderGlyphGrid.h"
#include "platform/Beep.h"
#include "platform/ExtendedAttributes.h"
#include "support/TestSupport.h"
#include "ui/ControlColors.h"
#include "ui/ThemeTestSupport.h"
#include "ui/widgets/CapsuleSegments.h"
#include "window/widgets/ContextMenuPanel.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace wf;
using TagColor = wf::TagColor;
using Mode = FolderCustomizationView::Mode;
namespace FC = wf::FolderCustomization;

namespace {

const QString kGlyphAttribute = QString::fromLatin1(FC::kAttributeName);
const QString kTagAttribute = QStringLiteral("user.xdg.tags");

/// Refuses to remove the folder's glyph attribute and nothing else, as a file system might
/// that lets tags be written but not that attribute removed.
class GlyphRemovalRefused : public platform::ExtendedAttributes
{
public:
    std::expected<void, int> remove(const QByteArray &path, const QByteArray &name, Links links) override
    {
        if (name == FC::kAttributeName)
            return std::unexpected(EPERM);
        // Every other name goes to the real implementation, so a tag change made in the same
        // operation still reaches the disk.
        return ExtendedAttributes::remove(path, name, links);
    }
};

class FolderCustomizationViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WF_REQUIRE_USER_XATTRS(m_tree.path());
        ActivityLog::installFileModelHooks();
        // The log, the icon cache and the beep counter belong to the process, so leftovers from an
        // earlier test would upset the exact counts asserted later, such as one entry or zero
        // beeps.
        ActivityLog::clearEntries();
        FileIcons::clearAll();
        platform::resetBeepCount();
    }
    // Tests install objects from their own stack as the shared attributes. gtest runs this even
    // after a failed ASSERT has left the body early, so the next test does not call through a
    // pointer to an object that is gone.
    void TearDown() override { platform::ExtendedAttributes::setShared(nullptr); }

    /// A folder carrying `tags` and, when given, the glyph attribute's bytes; both set with
    /// setfattr.
    QUrl folder(const QString &name, const QStringList &tags = {}, const QByteArray &glyph = {})
    {
        const QString path = m_tree.dir(name);
        // An empty argument writes no attribute at all, so folder(name) gives a folder with
        // neither tags nor glyph. Tags go to disk joined by commas: {"Red", "Work"} becomes
        // Red,Work.
        if (!tags.isEmpty()) {
            EXPECT_TRUE(test::setfattrValue(path, kTagAttribute, tags.join(u',').toUtf8()));
        }
        if (!glyph.isEmpty()) {
            EXPECT_TRUE(test::setfattrValue(path, kGlyphAttribute, glyph));
        }
        return QUrl::fromLocalFile(path);
    }

    /// The tags as getfattr reads them (empty when the attribute is absent).
    static QStringList storedTags(const QUrl &url)
    {
        // An attribute that is present but empty also gives an empty list, because SkipEmptyParts
        // drops the single empty part that splitting an empty string yields.
        const std::optional<QByteArray> value = test::getfattrValue(url.toLocalFile(), kTagAttribute);
        return value ? QString::fromUtf8(*value).split(u',', Qt::SkipEmptyParts) : QStringList();
    }
    // Hands the optional on as it is, so a test can tell a missing attribute (nullopt) from one
    // that holds bytes.
    static std::optional<QByteArray> storedGlyph(const QUrl &url)
    {
        return test::getfattrValue(url.toLocalFile(), kGlyphAttribute, true);
    }

    /// A view whose onChange counts its calls and notes the revision each one saw.
    std::unique_ptr<FolderCustomizationView> view(const QUrl &url)
    {
        m_changes.clear();
        // The callback looks up m_viewed when it runs, and m_viewed is set only after
        // construction, so a call made by the constructor would be noted as -1. Comparing
        // m_changes with {1} therefore checks both that there was one call and that the revision
        // had already risen. The lambda holds the fixture's this, and a second view() takes over
        // both members, so use one view at a time.
        auto made = std::make_unique<FolderCustomizationView>(url, [this] { m_changes.append(m_viewed ? m_viewed->revision() : -1); });
        m_viewed = made.get();
        return made;
    }

    /// Keeps a cached icon for the folder, to see whether a change drops it.
    static void cacheIcon(const QUrl &url)
    {
        // Only the presence of the cache entry is tested, so the pixels are left unset.
        FileIcons::storeIcon(QImage(2, 2, QImage::Format_ARGB32), url);
    }

    test::TempTree m_tree;
    QList<int> m_changes; ///< the revision each onChange call saw
    // Becomes null by itself when the view is destroyed, so the callback never reads a revision
    // from a dead view.
    QPointer<FolderCustomizationView> m_viewed;
};

// Finds a swatch by object name, "blue" giving "swatch.blue". The result is null when there is no
// such child, and callers use it without a check, so a renamed swatch crashes the test instead of
// failing it politely.
QAbstractButton *swatch(FolderCustomizationView &view, const char *name)
{
    return view.findChild<QAbstractButton *>(QStringLiteral("swatch.") + QLatin1String(name));
}

// ---- colours ------------------------------------------------------------------------------

TEST_F(FolderCustomizationViewTest, AColourSwatchLeavesExactlyThatColourAsOneUndoableEdit)
{
    // Two colour tags around a plain one show that the click replaces all colours, not just the
    // first: Red and Green go, Work stays, and Blue is added at the end.
    const QUrl url = folder(QStringLiteral("tagged"), {"Red", "Green", "Work"}, R"({"emoji":"ab"})");
    cacheIcon(url);
    auto picker = view(url);

    QTest::mouseClick(swatch(*picker, "blue"), Qt::LeftButton);

    EXPECT_EQ(storedTags(url), (QStringList{"Work", "Blue"}));
    EXPECT_EQ(storedGlyph(url), QByteArray(R"({"emoji":"ab"})")) << "the glyph stays";
    // The view is not shown in this test, so the colour has to come from the edit itself and not
    // from the read that showing triggers.
    EXPECT_EQ(picker->color(), TagColor::blue);
    EXPECT_EQ(picker->revision(), 1);
    EXPECT_EQ(m_changes, QList<int>{1}) << "onChange once, after revision rose";
    EXPECT_EQ(FileIcons::cachedIcon(url), std::nullopt) << "the icon is invalidated";

    // Dropping two tags and adding a third must make a single entry, so that one undo brings back
    // all three in their old order.
    const QList<ActivityEntry> entries = ActivityLog::entries();
    ASSERT_EQ(entries.size(), 1) << "one recorded edit";
    EXPECT_EQ(entries[0].kind, ActivityKind::tags);
    (void)test::finish(ActivityActions::undo(entries[0]));
    EXPECT_EQ(storedTags(url), (QStringList{"Red", "Green", "Work"}));
}

TEST_F(FolderCustomizationViewTest, TheNoColourSwatchRemovesColourTagsButKeepsTheGlyph)
{
    // The lower-case "gray" has to go along with "Purple": colour tags are recognised whatever
    // their case, while Work is no colour and stays.
    const QUrl url = folder(QStringLiteral("starred"), {"Purple", "Work", "gray"}, R"({"sym":"star.fill"})");
    auto picker = view(url);
    picker->show();
    ASSERT_EQ(picker->color(), TagColor::purple);

    QTest::mouseClick(swatch(*picker, "none"), Qt::LeftButton);

    EXPECT_EQ(storedTags(url), QStringList{"Work"});
    EXPECT_EQ(storedGlyph(url), QByteArray(R"({"sym":"star.fill"})"));
    EXPECT_EQ(picker->color(), std::nullopt);
    EXPECT_EQ(m_changes, QList<int>{1});
    EXPECT_EQ(ActivityLog::entries().size(), 1);
}

TEST_F(FolderCustomizationViewTest, OpeningSelectsTheFoldersColour)
{
    struct Case {
        const char *name;
        QStringList tags;
        // Any of these values passes. With two colour tags the test leaves open which one is
        // selected, as long as it is one the folder carries.
        QList<std::optional<TagColor>> allowed;
    };
    const Case cases[] = {
        {"no colour tag", {"Work"}, {std::nullopt}},
        {"one", {"Work", "blue"}, {TagColor::blue}},
        {"two", {"Green", "Red"}, {TagColor::red, TagColor::green}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl url = folder(QString::fromLatin1(c.name), c.tags);
        auto picker = view(url);
        EXPECT_EQ(picker->color(), std::nullopt) << "nothing is read before it shows";
        picker->show();
        EXPECT_TRUE(c.allowed.contains(picker->color()));
        const QString chosen = picker->color() ? rawValue(*picker->color()) : QStringLiteral("none");
        // Compares all eight swatches with the chosen one, so a second checked swatch fails just
        // as a missing one does.
        for (const char *name : {"none", "red", "orange", "yellow", "green", "blue", "purple", "gray"})
            EXPECT_EQ(swatch(*picker, name)->isChecked(), chosen == QLatin1String(name)) << name;
        EXPECT_EQ(picker->revision(), 0);
        EXPECT_TRUE(m_changes.isEmpty()) << "opening changes nothing";
        // The spelling on disk must survive too: the lower-case "blue" is selected as a colour but
        // not rewritten as "Blue".
        EXPECT_EQ(storedTags(url), c.tags);
    }
}

// ---- glyphs -------------------------------------------------------------------------------

TEST_F(FolderCustomizationViewTest, GridEntriesAndReturnWriteTheGlyph)
{
    struct Case {
        const char *name;
        Mode mode;
        QString query;
        // What the user does, run once the mode and the query are set.
        std::function<void(FolderCustomizationView &)> act;
        std::optional<QByteArray> written; ///< none: nothing is written
        QString queryAfter;
    };
    // Calls the submit method directly; the key press that leads to it is covered by
    // TypingAndReturnInTheFieldApplyTheEmoji.
    const auto submit = [](FolderCustomizationView &v) { v.submitQuery(); };
    const Case cases[] = {
        {"a symbol cell", Mode::symbols, "", [](FolderCustomizationView &v) { v.apply(QStringLiteral("star.fill")); },
         QByteArray(R"({"sym":"star.fill"})"), ""},
        {"an emoji cell", Mode::emoji, "", [](FolderCustomizationView &v) { v.apply(QStringLiteral("\U0001F600")); },
         QByteArray("{\"emoji\":\"\xF0\x9F\x98\x80\"}"), ""},
        {"Return with ab", Mode::emoji, "ab", submit, QByteArray(R"({"emoji":"ab"})"), ""},
        {"Return trims spaces and tabs only", Mode::emoji, " \t\nab \t", submit, QByteArray(R"({"emoji":"\nab"})"), ""},
        {"Return with spaces alone", Mode::emoji, "   \t ", submit, std::nullopt, "   \t "},
        {"Return in symbols mode", Mode::symbols, "star", submit, std::nullopt, "star"},
    };
    // Pins the expected literal, not the view's output: brace 1, quoted key 5, colon 1, quoted
    // value 11, brace 1, together 19 bytes with no blanks between them.
    ASSERT_EQ(QByteArray(R"({"sym":"star.fill"})").size(), 19);
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, so a glyph written by an earlier row cannot pass for this
        // row's result.
        const QUrl url = folder(QStringLiteral("glyph-%1").arg(index++), {"Orange", "Work"});
        cacheIcon(url);
        auto picker = view(url);
        // The mode has to come first, because changing it empties the query.
        picker->setMode(c.mode);
        picker->setQuery(c.query);

        c.act(*picker);

        EXPECT_EQ(storedGlyph(url), c.written);
        EXPECT_EQ(picker->query(), c.queryAfter);
        // The query and the text on screen are checked separately, since clearing one without the
        // other would leave the user looking at text that is no longer the query.
        EXPECT_EQ(picker->findChild<QLineEdit *>(QStringLiteral("searchField"))->text(), c.queryAfter);
        EXPECT_EQ(picker->revision(), c.written ? 1 : 0);
        EXPECT_EQ(m_changes, c.written ? QList<int>{1} : QList<int>{});
        EXPECT_EQ(FileIcons::cachedIcon(url) == std::nullopt, c.written.has_value()) << "invalidated after a write only";
        EXPECT_EQ(storedTags(url), (QStringList{"Orange", "Work"})) << "the colour stays";
        // Input that is simply ignored, blanks alone or Return in symbols mode, stays silent. The
        // beep is kept for writes that were refused.
        EXPECT_EQ(platform::beepCount(), 0);
    }
}

TEST_F(FolderCustomizationViewTest, TypingAndReturnInTheFieldApplyTheEmoji)
{
    const QUrl url = folder(QStringLiteral("typed"));
    auto picker = view(url);
    picker->show();
    auto *field = picker->findChild<QLineEdit *>(QStringLiteral("searchField"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Type or paste an emoji"));
    const QStringList everything = picker->items();

    QTest::keyClicks(field, QStringLiteral("ab"));
    EXPECT_EQ(picker->query(), QStringLiteral("ab"));
    EXPECT_EQ(picker->items(), everything) << "typing does not filter emoji";
    QTest::keyClick(field, Qt::Key_Return);

    EXPECT_EQ(storedGlyph(url), QByteArray(R"({"emoji":"ab"})"));
    EXPECT_EQ(field->text(), QString());
    // Typing the two letters must not count as a change; only the write made by Return raises the
    // revision.
    EXPECT_EQ(picker->revision(), 1);
}

TEST_F(FolderCustomizationViewTest, AClickOnASymbolCellWritesThatSymbol)
{
    const QUrl url = folder(QStringLiteral("clicked"), {"Green"});
    auto picker = view(url);
    picker->show();
    // Waits until the window is really up, so that the cell rectangle and the preview picture used
    // below come from a finished layout.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.get()));
    picker->setMode(Mode::symbols);
    // Narrows the grid to a single symbol, so that cell 0 is known to be heart.fill whatever the
    // order of the catalogue.
    picker->setQuery(QStringLiteral("heart"));
    auto *grid = picker->findChild<FolderGlyphGrid *>(QStringLiteral("glyphGrid"));
    ASSERT_TRUE(grid);
    ASSERT_EQ(grid->items(), QStringList{"heart.fill"});
    ASSERT_TRUE(grid->showsSymbols());

    QWidget *preview = picker->findChild<QWidget *>(QStringLiteral("preview"));
    ASSERT_TRUE(preview);
    const QImage before = preview->grab().toImage();

    // Cells are rectangles in the grid's own coordinates, so the click goes to the grid widget at
    // the centre of cell 0.
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(0).center());

    EXPECT_NE(preview->grab().toImage(), before) << "the icon is drawn anew with its glyph";
    EXPECT_EQ(storedGlyph(url), QByteArray(R"({"sym":"heart.fill"})"));
    EXPECT_EQ(storedTags(url), QStringList{"Green"});
    EXPECT_EQ(m_changes, QList<int>{1});
}

TEST_F(FolderCustomizationViewTest, ARefusedGlyphWriteBeepsAndChangesNothing)
{
    const QUrl url = folder(QStringLiteral("readonly"), {"Red"}, R"({"emoji":"ab"})");
    cacheIcon(url);
    auto picker = view(url);
    test::RefusingAttributes refusing;
    // From here on the view's writes meet the refusing object. The folder got its tag and glyph
    // before, through the setfattr helper.
    platform::ExtendedAttributes::setShared(&refusing);

    // Both ways to a glyph are tried, picking a cell and pressing Return. Each refusal beeps once,
    // so the counter reads 1 and then 2.
    picker->setMode(Mode::symbols);
    picker->apply(QStringLiteral("star.fill"));
    EXPECT_EQ(platform::beepCount(), 1);

    picker->setMode(Mode::emoji);
    picker->setQuery(QStringLiteral("cd"));
    picker->submitQuery();
    EXPECT_EQ(platform::beepCount(), 2);
    EXPECT_EQ(picker->query(), QStringLiteral("cd")) << "the text stays for another try";

    EXPECT_EQ(picker->revision(), 0);
    EXPECT_TRUE(m_changes.isEmpty());
    // The glyph on disk has not changed, so the cached icon is still right and must not be
    // dropped.
    EXPECT_NE(FileIcons::cachedIcon(url), std::nullopt);
    EXPECT_EQ(storedGlyph(url), QByteArray(R"({"emoji":"ab"})"));
}

/// Runs as uid 65534 on a folder root owns: the kernel refuses the writes themselves.
TEST(FolderCustomizationAsNobody, Child)
{
    // Set only by the parent test for its child process. In an ordinary run of the whole binary
    // the variable is missing and this test skips itself.
    const QString folder = qEnvironmentVariable("WF_PICKER_NOBODY_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only inside FolderCustomizationPermissions.AFolderNobodyMayNotWriteBeeps";
    // Root is not held back by permission bits: its writes would succeed and the checks below
    // would say nothing about a refusal.
    ASSERT_NE(::geteuid(), 0u);
    int changes = 0;
    FolderCustomizationView picker(QUrl::fromLocalFile(folder), [&changes] { ++changes; });
    platform::resetBeepCount();

    picker.setMode(Mode::symbols);
    picker.apply(QStringLiteral("star.fill"));
    picker.setMode(Mode::emoji);
    picker.setQuery(QStringLiteral("ab"));
    picker.submitQuery();

    // One beep for the cell and one for Return, with no revision or callback, the same outcome as
    // with the simulated refusal.
    EXPECT_EQ(platform::beepCount(), 2);
    EXPECT_EQ(picker.revision(), 0);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(picker.query(), QStringLiteral("ab"));
}

TEST(FolderCustomizationPermissions, AFolderNobodyMayNotWriteBeeps)
{
    const test::NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(nobody.skipReason());
    WF_REQUIRE_USER_XATTRS(nobody.folder());
    const QString folder = nobody.folder() + QStringLiteral("/Owned by root");
    ASSERT_TRUE(QDir().mkpath(folder));
    // mkpath is subject to the umask, so the mode is set outright. With 0755 others may read and
    // enter the folder but not write, which leaves the child's attribute writes as the part that
    // fails.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    // Gives the child something it could damage; the parent reads it again at the end.
    ASSERT_TRUE(test::setfattrValue(folder, kGlyphAttribute, R"({"emoji":"ab"})"));

    const test::ProcessResult child =
        nobody.runSelf({QStringLiteral("--gtest_filter=FolderCustomizationAsNobody.Child")}, {{QStringLiteral("WF_PICKER_NOBODY_FOLDER"), folder}});
    ASSERT_TRUE(child.finished);
    const QByteArray out = child.out + child.err;
    EXPECT_EQ(child.exitCode, 0) << out.constData();
    // Exit code 0 is not enough, because a run whose only test was skipped ends with 0 as well.
    // The summary line proves that the child's checks really ran.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
    EXPECT_EQ(test::getfattrValue(folder, kGlyphAttribute), QByteArray(R"({"emoji":"ab"})"));
}

// ---- modes --------------------------------------------------------------------------------

TEST_F(FolderCustomizationViewTest, ChangingTheModeEmptiesTheQuery)
{
    auto picker = view(folder(QStringLiteral("modes")));
    auto *field = picker->findChild<QLineEdit *>(QStringLiteral("searchField"));
    auto *control = picker->findChild<CapsuleSegments *>(QStringLiteral("modeControl"));
    ASSERT_TRUE(field && control);
    EXPECT_EQ(picker->mode(), Mode::emoji);
    EXPECT_EQ(picker->items(), FolderAppearanceCatalog::emoji());

    // The mode is changed here through the segmented control and further down through setMode, so
    // that each is shown to carry the other along.
    control->setSelection(QStringLiteral("Symbols"));
    EXPECT_EQ(picker->mode(), Mode::symbols);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Search symbols"));
    picker->setQuery(QStringLiteral("zzz"));
    EXPECT_TRUE(picker->items().isEmpty());
    EXPECT_TRUE(picker->findChild<FolderGlyphGrid *>()->items().isEmpty()) << "an empty grid";
    // Blanks around the text and its case must not matter: "  STAR  " finds star.fill. This also
    // leaves a query in place for the mode change below to clear.
    picker->setQuery(QStringLiteral("  STAR  "));
    EXPECT_EQ(picker->findChild<FolderGlyphGrid *>()->items(), QStringList{"star.fill"});

    // Going back must empty the query, the field and the filter together; a leftover "  STAR  "
    // would otherwise sit in the field as text to store as an emoji.
    picker->setMode(Mode::emoji);
    EXPECT_EQ(control->selection(), QVariant(QStringLiteral("Emoji")));
    EXPECT_EQ(picker->query(), QString());
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(picker->findChild<FolderGlyphGrid *>()->items(), FolderAppearanceCatalog::emoji());
    EXPECT_FALSE(picker->findChild<FolderGlyphGrid *>()->showsSymbols());
}

// ---- removing -----------------------------------------------------------------------------

TEST_F(FolderCustomizationViewTest, RemoveTakesTheGlyphAndEveryColourTag)
{
    struct Case {
        const char *name;
        QStringList tags;
        QByteArray glyph; ///< empty: no attribute
        bool refuseGlyphRemoval;
        std::optional<QByteArray> glyphAfter;
    };
    // The second row shows that an attribute which was never there counts as removed. In the third
    // the glyph cannot go, yet the colour tag still does: one failure must not hold back the other
    // half.
    const Case cases[] = {
        {"glyph and tags", {"Red", "Work", "Blue"}, R"({"sym":"star.fill"})", false, std::nullopt},
        {"tags and no attribute", {"Green", "Work"}, {}, false, std::nullopt},
        {"an attribute that cannot be removed", {"Yellow", "Work"}, R"({"emoji":"ab"})", true, QByteArray(R"({"emoji":"ab"})")},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QUrl url = folder(QStringLiteral("remove-%1").arg(index++), c.tags, c.glyph);
        auto picker = view(url);
        picker->show();
        // Makes sure the folder opens with a colour selected, so that finding none after the click
        // is a real change.
        ASSERT_NE(picker->color(), std::nullopt);
        // Declared in the loop body so that it lives through the click, since setShared is given
        // only its address.
        GlyphRemovalRefused refusing;
        if (c.refuseGlyphRemoval)
            platform::ExtendedAttributes::setShared(&refusing);
        // The log runs on from one row to the next, so without this the count of one entry would
        // fail from the second row on.
        ActivityLog::clearEntries();

        QTest::mouseClick(picker->findChild<QAbstractButton *>(QStringLiteral("removeCustomization")), Qt::LeftButton);
        // Has to happen before the end of this round destroys the refusing object; TearDown would
        // come too late for the next row.
        platform::ExtendedAttributes::setShared(nullptr);

        EXPECT_EQ(storedGlyph(url), c.glyphAfter);
        EXPECT_EQ(storedTags(url), QStringList{"Work"});
        EXPECT_EQ(picker->color(), std::nullopt);
        // Two attributes are involved, but the owner is told once, after both have been dealt
        // with.
        EXPECT_EQ(m_changes, QList<int>{1});
        EXPECT_EQ(ActivityLog::entries().size(), 1) << "the tag change is recorded";
        // Holds for the refused row too: unlike a refused glyph write, a removal that managed the
        // tags stays silent.
        EXPECT_EQ(platform::beepCount(), 0);
    }
}

// ---- the popup ----------------------------------------------------------------------------

TEST_F(FolderCustomizationViewTest, ThePanelShowsThePickerAtThePointWithTheKeyboardAndClosesOnEscape)
{
    const QUrl url = folder(QStringLiteral("popup"), {"Blue"});
    int changes = 0;
    ContextMenuPanel &menus = ContextMenuPanel::shared();
    menus.show(ContextMenuPanel::FolderPicker{url, [&changes] { ++changes; }}, QPoint(40, 50));
    // A QPointer, so that the end of the test can see the window being deleted and not merely
    // hidden.
    QPointer<QWidget> popup = menus.panel();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->windowFlags().testFlag(Qt::Popup));
    EXPECT_TRUE(popup->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(popup->isVisible());
    auto *panel = popup->findChild<FolderCustomizationView *>();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->width(), 360);
    // It is the panel's corner that must land on the requested point, wherever the panel sits
    // inside the popup window.
    EXPECT_EQ(panel->mapToGlobal(QPoint(0, 0)), QPoint(40, 50));
    EXPECT_EQ(panel->color(), TagColor::blue);
    // The offscreen platform has no compositor: the window is cut to the rounded panel.
    EXPECT_FALSE(popup->mask().isEmpty());
    EXPECT_EQ(popup->mask().boundingRect(), QRect(panel->mapTo(popup, QPoint(0, 0)), panel->size()))
        << "cut to the panel as laid out";
    EXPECT_FALSE(popup->mask().contains(QPoint(0, 0))) << "a rounded corner";
    // Halfway across the panel's 360 px and well below its top edge, so inside the cut whatever
    // the corner radius.
    EXPECT_TRUE(popup->mask().contains(QPoint(180, 100)));
    EXPECT_FALSE(panel->castsShadow()) << "nowhere for a shadow to fall";

    // The picker has the keyboard: typing goes into its search field.
    auto *field = panel->findChild<QLineEdit *>(QStringLiteral("searchField"));
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->hasFocus());
    // Sent as the window system sends keys: to the open popup's focus widget.
    QTest::keyClicks(static_cast<QWidget *>(nullptr), QStringLiteral("star"));
    EXPECT_EQ(field->text(), QStringLiteral("star"));
    EXPECT_EQ(panel->query(), QStringLiteral("star"));

    panel->applyColor(TagColor::red);
    // Shows that the callback given to the menu reached the view inside the popup and is called
    // once for the change.
    EXPECT_EQ(changes, 1);
    // Escape in the search field reaches the panel's window, which closes and goes away.
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Escape);
    EXPECT_FALSE(menus.isShowing());
    // A deferred delete is only a posted event. Sending it here lets the window go before the
    // check, without running an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popup.isNull());
    menus.clearCallsForTesting();
}

// ---- the look -----------------------------------------------------------------------------

class FolderCustomizationLookTest : public test::ThemeServiceTest
{
protected:
    void SetUp() override
    {
        // The override replaces the base set-up, which therefore has to be called by hand.
        ThemeServiceTest::SetUp();
        WF_REQUIRE_USER_XATTRS(m_tree.path());
    }
    test::TempTree m_tree;
};

/// Saves a picture where a person can look at it: <build>/renders/<name>.png.
void keep(const QImage &image, const QString &name)
{
    const QString dir = QStringLiteral(WF_BINARY_DIR "/renders");
    // mkpath also succeeds when the directory already exists, so each picture can ask for it
    // again.
    QDir().mkpath(dir);
    image.save(dir + u'/' + name + QStringLiteral(".png"));
}

::testing::AssertionResult near(const QColor &actual, const QColor &expected, int tolerance)
{
    // Each channel is compared on its own and alpha is left out. With a tolerance of 40, a red of
    // 100 matches 140 but not 141.
    if (std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.name().toStdString() << " is not " << expected.name().toStdString();
}

TEST_F(FolderCustomizationLookTest, ThePanelOnTheMenuSurfaceWithTheRingOnTheSelectedSwatch)
{
    const QString path = m_tree.dir(QStringLiteral("A folder with a rather long name that will not fit"));
    ASSERT_TRUE(test::setfattrValue(path, QStringLiteral("user.xdg.tags"), "Green"));
    ASSERT_TRUE(test::setfattrValue(path, QString::fromLatin1(FC::kAttributeName), R"({"emoji":"🚀"})"));
    const QUrl url = QUrl::fromLocalFile(path);

    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // A stored 1 selects the light appearance and 2 the dark one. The value is written first
        // and then applied, and the assertion below stops the round if the scheme did not follow.
        defaults.setInt(QLatin1String(ThemeService::kAppearanceKey), dark ? 2 : 1);
        ThemeService::shared().applyAppearance();
        const ColorScheme scheme = dark ? ColorScheme::dark : ColorScheme::light;
        ASSERT_EQ(ThemeService::shared().colorScheme(), scheme);

        FolderCustomizationView picker(url, {});
        picker.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
        // Taken in emoji mode, before the switch to symbols; the swatch and background checks
        // below read this picture.
        const QImage image = picker.grab().toImage();
        keep(image, dark ? QStringLiteral("folder-customization-dark") : QStringLiteral("folder-customization-light"));
        picker.setMode(Mode::symbols);
        keep(picker.grab().toImage(), dark ? QStringLiteral("folder-customization-symbols-dark")
                                           : QStringLiteral("folder-customization-symbols-light"));

        // The picture is measured in device pixels: at a ratio of 2 it would be 720 wide, and 720
        // / 2 gives the 360 of the layout.
        EXPECT_EQ(image.width() / image.devicePixelRatio(), 360);
        // The menu material fills the panel where nothing is drawn.
        EXPECT_TRUE(near(image.pixelColor(6, 60), SystemColors::menuMaterial.in(scheme), 0));

        // The ring, 13 to 15 px out from the green swatch's centre, not around the blue one.
        const auto centre = [&](const char *name) {
            // Positions are taken after the switch to symbols but looked up in the emoji picture,
            // so the checks rely on the swatches staying in place between modes.
            QWidget *button = swatch(picker, name);
            return button->mapTo(&picker, QPoint(button->width() / 2, button->height() / 2));
        };
        const QColor ring = ControlColors::primary();
        const QPoint green = centre("green");
        const QPoint blue = centre("blue");
        // A point 15 px out lies on the ring's outer edge, where smoothing mixes in the
        // background; hence the wide tolerance of 40. The blue swatch is held to 2 at the same
        // distance, which a ring would exceed.
        EXPECT_TRUE(near(image.pixelColor(green + QPoint(0, -15)), ring, 40)) << "above the green swatch";
        EXPECT_TRUE(near(image.pixelColor(green + QPoint(14, 0)), ring, 40)) << "beside the green swatch";
        EXPECT_TRUE(near(image.pixelColor(blue + QPoint(0, -15)), SystemColors::menuMaterial.in(scheme), 2)) << "no ring";
        EXPECT_TRUE(near(image.pixelColor(green), ThemeService::tagColor(TagColor::green), 2));
        EXPECT_TRUE(near(image.pixelColor(blue), ThemeService::tagColor(TagColor::blue), 2));

        // A cell under the pointer lights with the secondary colour at 0.18; its neighbour does not.
        auto *grid = picker.findChild<FolderGlyphGrid *>(QStringLiteral("glyphGrid"));
        // (Qt drops a move to where the pointer already is, as after the previous round.)
        QTest::mouseMove(grid, grid->cellRect(4).center());
        // Cell 1 is where the pointer ends up; cell 4 was only a stop on the way.
        QTest::mouseMove(grid, grid->cellRect(1).center());
        const QImage cells = picker.grab().toImage();
        const QPoint edge(1, FolderGlyphGrid::kCell / 2); // inside the cell, clear of its label
        const QColor material = SystemColors::menuMaterial.in(scheme);
        const QColor hover = ControlColors::withOpacity(ControlColors::secondary(), 0.18);
        // Ordinary blending of a translucent colour over an opaque one, channel by channel. With
        // 100 over 200 at 0.18 this gives 18 + 164 = 182.
        const auto blend = [&](int top, int bottom) { return int(std::lround(top * hover.alphaF() + bottom * (1 - hover.alphaF()))); };
        const QColor lit(blend(hover.red(), material.red()), blend(hover.green(), material.green()), blend(hover.blue(), material.blue()));
        EXPECT_TRUE(near(cells.pixelColor(grid->mapTo(&picker, grid->cellRect(1).topLeft() + edge)), lit, 3)) << "the hovered cell";
        // No tolerance here: the neighbour must show the bare material, while the hovered cell is
        // allowed 3 for rounding in the blend.
        EXPECT_TRUE(near(cells.pixelColor(grid->mapTo(&picker, grid->cellRect(2).topLeft() + edge)), material, 0)) << "its neighbour";
    }
}

TEST_F(FolderCustomizationLookTest, UnderAThemeThePanelFloatsOnTheThemesColour)
{
    ThemeService::shared().apply(theme("orchid"));
    // Empty when no theme is in force, so the assertion below also proves that the theme was
    // applied.
    const std::optional<ThemeColors> colors = ThemeService::shared().colors();
    ASSERT_TRUE(colors);
    FolderCustomizationView picker(QUrl::fromLocalFile(m_tree.dir(QStringLiteral("themed"))), {});
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
    const QImage image = picker.grab().toImage();
    keep(image, QStringLiteral("folder-customization-orchid"));
    QColor floating = colors->floating;
    // The panel is expected to show the theme's floating colour at full strength, with nothing
    // behind it mixed in.
    floating.setAlpha(255);
    // The same empty spot as in the menu surface test, so the pixel shows the panel's background
    // and no control.
    EXPECT_TRUE(near(image.pixelColor(6, 60), floating, 0));
}

} // namespace
