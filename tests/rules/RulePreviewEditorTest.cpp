// The rule editor's live preview as a person sees it: the footer's dot and line, "See" and
// the items sheet, the hint naming the condition in the way, the "matches everything" note,
// a folder that cannot be listed, and a stale computation that never shows.

#include "rules/widgets/FolderRuleEditor.h"

#include "model/FileItemReader.h"
#include "platform/AlertService.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "rules/FolderRulesService.h"
#include "rules/RulePreview.h"
#include "rules/RuleWording.h"
#include "rules/widgets/RuleConditionChip.h"
#include "rules/widgets/RulePopover.h"
#include "rules/widgets/RulePreviewItemsSheet.h"
#include "rules/widgets/RulesSheetHeader.h"
#include "support/TestSupport.h"
#include "ui/ControlColors.h"
#include "ui/widgets/GlassPillButton.h"
#include "ui/widgets/PlainTextButton.h"
#include "window/widgets/MenuPopupWindow.h"

#include <QtCore/QFileInfo>
#include <QtCore/QSemaphore>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace wf;

namespace {

using Condition = FolderRule::Condition;
using Action = FolderRule::Action;
using CT = FolderRule::Condition::Type;

class RulePreviewEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        FolderRulesService::resetSharedForTesting();
        folderPath = platform::canonicalPath(tree.dir(QStringLiteral("Desk")));
        folder = platform::fileUrl(folderPath);
        platform::AlertService::shared().clearShown();
        platform::AlertService::shared().setTestAnswerer([this](const platform::Alert &alert) {
            alerts.append(alert.title);
            return 1;
        });
    }
    void TearDown() override
    {
        RulePreview::setHooksForTesting({}, {});
        FileItemReader::setListingFaultForTesting({});
        window.reset();
        platform::AlertService::shared().setTestAnswerer({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FolderRulesService::resetSharedForTesting();
        platform::DefaultsStore::setShared(nullptr);
    }
    void files(const QStringList &names)
    {
        for (const QString &name : names)
            tree.file(QStringLiteral("Desk/") + name, "x");
    }
    /// An editor on the folder, started from `prefill`, listed and its preview computed.
    FolderRuleEditor *open(const std::optional<FolderRule> &prefill)
    {
        window = std::make_unique<QWidget>();
        editor = new FolderRuleEditor(folder, std::nullopt, prefill, [] {}, [] {}, window.get());
        window->resize(560, 640);
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(test::waitUntil([this] { return editor->hasListed() && !editor->isPreviewing(); }));
        return editor;
    }
    FolderRule ruleOf(const QList<Condition> &conditions, const Action &action = Action::moveToSubfolder("Sorted"))
    {
        return FolderRule(folder, conditions, action);
    }
    QColor dotColour() const
    {
        const QImage image = editor->previewDot()->grab().toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }

    platform::MemoryDefaultsStore defaults;
    test::TempTree tree;
    QString folderPath;
    QUrl folder;
    std::unique_ptr<QWidget> window;
    FolderRuleEditor *editor = nullptr;
    QStringList alerts;
};

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
}

} // namespace

TEST_F(RulePreviewEditorTest, FooterSaysWhatTheRuleWouldTake)
{
    files({"a.pdf", "b.pdf", "c.txt"});
    struct Case {
        const char *what;
        std::optional<FolderRule> prefill;
        QString text;
        bool takes;
    };
    const Action trash = Action::of(Action::Type::trash);
    const QList<Case> cases{
        {"no condition", std::nullopt, "Finish the rule to see what it would take", false},
        {"an unfilled condition", ruleOf({Condition::ofText(CT::nameContains, "")}),
         "Finish the rule to see what it would take", false},
        {"nothing taken", ruleOf({Condition::ofText(CT::fileExtension, "zip")}),
         "Today it would touch nothing · the rule will wait", false},
        {"two taken", ruleOf({Condition::ofText(CT::fileExtension, "pdf")}, trash),
         ruleWording::livePreviewTitle(trash, 2), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        open(c.prefill);
        EXPECT_EQ(editor->previewText()->text(), c.text);
        EXPECT_EQ(editor->previewText()->accessibleName(), c.text);
        EXPECT_EQ(editor->seeButton()->isVisible(), c.takes);
        EXPECT_EQ(near(dotColour(), ControlColors::systemGreen()), c.takes) << dotColour().name().toStdString();
        EXPECT_FALSE(editor->blockerHint()->isVisible());
    }
}

TEST_F(RulePreviewEditorTest, ASubfolderNotNamedYetShowsWhatItWouldTakeWithSaveOff)
{
    files({"a.pdf", "b.pdf", "c.txt"});
    const Action nameless = Action::moveToSubfolder(QString());
    open(ruleOf({Condition::ofText(CT::fileExtension, "pdf")}, nameless));
    EXPECT_EQ(editor->wouldTake().size(), 2);
    EXPECT_EQ(editor->previewText()->text(), ruleWording::livePreviewTitle(nameless, 2));
    EXPECT_TRUE(near(dotColour(), ControlColors::systemGreen()));
    EXPECT_TRUE(editor->seeButton()->isVisible());
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    QTest::mouseClick(editor->seeButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return editor->itemsSheet() && editor->itemsSheet()->isVisible(); }));
    ASSERT_EQ(editor->itemsSheet()->list()->count(), 2);
    EXPECT_EQ(editor->itemsSheet()->destinationText(0), "→ …");
}

