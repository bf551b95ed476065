// The rule editor as a person uses it, in a shown window over the app's rules service in a
// memory store: the rule written, saved, changed and deleted, Cancel and the way out, the
// flags' question, the scope and options rows, the rename pattern field, a walk with the keys
// alone, what screen readers read, and the window showing a pending editor request.

#include "rules/widgets/FolderRuleEditor.h"

#include "platform/DatabaseFiles.h"
#include "platform/AlertService.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "platform/TimeSource.h"
#include "browser/BrowserState.h"
#include "rules/FolderRulesService.h"
#include "rules/RulesLeftAlone.h"
#include "rules/widgets/FolderRuleEditorSheet.h"
#include "rules/widgets/FolderRulesList.h"
#include "rules/widgets/RenamePatternField.h"
#include "rules/widgets/RuleActionChips.h"
#include "rules/widgets/RuleAddConditionMenu.h"
#include "rules/widgets/RuleChipLabel.h"
#include "rules/widgets/RuleChipMenu.h"
#include "rules/widgets/RuleConditionChip.h"
#include "rules/widgets/RuleMenuPanel.h"
#include "rules/widgets/RulePopover.h"
#include "rules/widgets/RuleSentenceRow.h"
#include "rules/widgets/RulesPageHeader.h"
#include "rules/widgets/RulesSheetHeader.h"
#include "rules/widgets/SheetTextButton.h"
#include "rules/SheetKeysSupport.h"
#include "support/TestSupport.h"
#include "ui/widgets/CapsuleSegments.h"
#include "ui/widgets/DialogAlertPresenter.h"
#include "ui/widgets/FlowLayout.h"
#include "ui/widgets/GlassPillButton.h"
#include "window/widgets/MenuPopupWindow.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>

#include <gtest/gtest.h>

#include <algorithm>

using namespace wf;
using namespace std::chrono_literals;

namespace {

using Condition = FolderRule::Condition;
using Action = FolderRule::Action;
using Scope = FolderRule::Scope;
using Piece = FolderRuleRenamePattern::Piece;

QString accessibleName(QObject *object)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(object);
    return face ? face->text(QAccessible::Name) : QString();
}

QString accessibleDescription(QObject *object)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(object);
    return face ? face->text(QAccessible::Description) : QString();
}

class FolderRuleEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::DefaultsStore::setShared(&defaults);
        FolderRulesService::resetSharedForTesting();
        folderPath = platform::canonicalPath(tree.dir(QStringLiteral("Desk")));
        folder = platform::fileUrl(folderPath);
        tree.file(QStringLiteral("Desk/IMG_1.jpg"), "x");
        tree.file(QStringLiteral("Desk/.hidden"), "x");
        platform::AlertService::shared().clearShown();
        platform::AlertService::shared().setTestAnswerer([this](const platform::Alert &alert) {
            alerts.append(alert.title);
            return answer;
        });
    }
    void TearDown() override
    {
        window.reset();
        platform::AlertService::shared().setTestAnswerer({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FolderRulesService::resetSharedForTesting();
        platform::DefaultsStore::setShared(nullptr);
    }
    FolderRulesService &rules() { return FolderRulesService::shared(); }

    /// An editor in a shown window, its folder listed.
    FolderRuleEditor *open(const std::optional<FolderRule> &existing = std::nullopt,
                           const std::optional<FolderRule> &prefill = std::nullopt, bool withBack = true)
    {
        window = std::make_unique<QWidget>();
        editor = new FolderRuleEditor(folder, existing, prefill,
                                      withBack ? std::function<void()>([this] { ++backs; }) : std::function<void()>(),
                                      [this] { ++saves; }, window.get());
        window->resize(560, 640);
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(test::waitUntil([this] { return window->isActiveWindow() && editor->hasListed(); }));
        return editor;
    }
    /// Chooses the item of that title in the chip's menu, as a click would.
    static void choose(QWidget *chip, const QString &title)
    {
        RuleChipMenu *menu = RuleChipMenu::of(chip);
        ASSERT_TRUE(menu);
        menu->open();
        ASSERT_TRUE(menu->isShowing());
        for (RuleMenuRow *row : menu->panel()->rows()) {
            if (row->item().title == title) {
                QTest::mouseClick(row, Qt::LeftButton);
                ASSERT_TRUE(test::waitUntil([&] { return !menu->isShowing(); }));
                QCoreApplication::processEvents();
                return;
            }
        }
        FAIL() << "no item " << title.toStdString();
    }
    QStringList headerTexts() const
    {
        QStringList texts;
        for (QLabel *label : editor->header()->findChildren<QLabel *>())
            texts << label->text();
        for (QAbstractButton *button : editor->header()->findChildren<QAbstractButton *>())
            texts << button->text() << button->accessibleName();
        return texts;
    }
    static QStringList titles(QWidget *chip)
    {
        RuleChipMenu *menu = RuleChipMenu::of(chip);
        menu->open();
        QStringList out;
        for (RuleMenuRow *row : menu->panel()->rows())
            out << row->item().title + (row->item().checked ? " *" : "") + (row->item().disabled ? " (off)" : "");
        menu->close();
        return out;
    }
    /// A rule of the folder that extension pdf moves into Invoices, stored.
    FolderRule storedRule()
    {
        FolderRule rule(folder, {Condition::ofText(Condition::Type::fileExtension, "pdf")}, Action::moveToSubfolder("Invoices"));
        rule.askBeforeRunning = false;
        rule.hasRunWithPreview = true;
        rule.runCount = 4;
        rule.totalItemCount = 12;
        rule.nextCounter = 7;
        rule.enabled = false;
        rules().add(rule);
        return rule;
    }
    void closeCondition()
    {
        for (RuleConditionChip *chip : editor->conditionChips()) {
            if (chip->popover())
                QTest::keyClick(chip->popover(), Qt::Key_Escape);
        }
        ASSERT_TRUE(test::waitUntil([&] {
            return std::ranges::none_of(editor->conditionChips(), [](RuleConditionChip *c) { return c->popover(); });
        }));
    }

    platform::MemoryDefaultsStore defaults;
    test::TempTree tree;
    QString folderPath;
    QUrl folder;
    std::unique_ptr<QWidget> window;
    FolderRuleEditor *editor = nullptr;
    int backs = 0;
    int saves = 0;
    int answer = 0;
    QStringList alerts;
};

} // namespace

