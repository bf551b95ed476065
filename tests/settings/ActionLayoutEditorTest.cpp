#include "ActionLayoutDrops.h"
#include "ui/widgets/PillButtonStyle.h"

#include "support/TestSupport.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <memory>
#include <gtest/gtest.h>

namespace wf::test {
namespace {

/// What a drag step aims at: a row chip by id, the "More" chip, the row outside any chip, or
/// the pool.
enum class Target { chip, more, openRow, pool };
using Kind = DragKind;

struct Step {
    Kind kind;
    Target target;
    QString chip;                 ///< the chip's id, for Target::chip
    std::optional<QString> text;  ///< the payload; none for a drag without text
    QString stateAfter;           ///< "bar", "pool", "before:<id>", "end", space-separated
    bool accepted = true;         ///< for drops: whether the drop is taken
};

struct DropCase {
    const char *name;
    QStringList visible;
    QStringList pool;
    QList<Step> steps;
    QStringList calls; ///< "move <id> <before or ->", "hide <id>"
};

QString describe(const ActionLayoutDropState &state)
{
    QStringList parts;
    if (state.barTargeted)
        parts << QStringLiteral("bar");
    if (state.poolTargeted)
        parts << QStringLiteral("pool");
    if (state.insertBeforeID)
        parts << QStringLiteral("before:") + *state.insertBeforeID;
    if (state.insertAtEnd)
        parts << QStringLiteral("end");
    return parts.join(u' ');
}

/// An editor over fixed lists whose owner only writes down what it was asked.
class RecordingEditor
{
public:
    RecordingEditor(const QStringList &visible, const QStringList &pool)
    {
        ActionLayoutEditor::Inputs inputs;
        inputs.sectionTitle = QStringLiteral("Toolbar");
        inputs.visible = visible;
        inputs.pool = pool;
        inputs.symbol = [](const QString &) { return QStringLiteral("folder"); };
        inputs.label = [](const QString &id) { return id.toUpper(); };
        inputs.onMove = [this](const QString &id, const std::optional<QString> &before) {
            calls << QStringLiteral("move %1 %2").arg(id, before.value_or(QStringLiteral("-")));
        };
        inputs.onHide = [this](const QString &id) { calls << QStringLiteral("hide ") + id; };
        inputs.onReset = [this] { calls << QStringLiteral("reset"); };
        inputs.resetTitle = QStringLiteral("Reset Toolbar");
        inputs.emptyPoolText = QStringLiteral("All items are in the toolbar.");
        inputs.positionText = QStringLiteral("%1 of %2 on the toolbar");
        editor = std::make_unique<ActionLayoutEditor>(inputs);
        editor->resize(520, 400);
        editor->show();
    }

    QPoint at(const Step &step) const
    {
        QWidget *row = editor->rowArea();
        switch (step.target) {
        case Target::chip: return editor->rowChip(step.chip)->geometry().center();
        case Target::more: return editor->moreChip()->geometry().center();
        case Target::openRow: return {row->width() - 12, row->height() / 2};
        case Target::pool: return editor->poolArea()->rect().center();
        }
        return {};
    }

    /// Sends the step's event to its area as the platform would; answers whether a drop was taken.
    bool send(const Step &step) const
    {
        QWidget *area = step.target == Target::pool ? editor->poolArea() : editor->rowArea();
        return sendDrag(area, step.kind, at(step), step.text);
    }

