// The toolbar's round sort, filter and search buttons: their disabled look, the filter's accent
// and rows, the sort items they open and the search tooltip's shortcut.

#include "browser/SearchTestSupport.h"
#include "settings/ShortcutSettings.h"
#include "ui/ControlColors.h"
#include "window/widgets/ToolbarRoundButtons.h"

#include <QtGui/QImage>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

QStringList rows(QMenu *menu)
{
    Q_EMIT menu->aboutToShow();
    QStringList all;
    for (QAction *action : menu->actions())
        all << (action->isSeparator() ? QStringLiteral("-") : action->text() + (action->isChecked() ? QStringLiteral("*") : QString()));
    return all;
}

/// The pixel on the chip between its edge and the symbol, against the grab's corner.
std::pair<QRgb, QRgb> chipAndCorner(QWidget &button)
{
    const QImage image = button.grab().toImage();
    const double ratio = image.devicePixelRatio();
    return {image.pixel(int(5 * ratio), int(18 * ratio)), image.pixel(0, 0)};
}

using ToolbarRoundButtonsTest = SearchTest;

TEST_F(ToolbarRoundButtonsTest, DisabledButtonsAreDimmedWithoutAChip)
{
    SearchPane pane(local(tree.dir(QStringLiteral("folder"))));
    for (const bool disabled : {false, true}) {
        SCOPED_TRACE(disabled);
        SortIconButton sort(&pane, disabled);
        FilterIconButton filter(&pane, disabled);
        pane.setKindFilter(KindFilter::images); // even a filter in force is not shown
        for (CapsuleIconButton *button : {static_cast<CapsuleIconButton *>(&sort), static_cast<CapsuleIconButton *>(&filter)}) {
            EXPECT_EQ(button->isEnabled(), !disabled);
            EXPECT_EQ(button->chipTint(), disabled ? 0.0 : 0.1);
            if (disabled) {
                EXPECT_EQ(button->glyphColor(), ControlColors::withOpacity(ControlColors::secondary(), 0.45));
            }
            button->show();
            const auto [chip, corner] = chipAndCorner(*button);
            EXPECT_EQ(chip == corner, disabled) << "a chip is drawn only while enabled";
        }
        pane.setKindFilter(KindFilter::all);
    }
    SortIconButton sort(&pane, false);
    EXPECT_EQ(sort.objectName(), QStringLiteral("toolbar.sort"));
    EXPECT_EQ(sort.toolTip(), QStringLiteral("Sort"));
}

TEST_F(ToolbarRoundButtonsTest, TheFilterShowsTheKindInForceAndListsAllEight)
{
    tree.file(QStringLiteral("texts/a.txt"), "a");
    tree.file(QStringLiteral("texts/b.txt"), "b");
    SearchPane pane(local(tree(QStringLiteral("texts"))));
    FilterIconButton filter(&pane, false);
    EXPECT_EQ(filter.objectName(), QStringLiteral("toolbar.filter"));
    EXPECT_EQ(filter.toolTip(), QStringLiteral("Filter"));
    EXPECT_EQ(filter.glyphColor(), ControlColors::primary());
    const QStringList all = {QStringLiteral("All*"),  QStringLiteral("Folders"), QStringLiteral("Images"),
                             QStringLiteral("Documents"), QStringLiteral("Code"), QStringLiteral("Videos"),
                             QStringLiteral("Audio"), QStringLiteral("Archives")};
    EXPECT_EQ(rows(filter.menu()), all) << "every kind, whatever the folder holds";

    QAction *images = filter.menu()->actions().at(2);
    images->trigger();
    EXPECT_EQ(pane.kindFilter(), KindFilter::images);
    EXPECT_EQ(filter.glyphColor(), ControlColors::systemAccent());
    QStringList checked = rows(filter.menu());
    EXPECT_EQ(checked.filter(QStringLiteral("*")), QStringList{QStringLiteral("Images*")});

    // The current one again sets it again.
    filter.menu()->actions().at(2)->trigger();
    EXPECT_EQ(pane.kindFilter(), KindFilter::images);
    filter.menu()->actions().at(0)->trigger();
    EXPECT_EQ(pane.kindFilter(), KindFilter::all);
    EXPECT_EQ(filter.glyphColor(), ControlColors::primary());
}

TEST_F(ToolbarRoundButtonsTest, TheSortButtonOpensTheSortItemsOfFolders)
{
    SearchPane pane(local(tree.dir(QStringLiteral("folder"))));
    SortIconButton sort(&pane, false);
    const QStringList items = rows(sort.menu());
    EXPECT_EQ(items.mid(0, 6), (QStringList{QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Modified"),
                                            QStringLiteral("Date Added"), QStringLiteral("Date Last Opened"),
                                            QStringLiteral("Kind")}));
    EXPECT_EQ(items.mid(6), (QStringList{QStringLiteral("Then By"), QStringLiteral("Keep Folders on Top")}));
    sort.menu()->actions().at(1)->trigger();
    EXPECT_EQ(pane.sortKey(), SortKey::size);
}

TEST_F(ToolbarRoundButtonsTest, TheSearchTooltipNamesFindsShortcut)
{
    int runs = 0;
    SearchCollapsedButton search(false, [&] { ++runs; });
    EXPECT_EQ(search.objectName(), QStringLiteral("toolbar.search"));
    EXPECT_EQ(search.accessibleName(), QStringLiteral("Search"));
    EXPECT_EQ(search.glyphColor(), ControlColors::secondary());
    EXPECT_EQ(search.toolTip(), QStringLiteral("Search (Ctrl+F)"));
    ShortcutSettings::shared().setBinding({QStringLiteral("g"), KeyboardShortcutBinding::control | KeyboardShortcutBinding::shift}, CommandID::find);
    EXPECT_EQ(search.toolTip(), QStringLiteral("Search (Ctrl+Shift+G)")) << "a rebinding shows at once";
    ShortcutSettings::shared().clearBinding(CommandID::find);
    EXPECT_EQ(search.toolTip(), QStringLiteral("Search (Ctrl+F)"));
    search.click();
    EXPECT_EQ(runs, 1);
    SearchCollapsedButton active(true, {});
    EXPECT_EQ(active.glyphColor(), ControlColors::systemAccent());
}

} // namespace
} // namespace wf::test