TEST_F(FolderRuleEditorTest, NewRuleWrittenAndSaved)
{
    open();
    EXPECT_TRUE(headerTexts().contains("New rule"));
    EXPECT_TRUE(headerTexts().contains("Rules"));
    EXPECT_FALSE(editor->deleteButton());
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    EXPECT_EQ(editor->saveButton()->toolTip(), "Add a condition.");
    EXPECT_EQ(editor->previewText()->text(), "Finish the rule to see what it would take");
    EXPECT_EQ(editor->folderItems().size(), 1) << "the hidden file is left out";

    // A new condition opens its editor at once.
    choose(editor->addConditionMenu(), "Extension");
    ASSERT_EQ(editor->conditionChips().size(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return editor->conditionChips().front()->popover(); }));
    QLineEdit *text = editor->conditionChips().front()->editor()->textField();
    ASSERT_TRUE(text);
    QTest::keyClicks(text, "pdf");
    closeCondition();
    EXPECT_EQ(editor->saveButton()->toolTip(), "Name the subfolder.");
    EXPECT_EQ(accessibleDescription(editor->saveButton()), "Name the subfolder.");

    editor->actionChips()->valueChip()->click();
    ASSERT_TRUE(test::waitUntil([&] { return editor->actionChips()->popover(); }));
    auto *name = editor->actionChips()->popover()->window()->findChild<QLineEdit *>();
    ASSERT_TRUE(name);
    QTest::keyClicks(name, "..");
    EXPECT_FALSE(editor->saveButton()->isEnabled()) << "“..” would send the files to the parent";
    EXPECT_EQ(editor->saveButton()->toolTip(), "“.” and “..” can’t be used as names.");
    editor->save();
    EXPECT_TRUE(rules().rules().isEmpty()) << "save() checks again";
    name->clear();
    QTest::keyClicks(name, "Invoices");
    QTest::keyClick(editor->actionChips()->popover()->window(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return !editor->actionChips()->popover(); }));
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    EXPECT_EQ(editor->previewText()->text(), "Today it would touch nothing · the rule will wait");

    editor->saveButton()->click();
    ASSERT_EQ(rules().rules().size(), 1);
    const FolderRule saved = rules().rules().front();
    EXPECT_EQ(saved.conditions, (QList<Condition>{Condition::ofText(Condition::Type::fileExtension, "pdf")}));
    EXPECT_EQ(saved.action, Action::moveToSubfolder("Invoices"));
    EXPECT_TRUE(saved.askBeforeRunning);
    EXPECT_EQ(saved.folderPath, folderPath);
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(saves, 1);
}

TEST_F(FolderRuleEditorTest, PrefilledRuleIsNewAndAsksFirst)
{
    FolderRule prefill(folder, {Condition::olderThan(30, FolderRule::DateBasis::modified)}, Action::moveToSubfolder("Old"));
    prefill.askBeforeRunning = false;
    prefill.notifyWhenDone = true;
    open(std::nullopt, prefill);
    EXPECT_TRUE(headerTexts().contains("New rule"));
    EXPECT_FALSE(editor->deleteButton());
    EXPECT_FALSE(editor->runWithoutAskingBox()) << "a new rule never offers it";
    EXPECT_TRUE(editor->notifyBox()->isChecked());
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    // With no button focused, Return is Save's.
    test::focusNoButton(editor);
    test::typeKey(editor, Qt::Key_Return);
    ASSERT_EQ(rules().rules().size(), 1) << "Return saves";
    EXPECT_NE(rules().rules().front().id, prefill.id);
    EXPECT_TRUE(rules().rules().front().askBeforeRunning);
    EXPECT_TRUE(rules().rules().front().notifyWhenDone);
}