TEST_F(RulePreviewEditorTest, SeeListsTheSameItemsAndReturnCloses)
{
    files({"a.pdf", "b.pdf", "c.txt"});
    open(ruleOf({Condition::ofText(CT::fileExtension, "pdf")}, Action::of(Action::Type::trash)));
    ASSERT_EQ(editor->wouldTake().size(), 2);
    QTest::mouseClick(editor->seeButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return editor->itemsSheet() && editor->itemsSheet()->isVisible(); }));
    RulePreviewItemsSheet *sheet = editor->itemsSheet();
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    ASSERT_EQ(sheet->list()->count(), 2);
    EXPECT_EQ(sheet->title()->text(), "Today it would move 2 items to the Trash");
    EXPECT_EQ(sheet->list()->item(0)->data(Qt::AccessibleTextRole).toString(), "a.pdf, 1 byte, → Trash");
    EXPECT_EQ(sheet->destinationText(1), "→ Trash");
    // The Trash's destination is drawn in red, the only red on the sheet.
    const QImage drawn = sheet->grab().toImage();
    bool red = false;
    for (int x = 0; x < drawn.width() && !red; ++x) {
        for (int y = 0; y < drawn.height() && !red; ++y) {
            const QColor c = drawn.pixelColor(x, y);
            red = c.red() - c.green() > 60 && c.red() - c.blue() > 60;
        }
    }
    EXPECT_TRUE(red);
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_TRUE(test::waitUntil([&] { return !editor->itemsSheet(); }));
}

TEST_F(RulePreviewEditorTest, ItemsSheetColumns)
{
    files({"Invoice a.pdf", "Invoice b.pdf"});
    tree.dir(QStringLiteral("Desk/Invoice folder"));
    QWidget host;
    QList<FileItem> items;
    for (const QString name : {"Invoice a.pdf", "Invoice folder"})
        items << *FileItemReader::fromUrl(platform::fileUrl(folderPath + "/" + name));
    RulePreviewItemsSheet sheet(ruleOf({Condition::ofText(CT::nameContains, "Invoice")}, Action::moveToSubfolder("Bills")), items, &host);
    EXPECT_EQ(sheet.list()->item(0)->data(Qt::AccessibleTextRole).toString(), "Invoice a.pdf, 1 byte, → Bills");
    // A folder shows no size.
    EXPECT_EQ(sheet.list()->item(1)->data(Qt::AccessibleTextRole).toString(), "Invoice folder, → Bills");
    EXPECT_EQ(sheet.sizeHint(), QSize(640, 520));
    EXPECT_EQ(sheet.minimumSize(), QSize(480, 360));
    EXPECT_EQ(sheet.maximumSize(), QSize(760, 700));
}

TEST_F(RulePreviewEditorTest, RenameRowsShowThePlannedNames)
{
    files({"a.jpg", "b.png", "c.jpg"});
    FolderRuleRenamePattern pattern;
    pattern.pieces = {FolderRuleRenamePattern::Piece::ofText("Trip "),
                      FolderRuleRenamePattern::Piece::ofCounter(2, FolderRuleRenamePattern::CounterMode::increment)};
    open(ruleOf({Condition::ofText(CT::nameContains, ".")}, Action::rename(pattern)));
    ASSERT_EQ(editor->wouldTake().size(), 3);
    editor->showTaken();
    ASSERT_TRUE(editor->itemsSheet());
    ASSERT_TRUE(test::waitUntil([&] { return editor->itemsSheet()->hasPlans(); }));
    // Each its own counter, in the order shown, and its own extension.
    for (int row = 0; row < 3; ++row) {
        const QString extension = QFileInfo(editor->wouldTake()[row].name).suffix();
        EXPECT_EQ(editor->itemsSheet()->destinationText(row), QStringLiteral("→ Trip %1.%2").arg(row + 1, 2, 10, QChar('0')).arg(extension));
    }
}

