// Texts of the rules area that must show whole: the subfolder popover's field once its red line
// appears, the editor's orange card in its narrowest window, and the rules menu's rows the first
// time it opens. Each at the default scale here, and again at 1.5× in a child process.

#include "browser/BrowserState.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "rules/FolderRulesService.h"
#include "rules/widgets/FolderRuleEditor.h"
#include "rules/widgets/FolderRuleEditorSheet.h"
#include "rules/widgets/FolderRulesList.h"
#include "rules/widgets/RuleActionChips.h"
#include "rules/widgets/RuleChipLabel.h"
#include "rules/widgets/RuleChipMenu.h"
#include "rules/widgets/RuleMenuPanel.h"
#include "rules/widgets/RulePopover.h"
#include "rules/widgets/RulesSheetHeader.h"
#include "window/widgets/MenuPopupWindow.h"

#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QUuid>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using Action = FolderRule::Action;
using Condition = FolderRule::Condition;

/// Saves how `widget` looks under $WF_SHEET_SHOTS, when that is set (to look at it by eye).
void shoot(QWidget *widget, const QString &name)
{
    if (const QString shots = qEnvironmentVariable("WF_SHEET_SHOTS"); !shots.isEmpty())
        widget->grab().save(shots + u'/' + name + QStringLiteral("@") + qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")) + QStringLiteral(".png"));
}

/// Whether a word-wrapped label has the height its text needs at its width.
bool showsWhole(const QLabel *label)
{
    return label->height() >= (label->hasHeightForWidth() ? label->heightForWidth(label->width()) : label->sizeHint().height());
}

class RuleTextsFit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        FolderRulesService::resetSharedForTesting();
        folderPath = platform::canonicalPath(tree.dir(QStringLiteral("Downloads")));
        tree.file(QStringLiteral("Downloads/a.txt"), "x");
    }
    void TearDown() override
    {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FolderRulesService::resetSharedForTesting();
        platform::DefaultsStore::setShared(nullptr);
    }
    QWidget *shownWindow(int width, int height)
    {
        window = std::make_unique<QWidget>();
        window->resize(width, height);
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(waitUntil([&] { return window->isActiveWindow(); }));
        return window.get();
    }

    platform::MemoryDefaultsStore defaults;
    TempTree tree;
    QString folderPath;
    std::unique_ptr<QWidget> window;
};

} // namespace

// The popover grows with its red line: the field keeps its height, the line shows whole.
TEST_F(RuleTextsFit, DISABLED_TheSubfolderPopoverGrowsWithItsErrorLine)
{
    QWidget *host = shownWindow(500, 300);
    auto *chip = new RuleValueChipLabel(QStringLiteral("PDFs"), QStringLiteral("folder"), true, host);
    chip->move(20, 20);
    chip->show();
    auto *editor = new RuleSubfolderNameEditor(QStringLiteral("PDFs"), {}, {});
    QWidget *surface = RulePopover::onSurface(editor, 260, 14);
    RulePopover *popover = RulePopover::show(chip, surface, {}, editor->field());
    ASSERT_TRUE(waitUntil([&] { return popover->window() && popover->window()->isVisible(); }));
    const int before = surface->height();
    editor->field()->setFocus();
    QTest::keyClicks(editor->field(), QStringLiteral("/x"));
    ASSERT_FALSE(editor->problem().isEmpty());
    const QLabel *line = nullptr;
    for (const QLabel *label : editor->findChildren<QLabel *>()) {
        if (label->text() == editor->problem())
            line = label;
    }
    ASSERT_TRUE(line);
    EXPECT_TRUE(waitUntil([&] {
        return surface->height() > before && editor->field()->height() >= editor->field()->sizeHint().height() && showsWhole(line)
            && popover->window()->contentFrame().height() >= surface->height();
    })) << "surface " << surface->height() << " (was " << before << "), field " << editor->field()->height() << " of "
        << editor->field()->sizeHint().height() << ", line " << line->height();
    shoot(surface, QStringLiteral("rule-subfolder-popover"));
    popover->close();
}