TEST_F(FolderRuleEditorTest, ExistingRuleChangedKeepsItsIdStateAndCounters)
{
    const FolderRule stored = storedRule();
    open(stored);
    EXPECT_TRUE(headerTexts().contains("Edit rule"));
    ASSERT_TRUE(editor->deleteButton());
    ASSERT_TRUE(editor->runWithoutAskingBox());
    EXPECT_TRUE(editor->runWithoutAskingBox()->isChecked());
    editor->runWithoutAskingBox()->click();
    EXPECT_TRUE(editor->draft().draft.askBeforeRunning);
    editor->launchBox()->click();
    editor->saveButton()->click();
    ASSERT_EQ(rules().rules().size(), 1);
    FolderRule expected = stored;
    expected.askBeforeRunning = true;
    expected.runAtLaunch = true;
    EXPECT_EQ(rules().rules().front(), expected);
    EXPECT_EQ(backs, 1);
}

// Return saves wherever the focus is but on a push button, which it presses; on a check box it
// is Save's too and leaves the box as it is, which Space changes.
TEST_F(FolderRuleEditorTest, ReturnNeverTicksACheckBox)
{
    struct Case {
        const char *name;
        std::function<QWidget *(FolderRuleEditor *)> focused;
        Qt::Key key;
        bool saves;
        bool asksAfter; ///< what the box says once the key is typed: the rule asks
    };
    const Case cases[] = {
        {"Return on Run without asking", [](FolderRuleEditor *e) { return e->runWithoutAskingBox(); }, Qt::Key_Return, true, false},
        {"Enter on Run without asking", [](FolderRuleEditor *e) { return e->runWithoutAskingBox(); }, Qt::Key_Enter, true, false},
        {"Space on Run without asking", [](FolderRuleEditor *e) { return e->runWithoutAskingBox(); }, Qt::Key_Space, false, true},
        {"Return on Notify me", [](FolderRuleEditor *e) { return e->notifyBox(); }, Qt::Key_Return, true, false},
        {"Return on Save", [](FolderRuleEditor *e) { return e->saveButton(); }, Qt::Key_Return, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const FolderRule &rule : rules().rules())
            rules().remove(rule.id);
        const FolderRule stored = storedRule();
        saves = 0;
        open(stored);
        ASSERT_TRUE(editor->runWithoutAskingBox());
        const bool notify = editor->notifyBox()->isChecked();
        ASSERT_TRUE(test::focusOn(c.focused(editor)));
        if (c.key == Qt::Key_Enter)
            test::typeKey(editor, c.key, Qt::KeypadModifier);
        else
            test::typeKey(editor, c.key);
        EXPECT_EQ(editor->runWithoutAskingBox()->isChecked(), !c.asksAfter);
        EXPECT_EQ(editor->notifyBox()->isChecked(), notify) << "Return ticks nothing";
        EXPECT_EQ(saves, c.saves ? 1 : 0);
        if (c.saves) {
            ASSERT_EQ(rules().rules().size(), 1);
            EXPECT_EQ(rules().rules().front().askBeforeRunning, c.asksAfter);
        }
    }
}