    std::unique_ptr<ActionLayoutEditor> editor;
    QStringList calls;
};

Step enter(Target target, const QString &state, const QString &chip = {}, std::optional<QString> text = QStringLiteral("x"))
{
    return {Kind::enter, target, chip, std::move(text), state};
}
Step over(Target target, const QString &state, const QString &chip = {})
{
    return {Kind::move, target, chip, QStringLiteral("x"), state};
}
Step leave(Target target, const QString &state = {})
{
    return {Kind::leave, target, {}, std::nullopt, state};
}
Step drop(Target target, std::optional<QString> text, const QString &chip = {}, bool accepted = true)
{
    return {Kind::drop, target, chip, std::move(text), QString(), accepted};
}

const QStringList kRow{QStringLiteral("newFolder"), QStringLiteral("share"), QStringLiteral("sort")};
const QStringList kPool{QStringLiteral("copy"), QStringLiteral("cut")};

const DropCase kDropCases[] = {
    {"an empty row takes a drop at its end", {}, kPool,
     {enter(Target::openRow, "bar end"), drop(Target::openRow, QStringLiteral("copy"))},
     {"move copy -"}},
    {"an item dropped onto itself names itself twice", kRow, kPool,
     {enter(Target::chip, "bar before:share", "share"), drop(Target::chip, QStringLiteral("share"), "share")},
     {"move share share"}},
    {"leaving after crossing chips clears both carets", kRow, kPool,
     {enter(Target::chip, "bar before:newFolder", "newFolder"), over(Target::chip, "bar before:share", "share"),
      over(Target::chip, "bar before:sort", "sort"), over(Target::more, "bar end"), over(Target::chip, "bar before:share", "share"),
      leave(Target::openRow)},
     {}},
    {"a drop on More counts as one on the row", kRow, kPool,
     {enter(Target::more, "bar end"), drop(Target::more, QStringLiteral("copy"))},
     {"move copy -"}},
    {"a pool item dropped on the pool is handed on to hide", kRow, kPool,
     {enter(Target::pool, "pool"), leave(Target::pool, ""), enter(Target::pool, "pool"), drop(Target::pool, QStringLiteral("copy"))},
     {"hide copy"}},
    {"text from another program reaches the owner", kRow, kPool,
     {enter(Target::chip, "bar before:share", "share", QStringLiteral("hello")),
      drop(Target::chip, QStringLiteral("hello"), "share")},
     {"move hello share"}},
    {"the other editor's id reaches the owner", kRow, kPool,
     {enter(Target::openRow, "bar end"), drop(Target::openRow, QStringLiteral("newFolderWithSelection"))},
     {"move newFolderWithSelection -"}},
    {"a drag without text is refused and a drop without text calls nothing", kRow, kPool,
     {enter(Target::chip, "", "share", std::nullopt), drop(Target::chip, std::nullopt, "share", false),
      enter(Target::pool, "", {}, std::nullopt), drop(Target::pool, std::nullopt, {}, false)},
     {}},
    {"an empty pool still takes a drop", kRow, {},
     {enter(Target::pool, "pool"), drop(Target::pool, QStringLiteral("share"))},
     {"hide share"}},
};

class ActionLayoutDropTest : public ::testing::TestWithParam<DropCase>
{
};

TEST_P(ActionLayoutDropTest, EachDropBecomesOneCallAndTheCaretsFollowTheDrag)
{
    const DropCase &c = GetParam();
    RecordingEditor editor(c.visible, c.pool);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.editor.get()));
    for (int i = 0; i < c.steps.size(); ++i) {
        const Step &step = c.steps.at(i);
        SCOPED_TRACE(i);
        const bool accepted = editor.send(step);
        EXPECT_EQ(describe(editor.editor->dropState()), step.stateAfter);
        if (step.kind == Kind::drop) {
            EXPECT_EQ(accepted, step.accepted);
        }
        // The carets drawn are the state's.
        const ActionLayoutDropState &state = editor.editor->dropState();
        for (LayoutChip *chip : editor.editor->rowChips())
            EXPECT_EQ(chip->insertionBar()->isActive(), state.insertBeforeID == chip->id()) << chip->id().toStdString();
        EXPECT_EQ(editor.editor->moreChip()->insertionBar()->isActive(), state.insertAtEnd);
    }
    EXPECT_EQ(editor.calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(Drops, ActionLayoutDropTest, ::testing::ValuesIn(kDropCases),
                         [](const ::testing::TestParamInfo<DropCase> &info) {
                             std::string name;
                             for (const char *p = info.param.name; *p; ++p) {
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             }
                             return name;
                         });

TEST(ActionLayoutEditorTest, TheRowThePoolAndTheirTextsAreWhatTheOwnerGave)
{
    RecordingEditor full(kRow, {});
    ActionLayoutEditor &editor = *full.editor;
    EXPECT_EQ(editor.heading()->text(), QStringLiteral("TOOLBAR"));
    ASSERT_EQ(editor.rowChips().size(), 3);
    EXPECT_EQ(editor.rowChips().at(1)->id(), QStringLiteral("share"));
    EXPECT_EQ(editor.rowChips().at(1)->toolTip(), QStringLiteral("SHARE · drag to reorder, or down to remove"));
    EXPECT_EQ(editor.rowChips().at(1)->accessibleName(), QStringLiteral("SHARE"));
    EXPECT_EQ(editor.rowChips().at(1)->accessibleDescription(), QStringLiteral("2 of 3 on the toolbar"));
    EXPECT_EQ(editor.moreChip()->toolTip(), QStringLiteral("More: always shown"));
    EXPECT_EQ(editor.moreChip()->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(editor.emptyRowLabel());
    ASSERT_TRUE(editor.emptyPoolLabel());
    EXPECT_EQ(editor.emptyPoolLabel()->text(), QStringLiteral("All items are in the toolbar."));
    EXPECT_FALSE(editor.resetButton()->isEnabled());
    EXPECT_FALSE(editor.rowArea()->accessibleName().isEmpty());
    EXPECT_FALSE(editor.poolArea()->accessibleName().isEmpty());

    RecordingEditor empty({}, kPool);
    ASSERT_TRUE(empty.editor->emptyRowLabel());
    EXPECT_EQ(empty.editor->emptyRowLabel()->text(), QStringLiteral("Drag items here"));
    EXPECT_TRUE(empty.editor->moreChip());
    ASSERT_EQ(empty.editor->poolChips().size(), 2);
    EXPECT_EQ(empty.editor->poolChips().at(0)->toolTip(), QStringLiteral("COPY · drag up to add"));
    EXPECT_EQ(empty.editor->poolChips().at(0)->accessibleDescription(), QStringLiteral("Not shown"));
}

TEST(ActionLayoutEditorTest, TheResetButtonFollowsCanResetAndCallsTheOwner)
{
    RecordingEditor recorded(kRow, kPool);
    ActionLayoutEditor &editor = *recorded.editor;
    EXPECT_FALSE(editor.resetButton()->isEnabled());
    editor.resetButton()->click();
    EXPECT_TRUE(recorded.calls.isEmpty());
    ActionLayoutEditor::Inputs inputs = editor.inputs();
    inputs.canReset = true;
    inputs.version += 1;
    editor.setInputs(inputs);
    EXPECT_TRUE(editor.resetButton()->isEnabled());
    EXPECT_EQ(editor.resetButton()->text(), QStringLiteral("Reset Toolbar"));
    editor.resetButton()->click();
    EXPECT_EQ(recorded.calls, QStringList{QStringLiteral("reset")});
}

TEST(ActionLayoutEditorTest, ANewVersionEasesInTheChipsThatMovedEvenWhenTheListCameFirst)
{
    RecordingEditor recorded(kRow, kPool);
    ActionLayoutEditor &editor = *recorded.editor;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    // A store shows its new list first and raises its version when it saves.
    ActionLayoutEditor::Inputs inputs = editor.inputs();
    inputs.visible = {QStringLiteral("newFolder"), QStringLiteral("sort"), QStringLiteral("share")};
    editor.setInputs(inputs);
    EXPECT_FALSE(editor.rowChip(QStringLiteral("sort"))->graphicsEffect()) << "no new version yet";
    inputs.version += 1;
    editor.setInputs(inputs);
    EXPECT_TRUE(editor.rowChip(QStringLiteral("sort"))->graphicsEffect());
    EXPECT_TRUE(editor.rowChip(QStringLiteral("share"))->graphicsEffect());
    EXPECT_FALSE(editor.rowChip(QStringLiteral("newFolder"))->graphicsEffect()) << "it stayed where it was";
    EXPECT_TRUE(waitUntil([&] { return !editor.rowChip(QStringLiteral("sort"))->graphicsEffect(); }, 10000));
}

TEST(ActionLayoutEditorTest, TheKeysOfTheRowAndThePoolCallTheOwnerAndStopAtTheEnds)
{
    RecordingEditor recorded(kRow, kPool);
    ActionLayoutEditor &editor = *recorded.editor;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    const auto press = [&](QWidget *chip, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(chip, key, modifiers);
    };
    press(editor.rowChip(QStringLiteral("share")), Qt::Key_Left, Qt::ControlModifier);
    press(editor.rowChip(QStringLiteral("share")), Qt::Key_Right, Qt::ControlModifier);
    press(editor.rowChip(QStringLiteral("newFolder")), Qt::Key_Right, Qt::ControlModifier);
    press(editor.rowChip(QStringLiteral("newFolder")), Qt::Key_Left, Qt::ControlModifier); // the first: nothing
    press(editor.rowChip(QStringLiteral("sort")), Qt::Key_Right, Qt::ControlModifier);     // the last: nothing
    press(editor.rowChip(QStringLiteral("sort")), Qt::Key_Delete);
    press(editor.rowChip(QStringLiteral("newFolder")), Qt::Key_Backspace);
    press(editor.poolChip(QStringLiteral("cut")), Qt::Key_Return);
    press(editor.poolChip(QStringLiteral("copy")), Qt::Key_Space);
    EXPECT_EQ(recorded.calls, (QStringList{
                                  QStringLiteral("move share newFolder"),
                                  QStringLiteral("move share -"),
                                  QStringLiteral("move newFolder sort"),
                                  QStringLiteral("hide sort"),
                                  QStringLiteral("hide newFolder"),
                                  QStringLiteral("move cut -"),
                                  QStringLiteral("move copy -"),
                              }));
}

} // namespace
} // namespace wf::test
