// The address bar's editing row: the field and the model's draft follow each other, only the
// person's edits reach the chip rule, the keys and the cancel button end or submit, the focus
// goes both ways, and how the row looks with and without a chip.
#include "window/widgets/AddressEditorRow.h"

#include "browser/BrowserState.h"
#include "model/locations/LocationNames.h"
#include "platform/Paths.h"
#include "ui/ControlColors.h"
#include "window/BreadcrumbModel.h"
#include "window/widgets/Breadcrumb.h"
#include "window/widgets/CommandChip.h"
#include "window/widgets/CrumbRow.h"

#include "ui/ThemeTestSupport.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStackedLayout>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

class AddressEditorRowTest : public ThemeServiceTest
{
protected:
    void TearDown() override
    {
        drainPools();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ThemeServiceTest::TearDown();
    }

    QString folder(const QString &name) { return platform::canonicalPath(tree.dir(name)); }

    TempTree tree;
    QString here = folder(QStringLiteral("Projects"));
    BrowserState pane{platform::fileUrl(here)};
    BreadcrumbModel bar{&pane, nullptr};

    template<typename T = QWidget>
    static T *part(const QWidget &row, const char *name)
    {
        return row.findChild<T *>(QLatin1String(name));
    }
    /// Lets a chip the row let go of be deleted.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

TEST_F(AddressEditorRowTest, TheFieldFollowsTheDraftAndHandsOnOnlyEdits)
{
    bar.beginEditing();
    // A draft set by the bar (here the one a command word would chip) is shown, not judged.
    bar.setDraftPath(QStringLiteral("git"));
    AddressEditorRow row(&bar);
    QLineEdit *field = row.field();
    EXPECT_EQ(field->text(), QStringLiteral("git"));
    EXPECT_FALSE(bar.chippedCommand()) << "the initial text is no edit";
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Enter a path"));
    EXPECT_EQ(field->accessibleName(), QStringLiteral("Address")) << "a screen reader names the field";
    EXPECT_TRUE(part(row, "breadcrumb.editor.folder"));
    EXPECT_FALSE(part(row, "breadcrumb.editor.chipCapsule"));

    // Typed letter by letter, the keyword becomes a chip and the field empties.
    field->clear();
    QTest::keyClicks(field, QStringLiteral("git"));
    ASSERT_TRUE(bar.chippedCommand());
    EXPECT_EQ(bar.chippedCommand()->keyword, QStringLiteral("git"));
    EXPECT_EQ(field->text(), QString());
    settle();
    EXPECT_TRUE(part(row, "breadcrumb.editor.chipCapsule"));
    EXPECT_FALSE(part(row, "breadcrumb.editor.folder"));
    EXPECT_EQ(field->placeholderText(), folderDisplayName(platform::fileUrl(here))) << "where the command runs";

    // Further typing stays text beside the chip.
    QTest::keyClicks(field, QStringLiteral("lab"));
    EXPECT_EQ(bar.draftPath(), QStringLiteral("lab"));
    EXPECT_TRUE(bar.chippedCommand());

    // The chip's own button removes it: its keyword comes back as text, the folder symbol too.
    auto *remove = part<QAbstractButton>(row, "breadcrumb.commandChip.remove");
    ASSERT_TRUE(remove);
    remove->click();
    settle();
    EXPECT_FALSE(bar.chippedCommand());
    EXPECT_EQ(field->text(), QStringLiteral("git"));
    EXPECT_TRUE(part(row, "breadcrumb.editor.folder"));
    EXPECT_FALSE(part(row, "breadcrumb.editor.chipCapsule"));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Enter a path"));

    // Escape leaves editing.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(bar.editing());
}

TEST_F(AddressEditorRowTest, ReturnEnterAndTheCancelButton)
{
    AddressEditorRow row(&bar);
    struct Case {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString folder;
    };
    const Case cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, folder(QStringLiteral("one"))},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, folder(QStringLiteral("two"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bar.beginEditing();
        row.field()->clear();
        QTest::keyClicks(row.field(), c.folder);
        QTest::keyClick(row.field(), c.key, c.modifiers);
        // The typed path is looked up on the pool.
        ASSERT_TRUE(waitUntil([&] { return !bar.lookingUp(); }));
        EXPECT_EQ(pane.currentURL(), platform::fileUrl(c.folder));
        EXPECT_FALSE(bar.editing());
    }

    bar.beginEditing();
    auto *cancel = part<QAbstractButton>(row, "breadcrumb.editor.cancel");
    ASSERT_TRUE(cancel);
    cancel->click();
    EXPECT_FALSE(bar.editing());
    EXPECT_EQ(pane.currentURL(), platform::fileUrl(cases[1].folder));
}

TEST_F(AddressEditorRowTest, FocusGoesBothWays)
{
    QWidget window;
    auto *row = new AddressEditorRow(&bar, &window);
    QWidget other(&window);
    other.setFocusPolicy(Qt::StrongFocus);
    other.move(0, 40);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));

    // Editing begins: the field takes the focus at the next turn.
    bar.beginEditing();
    ASSERT_TRUE(waitUntil([&] { return row->field()->hasFocus(); }));
    EXPECT_TRUE(bar.fieldFocused());

    other.setFocus();
    ASSERT_TRUE(waitUntil([&] { return !bar.fieldFocused(); }));
    bar.setFieldFocused(true);
    EXPECT_TRUE(row->field()->hasFocus());
}