// The preview counts only what a pass would take: the items an undone pass of the rule put
// back stay out while the rule is the same one, and count again once it is edited into another.
TEST_F(FolderRuleEditorTest, ThePreviewLeavesOutWhatAnUndoLeftAlone)
{
    tree.file(QStringLiteral("Desk/a.pdf"), "%PDF");
    tree.file(QStringLiteral("Desk/b.pdf"), "%PDF");
    const FolderRule stored = storedRule();
    struct Case {
        const char *name;
        QStringList leftAlone; ///< files marked for the stored rule
        bool everyRule;        ///< the marks name no rule: every rule leaves them alone
        bool editAction;       ///< the action is changed in the editor
        QString preview;
    };
    const Case cases[] = {
        {"nothing left alone", {}, false, false, "Today it would move 2 items"},
        {"one of them left alone", {"a.pdf"}, false, false, "Today it would move 1 item"},
        {"both left alone", {"a.pdf", "b.pdf"}, false, false, "Today it would touch nothing · the rule will wait"},
        {"both, but the rule edited into another", {"a.pdf", "b.pdf"}, false, true, "Today it would move 2 items"},
        {"both, by every rule, the rule edited", {"a.pdf", "b.pdf"}, true, true, "Today it would touch nothing · the rule will wait"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform::removeDatabaseFiles(rulesLeftAlone::storeFile());
        QList<rulesLeftAlone::Mark> marks;
        for (const QString &name : c.leftAlone) {
            const std::optional<rulesLeftAlone::Identity> identity = rulesLeftAlone::identityOf(folderPath + u'/' + name);
            ASSERT_TRUE(identity);
            marks.append({QStringLiteral("record"), c.everyRule ? QStringList() : QStringList{stored.id}, *identity,
                          QDateTime::currentDateTimeUtc()});
        }
        ASSERT_TRUE(rulesLeftAlone::add(marks, QDateTime::currentDateTimeUtc()).result());
        open(stored);
        if (c.editAction)
            choose(editor->actionChips()->actionChip(), "Move to the Trash");
        ASSERT_TRUE(test::waitUntil([&] {
            return editor->previewText()->text().startsWith(QStringLiteral("Today")) || editor->previewText()->text().contains(u'·');
        }, 20000)) << editor->previewText()->text().toStdString();
        if (c.editAction) {
            EXPECT_TRUE(test::waitUntil([&] { return editor->previewText()->text().contains(QStringLiteral("2 items")) == c.preview.contains(QStringLiteral("2 items")); }, 20000));
        } else {
            EXPECT_TRUE(test::waitUntil([&] { return editor->previewText()->text() == c.preview; }, 20000)) << editor->previewText()->text().toStdString();
        }
    }
}

TEST_F(FolderRuleEditorTest, CancelBackAndEscapeWriteNothing)
{
    const FolderRule stored = storedRule();
    const auto edit = [&] {
        choose(editor->addConditionMenu(), "Kind");
        closeCondition();
        editor->notifyBox()->click();
    };
    open(stored);
    edit();
    editor->cancelButton()->click();
    EXPECT_EQ(backs, 1);
    open(stored);
    edit();
    editor->header()->backButton()->click();
    EXPECT_EQ(backs, 2);
    open(stored);
    edit();
    QTest::keyClick(editor->notifyBox(), Qt::Key_Escape);
    EXPECT_EQ(backs, 3);
    EXPECT_EQ(rules().rules(), QList<FolderRule>{stored});
    EXPECT_EQ(saves, 0);
}

TEST_F(FolderRuleEditorTest, DeleteAsksThenRemoves)
{
    const FolderRule stored = storedRule();
    open(stored);
    answer = 1; // Cancel
    editor->deleteButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return alerts.size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(alerts.front(), "Delete this rule?");
    EXPECT_EQ(rules().rules().size(), 1);
    EXPECT_EQ(backs, 0);
    answer = 0;
    editor->deleteButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return rules().rules().isEmpty(); }));
    EXPECT_EQ(backs, 1);
    const QList<platform::Alert> shown = platform::AlertService::shared().shownAlerts();
    EXPECT_EQ(shown.back().buttons.front(), "Delete");
}

TEST_F(FolderRuleEditorTest, FiveConditionsHideTheAddMenuAndRemovingOneBringsItBack)
{
    FolderRule prefill(folder, {}, Action::of(Action::Type::trash));
    for (const char *text : {"a", "b", "c", "d"})
        prefill.conditions << Condition::ofText(Condition::Type::nameContains, text);
    open(std::nullopt, prefill);
    ASSERT_TRUE(editor->addConditionMenu());
    choose(editor->addConditionMenu(), "Name");
    closeCondition();
    EXPECT_EQ(editor->conditionChips().size(), 5);
    EXPECT_FALSE(editor->addConditionMenu());
    EXPECT_FALSE(editor->saveButton()->isEnabled()) << "the new name is empty";

    // Remove the second: the others stay in order.
    RuleConditionChip *second = editor->conditionChips().at(1);
    second->click();
    ASSERT_TRUE(test::waitUntil([&] { return second->popover(); }));
    second->editor()->removeButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return editor->conditionChips().size() == 4; }));
    EXPECT_TRUE(editor->addConditionMenu());
    QStringList left;
    for (const Condition &c : editor->editedRule().conditions)
        left << c.text;
    EXPECT_EQ(left, (QStringList{"a", "c", "d", ""}));
}

TEST_F(FolderRuleEditorTest, FlagsShowAndSaveAsksFirst)
{
    FolderRule prefill(folder, {Condition::ofKind(KindFilter::all)}, Action::of(Action::Type::trash));
    open(std::nullopt, prefill);
    EXPECT_TRUE(editor->flagNote()->isVisibleTo(editor));
    EXPECT_EQ(editor->flagNote()->text(), QStringLiteral("Every item in “Desk” meets this rule today. Check the conditions before you save it."));
    EXPECT_EQ(editor->actionNote()->text(), "Recoverable with Ctrl+Z");

    answer = 1; // Keep Editing
    editor->saveButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return alerts.size() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(alerts.front(), "Save this rule?");
    const platform::Alert asked = platform::AlertService::shared().shownAlerts().back();
    EXPECT_EQ(asked.buttons, (QStringList{"Save", "Keep Editing"}));
    EXPECT_EQ(asked.cancelButton, 1);
    EXPECT_EQ(asked.message, editor->flagNote()->text());
    EXPECT_TRUE(rules().rules().isEmpty());
    EXPECT_EQ(backs, 0);

    answer = 0;
    editor->saveButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return rules().rules().size() == 1; }));
    EXPECT_EQ(backs, 1);
}

TEST_F(FolderRuleEditorTest, MoveIntoHomeIsNotedWithoutAQuestion)
{
    const QString documents = tree.dir("Documents/X");
    FolderRule prefill(folder, {Condition::ofText(Condition::Type::fileExtension, "pdf")},
                       Action::toFolder(Action::Type::moveToFolder, "bookmark", platform::canonicalPath(documents)));
    open(std::nullopt, prefill);
    EXPECT_TRUE(editor->flagNote()->isVisibleTo(editor));
    EXPECT_TRUE(editor->flagNote()->text().startsWith(QStringLiteral("Matching files will leave “Desk” for ~/")));
    editor->saveButton()->click();
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_EQ(rules().rules().size(), 1);
}