TEST_F(RulePreviewEditorTest, HintNamesTheConditionInTheWayAndRemovesIt)
{
    files({"a.pdf", "b.pdf", "c.txt"});
    const Condition pdf = Condition::ofText(CT::fileExtension, "pdf");
    const Condition named = Condition::ofText(CT::nameContains, "c");
    open(ruleOf({pdf, named}));
    EXPECT_TRUE(editor->wouldTake().isEmpty());
    ASSERT_TRUE(editor->blocker());
    EXPECT_EQ(editor->blocker()->id, editor->draft().conditions[1].id);
    EXPECT_EQ(editor->blocker()->count, 2);
    ASSERT_TRUE(editor->blockerHint()->isVisible());
    const QString expected = QStringLiteral("Today nothing in Desk meets all of it at once. Without %1, it would take 2 items.")
                                 .arg(named.summary());
    EXPECT_EQ(editor->blockerHint()->text(), expected);
    EXPECT_TRUE(editor->blockerHint()->findChild<QLabel *>()->text().contains("<b>" + named.summary().toHtmlEscaped() + "</b>")
                || std::ranges::any_of(editor->blockerHint()->findChildren<QLabel *>(), [&](QLabel *label) {
                       return label->text().contains("<b>" + named.summary().toHtmlEscaped() + "</b>");
                   }));
    ASSERT_EQ(editor->conditionChips().size(), 2);
    EXPECT_FALSE(editor->conditionChips()[0]->look().outlined);
    EXPECT_TRUE(editor->conditionChips()[1]->look().outlined);
    EXPECT_EQ(editor->removeBlockerButton()->text(), "Remove it");
    EXPECT_TRUE(editor->removeBlockerButton()->focusPolicy() & Qt::TabFocus);

    QTest::mouseClick(editor->removeBlockerButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return editor->wouldTake().size() == 2; }));
    EXPECT_EQ(editor->conditionChips().size(), 1);
    EXPECT_FALSE(editor->conditionChips()[0]->look().outlined);
    EXPECT_FALSE(editor->blockerHint()->isVisible());
}

TEST_F(RulePreviewEditorTest, AFolderThatCannotBeListedPreviewsNothing)
{
    files({"a.pdf"});
    FileItemReader::setListingFaultForTesting([](const QString &) -> std::optional<platform::PosixError> {
        return platform::PosixError::fromErrno(EACCES);
    });
    open(ruleOf({Condition::ofText(CT::fileExtension, "pdf")}));
    EXPECT_TRUE(editor->wouldTake().isEmpty());
    EXPECT_EQ(editor->previewText()->text(), "Today it would touch nothing · the rule will wait");
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(platform::AlertService::shared().shownAlerts().isEmpty());
}

TEST_F(RulePreviewEditorTest, MatchesEverythingFlagsAPreviewTakingEveryCandidate)
{
    files({"a.pdf", "b.pdf", "c.pdf"});
    open(ruleOf({Condition::ofText(CT::nameContains, ".")}, Action::of(Action::Type::trash)));
    ASSERT_EQ(editor->wouldTake().size(), 3);
    EXPECT_TRUE(editor->flagNote()->isVisible());
    editor->save();
    EXPECT_EQ(alerts, QStringList{"Save this rule?"});

    files({"d.txt"});
    open(ruleOf({Condition::ofText(CT::fileExtension, "pdf")}, Action::of(Action::Type::trash)));
    ASSERT_EQ(editor->wouldTake().size(), 3);
    EXPECT_FALSE(editor->flagNote()->isVisible());
}

TEST_F(RulePreviewEditorTest, OnlyTheLatestComputationShows)
{
    QStringList names;
    for (int at = 0; at < 40; ++at)
        names << QStringLiteral("note %1.txt").arg(at);
    names << "a.pdf" << "b.pdf" << "c.pdf";
    files(names);
    open(ruleOf({Condition::ofText(CT::fileExtension, "txt")}));
    ASSERT_EQ(editor->wouldTake().size(), 40);

    // The next run to start is held until the test lets it go.
    QSemaphore gate;
    std::atomic<int> started = 0;
    std::mutex lock;
    std::optional<RulePreview::Result> first;
    // Both hooks of one run run on its thread: the held run marks its own.
    static thread_local bool held = false;
    RulePreview::setHooksForTesting(
        [&] {
            held = started.fetch_add(1) == 0;
            if (held)
                gate.acquire();
        },
        [&](const RulePreview::Result &result) {
            std::lock_guard locked(lock);
            if (held)
                first = result;
        });
    // Run one: the same conditions, another option.
    editor->notifyBox()->click();
    ASSERT_TRUE(test::waitUntil([&] { return started.load() == 1; }));

    // Run two and those after it: the condition typed anew.
    RuleConditionChip *chip = editor->conditionChips().front();
    QTest::mouseClick(chip, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return chip->editor() && chip->editor()->textField(); }));
    QLineEdit *field = chip->editor()->textField();
    field->selectAll();
    QTest::keyClicks(field, "pdf");
    ASSERT_TRUE(test::waitUntil([&] { return editor->wouldTake().size() == 3 && !editor->isPreviewing(); }));

    gate.release();
    ASSERT_TRUE(test::waitUntil([&] {
        std::lock_guard locked(lock);
        return first.has_value();
    }));
    {
        std::lock_guard locked(lock);
        EXPECT_TRUE(first->cancelled);
        EXPECT_TRUE(first->taken.isEmpty()) << "it tested items after it was superseded";
    }
    // Its result never shows.
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->wouldTake().size(), 3);
    EXPECT_EQ(editor->previewText()->text(), "Today it would move 3 items");
}