TEST_F(AddressEditorRowTest, HowTheRowLooks)
{
    struct Look {
        const char *name;
        std::optional<const char *> theme;
        ColorScheme side;
    };
    const Look looks[] = {{"system-light", std::nullopt, ColorScheme::light}, {"nightshade", "nightshade", ColorScheme::dark}};
    const QString folderPath = QStringLiteral(WF_BINARY_DIR "/review/address-bar");
    QDir().mkpath(folderPath);
    for (const Look &look : looks) {
        SCOPED_TRACE(look.name);
        use(look.theme, look.side);
        bar.beginEditing();
        QWidget backdrop;
        backdrop.setAutoFillBackground(true);
        backdrop.resize(460, 34);
        auto *row = new AddressEditorRow(&bar, &backdrop);
        row->setGeometry(backdrop.rect());
        backdrop.show();
        settle();

        // Without a chip: the folder 10 in, the cancel button 8 from the end, centred.
        QWidget *glyph = part(*row, "breadcrumb.editor.folder");
        QWidget *cancel = part(*row, "breadcrumb.editor.cancel");
        ASSERT_TRUE(glyph && cancel);
        EXPECT_EQ(glyph->mapTo(row, QPoint()).x(), 10);
        EXPECT_EQ(row->width() - cancel->mapTo(row, QPoint(cancel->width(), 0)).x(), 8);
        EXPECT_NEAR(glyph->mapTo(row, glyph->rect().center()).y(), row->height() / 2, 1);
        EXPECT_NEAR(row->field()->geometry().center().y(), row->height() / 2, 1);
        const QImage plain = backdrop.grab().toImage();
        plain.save(folderPath + QStringLiteral("/editor-%1.png").arg(QLatin1String(look.name)));

        // With a chip: its capsule 5 in, faintly accent, the chip inside it 3 in.
        bar.draftChanged(QStringLiteral("git"));
        settle();
        EXPECT_EQ(row->field()->placeholderText(), folderDisplayName(platform::fileUrl(here)));
        QWidget *capsule = part(*row, "breadcrumb.editor.chipCapsule");
        QWidget *chip = part(*row, "breadcrumb.commandChip");
        ASSERT_TRUE(capsule && chip);
        EXPECT_EQ(capsule->mapTo(row, QPoint()).x(), 5);
        EXPECT_EQ(chip->mapTo(capsule, QPoint()), QPoint(3, 3));
        EXPECT_EQ(capsule->width() - chip->width() - 3, 5);
        const QImage chipped = backdrop.grab().toImage();
        chipped.save(folderPath + QStringLiteral("/editor-chip-%1.png").arg(QLatin1String(look.name)));
        const QPoint inCapsule = capsule->mapTo(&backdrop, QPoint(capsule->width() - 2, capsule->height() / 2));
        const QColor tint = chipped.pixelColor(inCapsule);
        const QColor clear = chipped.pixelColor(backdrop.width() / 2, 2);
        EXPECT_NE(tint, clear) << "the capsule shows on the backdrop";
        EXPECT_NEAR(tint.hue(), ControlColors::accent().hue(), 20) << "tinted with the accent";

        bar.setEditing(false);
        ThemeService::shared().apply(std::nullopt);
    }
}

TEST_F(AddressEditorRowTest, TheBarShowsTheFieldWhileEditingAndTheRowOtherwise)
{
    Breadcrumb crumbs(&pane, nullptr);
    crumbs.resize(500, 36);
    crumbs.show();
    auto *stack = static_cast<QStackedLayout *>(crumbs.layout());
    EXPECT_EQ(stack->currentWidget(), crumbs.crumbRow());

    crumbs.model()->beginEditing();
    EXPECT_EQ(stack->currentWidget(), crumbs.editorRow());
    ASSERT_TRUE(waitUntil([&] { return crumbs.editorRow()->field()->hasFocus(); })) << "the field takes the keyboard";
    EXPECT_EQ(crumbs.editorRow()->field()->text(), crumbs.model()->draftPath());

    QTest::keyClick(crumbs.editorRow()->field(), Qt::Key_Escape);
    EXPECT_FALSE(crumbs.model()->editing());
    EXPECT_EQ(stack->currentWidget(), crumbs.crumbRow());
}

} // namespace
} // namespace wf::test