TEST_F(FolderRuleEditorTest, ScopeMenuWaitsAQuarterSecondThenOffersSixSubfolders)
{
    for (const char *name : {"b", "A", "d", "C", "e", "F", "g", "H"})
        tree.dir(QStringLiteral("Desk/") + name);
    tree.dir(QStringLiteral("Desk/.git"));
    open();
    auto time = std::make_shared<platform::ManualTimeSource>();
    editor->setTimeSourceForTesting(time);
    EXPECT_EQ(editor->scopeChip()->text(), "Desk");
    EXPECT_EQ(accessibleName(editor->scopeChip()), "Scope: Desk");
    EXPECT_EQ(titles(editor->scopeChip()),
              (QStringList{"Only in Desk *", "In Desk and all its subfolders", "Only in the subfolder…"}));

    choose(editor->scopeChip(), "Only in the subfolder…");
    EXPECT_EQ(editor->scopeChip()->text(), "a subfolder…");
    EXPECT_FALSE(editor->subfolderPopover()) << "not before the wait";
    time->advanceBy(249ms);
    EXPECT_FALSE(editor->subfolderPopover());
    time->advanceBy(1ms);
    ASSERT_TRUE(editor->subfolderPopover());
    EXPECT_TRUE(editor->subfolderField()->text().isEmpty());
    EXPECT_EQ(editor->subfolderField()->placeholderText(), "Invoices");
    QStringList offered;
    for (RuleValueChipLabel *chip : editor->subfolderSuggestions())
        offered << chip->text();
    EXPECT_EQ(offered, (QStringList{"A", "C", "F", "H", "b", "d"}));

    QTest::keyClicks(editor->subfolderField(), "..");
    EXPECT_EQ(editor->draft().draft.scope, Scope::subfolder(".."));
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    editor->subfolderField()->clear();
    QTest::keyClicks(editor->subfolderField(), "Bills");
    EXPECT_EQ(editor->scopeChip()->text(), "Desk/Bills");
    editor->subfolderSuggestions().at(1)->click();
    ASSERT_TRUE(test::waitUntil([&] { return !editor->subfolderPopover(); }));
    EXPECT_EQ(editor->draft().draft.scope, Scope::subfolder("C"));

    // A name already chosen is kept, and the popover opens again with it.
    choose(editor->scopeChip(), "Only in the subfolder…");
    time->advanceBy(250ms);
    ASSERT_TRUE(editor->subfolderPopover());
    EXPECT_EQ(editor->subfolderField()->text(), "C");
    QTest::keyClick(editor->subfolderPopover()->window(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return !editor->subfolderPopover(); }));
    choose(editor->scopeChip(), "In Desk and all its subfolders");
    EXPECT_EQ(editor->scopeChip()->text(), "Desk and its subfolders");
    // Typing while the scope reaches every subfolder names a subfolder.
    choose(editor->scopeChip(), "Only in the subfolder…");
    time->advanceBy(250ms);
    ASSERT_TRUE(editor->subfolderPopover());
    EXPECT_EQ(editor->draft().draft.scope, Scope::subfolder(""));
}

TEST_F(FolderRuleEditorTest, RunWithoutAskingShowsOnlyOnceTheRuleRanWithAPreview)
{
    FolderRule stored = storedRule();
    stored.hasRunWithPreview = false;
    open(stored);
    EXPECT_FALSE(editor->runWithoutAskingBox());
    EXPECT_FALSE(editor->continueBox()->isChecked());
    editor->continueBox()->click();
    EXPECT_TRUE(editor->draft().draft.continueMatching);

    // Once it has: ticking it stops the asking.
    stored.hasRunWithPreview = true;
    stored.askBeforeRunning = true;
    open(stored);
    ASSERT_TRUE(editor->runWithoutAskingBox());
    EXPECT_FALSE(editor->runWithoutAskingBox()->isChecked());
    editor->runWithoutAskingBox()->click();
    EXPECT_FALSE(editor->draft().draft.askBeforeRunning);
}