// The editor's orange card in the sheet the island's "See how" opens, at its width: as high as
// its wrapped text.
TEST_F(RuleTextsFit, DISABLED_TheEditorsCardShowsItsWholeText)
{
    // Stale files, so that the suggested rule takes every item and the card warns of it.
    for (const char *name : {"a.txt", "b.txt", "c.txt"}) {
        const QString path = tree.file(QStringLiteral("Downloads/") + QLatin1StringView(name), "x");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-400), QFileDevice::FileModificationTime));
    }
    QWidget *host = shownWindow(900, 700);
    FolderRulesService::EditorRequest request;
    request.id = QUuid::createUuid();
    request.folder = platform::fileUrl(folderPath);
    request.prefill = FolderRulesService::suggestedRule(request.folder).value();
    auto *sheet = new FolderRuleEditorSheet(request, host);
    sheet->open();
    auto *editor = sheet->findChild<FolderRuleEditor *>();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(waitUntil([&] { return editor->hasListed(); }));
    RuleNoteCard *card = editor->findChild<RuleNoteCard *>(QStringLiteral("ruleFlagNote"));
    ASSERT_TRUE(card);
    ASSERT_TRUE(waitUntil([&] { return card->isVisible() && card->text().contains(QStringLiteral("before you save it")); }, 20000))
        << card->text().toStdString();
    const QLabel *text = card->findChild<QLabel *>();
    ASSERT_TRUE(text);
    EXPECT_TRUE(waitUntil([&] { return showsWhole(text) && card->height() >= text->height(); }))
        << "text " << text->height() << " of " << text->heightForWidth(text->width()) << " at " << text->width() << ", card "
        << card->height();
    shoot(sheet, QStringLiteral("rule-editor-card"));
    sheet->reject();
}

// The rules menu, the first time it opens: every row's title fits its row.
TEST_F(RuleTextsFit, DISABLED_TheRulesMenuShowsWholeTitlesTheFirstTime)
{
    QWidget *host = shownWindow(600, 500);
    FolderRule rule(platform::fileUrl(folderPath), {Condition::ofText(Condition::Type::nameContains, QStringLiteral(".pdf"))},
                    Action::moveToSubfolder(QStringLiteral("PDFs")));
    FolderRulesService::shared().add(rule);
    auto *list = new FolderRulesList(platform::fileUrl(folderPath), nullptr, std::nullopt, host);
    list->resize(host->size());
    list->show();
    auto *menuChip = list->findChild<RuleChipBase *>(QStringLiteral("rules.menu"));
    ASSERT_TRUE(menuChip);
    RuleChipMenu *menu = RuleChipMenu::of(menuChip);
    ASSERT_TRUE(menu);
    menu->open();
    ASSERT_TRUE(waitUntil([&] { return menu->isShowing(); }));
    bool exported = false;
    for (RuleMenuRow *row : menu->panel()->rows()) {
        EXPECT_GE(row->width(), row->sizeHint().width()) << row->item().title.toStdString();
        exported = exported || row->item().title.startsWith(QStringLiteral("Export the rules of"));
    }
    EXPECT_TRUE(exported);
    shoot(menu->panel(), QStringLiteral("rules-menu"));
    menu->close();
}

namespace {

/// Runs the three checks above in a process of this program at `scale`.
void expectFitAtScale(const char *scale)
{
    const ProcessResult result = run(QStringLiteral("env"), {QStringLiteral("QT_SCALE_FACTOR=") + QLatin1StringView(scale),
                                                             QCoreApplication::applicationFilePath(),
                                                             QStringLiteral("--gtest_filter=RuleTextsFit.DISABLED_*"),
                                                             QStringLiteral("--gtest_also_run_disabled_tests")}, 120000);
    EXPECT_EQ(result.exitCode, 0) << result.out.constData() << result.err.constData();
    EXPECT_TRUE(result.out.contains("[  PASSED  ] 3 tests")) << result.out.constData();
}

} // namespace

TEST(RuleTextsFitAtScale, AtTheDefaultScale)
{
    expectFitAtScale("1");
}

TEST(RuleTextsFitAtScale, AtOneAndAHalfTimesTheScale)
{
    expectFitAtScale("1.5");
}

} // namespace wf::test