TEST_F(FolderRuleEditorTest, RenamePatternField)
{
    qputenv("TZ", "UTC");
    FolderRuleRenamePattern pattern;
    pattern.pieces = {Piece::ofDate(FolderRuleRenamePattern::DateSource::added, FolderRuleRenamePattern::DateFormat::iso),
                      Piece::ofText(" "), Piece::ofCounter(3, FolderRuleRenamePattern::CounterMode::increment)};
    FileItem sample;
    sample.name = QStringLiteral("IMG_1.jpg");
    sample.dateAdded = QDateTime(QDate(2024, 5, 12), QTime(12, 0), Qt::UTC);
    QWidget host;
    RenamePatternField field({[&] { return pattern; }, [&](const FolderRuleRenamePattern &p) { pattern = p; }}, sample, &host);
    const QDateTime now(QDate(2025, 1, 2), QTime(12, 0), Qt::UTC);
    field.setClockForTesting([now] { return now; });
    field.setSample(std::nullopt);
    field.setSample(sample);
    host.resize(480, 120);
    host.show();
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(test::waitUntil([&] { return host.isActiveWindow(); }));

    EXPECT_EQ(field.sampleNewName(), "2024-05-12 001.jpg");
    EXPECT_EQ(field.extensionLabel()->text(), ".jpg");
    EXPECT_EQ(accessibleName(field.pieceWidget(0)), "Date added, ISO");
    EXPECT_EQ(accessibleName(field.pieceWidget(1)), "Text");
    EXPECT_EQ(accessibleName(field.pieceWidget(2)), "Number, 3 digits");
    EXPECT_EQ(titles(field.addChip()), (QStringList{"Date", "Number (off)", "Original name", "Text"}));

    // The date's menu: the formats written for now, the current one checked; a choice keeps the other half.
    EXPECT_EQ(titles(field.pieceWidget(0)), (QStringList{"2025-01-02 *", "02-01-2025", FolderRuleRenamePattern::string(FolderRuleRenamePattern::DateFormat::longDate, now),
                                                         "2025-01", "2025", "Date added *", "Date created", "Date modified", "Today", "Remove"}));
    choose(field.pieceWidget(0), "2025");
    EXPECT_EQ(pattern.pieces[0], Piece::ofDate(FolderRuleRenamePattern::DateSource::added, FolderRuleRenamePattern::DateFormat::year));
    choose(field.pieceWidget(0), "Date modified");
    EXPECT_EQ(pattern.pieces[0], Piece::ofDate(FolderRuleRenamePattern::DateSource::modified, FolderRuleRenamePattern::DateFormat::year));

    // The counter's popover: the digits keep the mode, the mode keeps the digits.
    qobject_cast<QAbstractButton *>(field.pieceWidget(2))->click();
    ASSERT_TRUE(test::waitUntil([&] { return field.counterPopover(); }));
    ASSERT_EQ(field.counterModes().size(), 2);
    EXPECT_TRUE(field.counterModes()[0]->isChecked());
    EXPECT_EQ(field.counterModes()[1]->note(), "If 001 and 003 exist, the next is 002");
    field.counterModes()[1]->click();
    EXPECT_EQ(pattern.pieces[2], Piece::ofCounter(3, FolderRuleRenamePattern::CounterMode::lowestFree));
    EXPECT_TRUE(field.counterModes()[1]->isChecked());
    field.counterDigits()->setSelection(1);
    Q_EMIT field.counterDigits()->selectionChanged(1);
    EXPECT_EQ(pattern.pieces[2], Piece::ofCounter(1, FolderRuleRenamePattern::CounterMode::lowestFree));
    QTest::keyClick(field.counterPopover()->window(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return !field.counterPopover(); }));

    // Text pieces: widths follow the text; Return in an empty one removes it.
    auto *text = qobject_cast<QLineEdit *>(field.pieceWidget(1));
    ASSERT_TRUE(text);
    text->setFocus();
    text->selectAll();
    QTest::keyClicks(text, "abcd");
    EXPECT_EQ(text->width(), 42);
    QTest::keyClicks(text, "efghij");
    EXPECT_EQ(text->width(), 87);
    EXPECT_EQ(pattern.pieces[1], Piece::ofText("abcdefghij"));
    text->selectAll();
    QTest::keyClick(text, Qt::Key_Backspace);
    EXPECT_EQ(text->width(), 40);
    EXPECT_EQ(pattern.pieces.size(), 3) << "an empty piece stays until Return";
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(pattern.pieces.size(), 2);
    EXPECT_EQ(pattern.pieces[1].type, Piece::Type::counter);

    choose(field.addChip(), "Text");
    EXPECT_EQ(pattern.pieces.back(), Piece::ofText(" "));
    choose(field.addChip(), "Original name");
    EXPECT_EQ(pattern.pieces.back(), Piece::ofOriginalName());
    EXPECT_EQ(titles(field.pieceWidget(3)), QStringList{"Remove"});
    choose(field.pieceWidget(3), "Remove");
    EXPECT_EQ(pattern.pieces.size(), 3);

    // Without a sample: ".jpg" and no line; a sample without an extension shows none.
    field.setSample(std::nullopt);
    EXPECT_EQ(field.extensionLabel()->text(), ".jpg");
    EXPECT_FALSE(field.sampleLine()->isVisibleTo(&host));
    FileItem plain;
    plain.name = QStringLiteral("README");
    field.setSample(plain);
    EXPECT_EQ(field.extensionLabel()->text(), "");
    qunsetenv("TZ");
}

TEST_F(FolderRuleEditorTest, RenameActionShowsThePatternAndBlankTextKeepsSaveOff)
{
    FolderRuleRenamePattern blank;
    blank.pieces = {Piece::ofText(" ")};
    FolderRule prefill(folder, {Condition::ofKind(KindFilter::images)}, Action::rename(blank));
    open(std::nullopt, prefill);
    ASSERT_TRUE(editor->patternField());
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    EXPECT_EQ(editor->saveButton()->toolTip(), "Add a piece to the new name.");
    EXPECT_TRUE(editor->patternField()->sampleLine()->isVisibleTo(editor)) << "the listed file is the sample";
    choose(editor->patternField()->addChip(), "Number");
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    EXPECT_EQ(editor->patternField()->sampleNewName(), "001.jpg");
    if (const QString shots = qEnvironmentVariable("WF_SHEET_SHOTS"); !shots.isEmpty()) {
        editor->resize(560, editor->heightForWidth(560) > 0 ? editor->heightForWidth(560) : 600);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        window->grab().save(shots + QStringLiteral("/rule-editor-rename.png"));
    }
    choose(editor->actionChips()->actionChip(), "Move to the Trash");
    EXPECT_FALSE(editor->patternField());
    EXPECT_EQ(editor->actionNote()->text(), "Recoverable with Ctrl+Z");
}

TEST_F(FolderRuleEditorTest, KeyboardAloneWritesAndSavesARule)
{
    open();
    const auto press = [](Qt::Key key) {
        QWidget *target = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::focusWidget();
        if (!target)
            target = QApplication::activeWindow();
        QTest::keyClick(target, key);
    };
    const auto type = [](const QString &text) { QTest::keyClicks(QApplication::focusWidget(), text); };
    editor->header()->backButton()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), editor->scopeChip());
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), editor->addConditionMenu());
    press(Qt::Key_Return);
    RuleChipMenu *menu = RuleChipMenu::of(editor->addConditionMenu());
    ASSERT_TRUE(menu->isShowing());
    // The kind, the name, then the extension.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(menu->popup(), Qt::Key_Down);
    QTest::keyClick(menu->popup(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return editor->conditionChips().size() == 1 && editor->conditionChips().front()->popover(); }));
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<QLineEdit *>(QApplication::focusWidget()); }));
    type("pdf");
    QTest::keyClick(editor->conditionChips().front()->popover(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == editor->conditionChips().front(); }));
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), editor->addConditionMenu());
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), editor->actionChips()->actionChip());
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), editor->actionChips()->valueChip());
    press(Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return editor->actionChips()->popover(); }));
    ASSERT_TRUE(test::waitUntil([&] { return qobject_cast<QLineEdit *>(QApplication::focusWidget()); }));
    type("Invoices");
    QTest::keyClick(editor->actionChips()->popover()->window(), Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return !editor->actionChips()->popover(); }));
    // On through the options and Cancel to Save.
    QStringList walked;
    for (int i = 0; i < 12 && QApplication::focusWidget() != editor->saveButton(); ++i) {
        press(Qt::Key_Tab);
        walked << accessibleName(QApplication::focusWidget());
    }
    EXPECT_EQ(walked, (QStringList{"Notify me when it finishes", "Let the rules below see these files too", "Also when Wrenfold opens",
                                   "Cancel", "Save"}));
    press(Qt::Key_Return);
    ASSERT_EQ(rules().rules().size(), 1);
    const FolderRule saved = rules().rules().front();
    EXPECT_EQ(saved.conditions, (QList<Condition>{Condition::ofText(Condition::Type::fileExtension, "pdf")}));
    EXPECT_EQ(saved.action, Action::moveToSubfolder("Invoices"));
    EXPECT_EQ(saved.scope, Scope::of(Scope::Type::folder));
}

TEST_F(FolderRuleEditorTest, ScreenReadersReadTheRowsAndChips)
{
    FolderRule prefill(folder, {Condition::ofText(Condition::Type::fileExtension, "")}, Action::moveToSubfolder("Old"));
    open(std::nullopt, prefill);
    QStringList groups;
    for (RuleSentenceRow *row : editor->sentenceRows()) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(row);
        ASSERT_TRUE(face);
        EXPECT_EQ(face->role(), QAccessible::Grouping);
        groups << face->text(QAccessible::Name);
    }
    EXPECT_EQ(groups, (QStringList{"In", "If", "Then", "Also", "When"}));
    EXPECT_EQ(accessibleName(editor->scopeChip()), "Scope: Desk");
    EXPECT_EQ(accessibleDescription(editor->conditionChips().front()), "Condition");
    EXPECT_EQ(accessibleDescription(editor->saveButton()), "Fill in every condition.");
}

// Each row's word stands level with its chips, and the row is no taller than they are: the
// room the sheet has to spare stays below the rows.
TEST_F(FolderRuleEditorTest, WordsStandLevelWithTheirChips)
{
    FolderRule prefill(folder, {Condition::ofText(Condition::Type::fileExtension, "pdf")}, Action::moveToSubfolder("Invoices"));
    open(std::nullopt, prefill);
    // Taller than its rows need, as in a tall window: the room to spare must not go into them.
    window->resize(FolderRuleEditor::kMaximumWidth, 900);
    editor->resize(FolderRuleEditor::kMaximumWidth, 900);
    ASSERT_TRUE(test::waitUntil([this] {
        const QList<RuleSentenceRow *> rows = editor->sentenceRows();
        return editor->height() == 900 && !rows.isEmpty()
               && std::ranges::all_of(rows, [](RuleSentenceRow *row) { return row->isVisible() && row->height() > 0; });
    }));
    const QString shots = QStringLiteral(WF_BINARY_DIR "/review/rules");
    QDir().mkpath(shots);
    window->grab().save(shots + QStringLiteral("/editor-rows.png"));
    const auto centre = [this](const QWidget *widget) { return widget->mapTo(editor, widget->rect().center()).y(); };
    for (RuleSentenceRow *row : editor->sentenceRows()) {
        SCOPED_TRACE(row->word().toStdString());
        auto *word = row->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(word);
        QWidget *first = row->flow()->count() ? row->flow()->itemAt(0)->widget() : nullptr;
        ASSERT_TRUE(first);
        // A column of lines (the options, the triggers) stands with its word on its first line.
        for (QLayoutItem *item = first->layout() ? first->layout()->itemAt(0) : nullptr; item;
             item = item->layout() ? item->layout()->itemAt(0) : nullptr) {
            if (item->widget()) {
                first = item->widget();
                break;
            }
        }
        EXPECT_LE(std::abs(centre(word) - centre(first)), 1);
        QWidget *chips = row->flow()->parentWidget();
        EXPECT_LE(row->height(), row->flow()->heightForWidth(chips->width()) + 1) << "room under the chips";
    }
}

TEST_F(FolderRuleEditorTest, SheetLeavesWithTheEditor)
{
    const FolderRule stored = storedRule();
    QWidget parent;
    parent.show();
    FolderRulesService::EditorRequest request{QUuid::createUuid(), folder, nullptr, std::nullopt, stored};
    auto *sheet = new FolderRuleEditorSheet(request, &parent);
    int finished = 0;
    QObject::connect(sheet, &QDialog::finished, [&] { ++finished; });
    sheet->open();
    ASSERT_TRUE(test::waitUntil([&] { return sheet->isVisible() && sheet->editor()->hasListed(); }));
    EXPECT_GE(sheet->width(), FolderRuleEditor::kMinimumWidth);
    EXPECT_LE(sheet->width(), FolderRuleEditor::kMaximumWidth);
    sheet->editor()->launchBox()->click();
    sheet->editor()->saveButton()->click();
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(rules().rules().front().runAtLaunch);
    delete sheet;
}

TEST_F(FolderRuleEditorTest, RulesListShowsTheEditorAsAPageAndItsBackReturnsToTheList)
{
    const FolderRule stored = storedRule();
    using Route = FolderRulesList::Route;
    FolderRulesList list(folder, nullptr, Route{Route::Kind::editor, stored});
    list.resize(560, 640);
    list.show();
    auto *page = list.findChild<FolderRuleEditor *>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->draft().draft.id, stored.id) << "the route's rule, read again by its id";
    ASSERT_TRUE(page->deleteButton());
    page->cancelButton()->click();
    EXPECT_FALSE(list.route());

    list.setRoute(Route{Route::Kind::editor});
    page = list.findChild<FolderRuleEditor *>();
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->deleteButton()) << "a new rule";
    page->header()->backButton()->click();
    EXPECT_FALSE(list.route());
}

namespace wf::test {

// The delete confirmation as the desktop shows it: Return presses the focused button, Escape
// is Cancel.
TEST_F(FolderRuleEditorTest, TheDeleteConfirmationAnswersReturnWithTheFocusedButton)
{
    struct Case {
        const char *name;
        const char *focused; ///< the button's title
        Qt::Key key;
        bool deletes;
    };
    const Case cases[] = {
        {"Return on Cancel", "Cancel", Qt::Key_Return, false},
        {"Escape on Delete", "Delete", Qt::Key_Escape, false},
        {"Return on Delete", "Delete", Qt::Key_Return, true},
    };
    platform::AlertService::shared().setTestAnswerer({});
    installDialogAlertPresenter();
    const auto unpresent = qScopeGuard([] { platform::AlertService::shared().setAnsweringPresenter({}); });
    const FolderRule stored = storedRule();
    open(stored);
    for (const Case &c : cases) {
        editor->deleteButton()->click();
        QMessageBox *box = nullptr;
        ASSERT_TRUE(test::waitUntil([&] {
            box = window->findChild<QMessageBox *>();
            return box && box->isVisible();
        })) << c.name;
        QAbstractButton *button = nullptr;
        for (QAbstractButton *candidate : box->buttons()) {
            if (candidate->text() == QLatin1StringView(c.focused))
                button = candidate;
        }
        ASSERT_TRUE(focusOn(button)) << c.name;
        const QPointer<QMessageBox> shown(box);
        typeKey(box, c.key);
        ASSERT_TRUE(test::waitUntil([&] { return !shown || !shown->isVisible(); })) << c.name;
        if (c.deletes)
            EXPECT_TRUE(test::waitUntil([&] { return rules().rules().isEmpty(); })) << c.name;
        else
            EXPECT_EQ(rules().rules().size(), 1) << c.name;
    }
}

} // namespace wf::test
