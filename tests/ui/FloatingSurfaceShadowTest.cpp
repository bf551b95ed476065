/*
 * Looks for a glass panel's shadow in the pixels of its parent. The parent is plain white, so a
 * darker pixel just outside the panel can only be shadow, and switching the shadow off must
 * restore the white.
 */
#include "ui/widgets/FloatingSurface.h"

#include "support/TestSupport.h"

#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

using namespace wf;

namespace {

TEST(FloatingSurfaceShadow, ASurfaceThatCastsNoShadowLeavesItsParentUntouched)
{
    QWidget parent;
    parent.resize(200, 160);
    parent.setAutoFillBackground(true);
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, Qt::white);
    parent.setPalette(palette);
    auto *panel = new GlassPanel(12, std::nullopt, &parent);
    panel->setGeometry(40, 30, 120, 80);
    // Four pixels below the panel's lower edge at 30 + 80 = 110, and midway between its sides at
    // 40 and 160.
    const QPoint below(100, 30 + 80 + 4);
    const auto shaded = [&] { return qGray(parent.grab().toImage().pixel(below)) < 255; };

    ASSERT_TRUE(panel->castsShadow());
    EXPECT_TRUE(shaded()) << "the shadow falls below by default";
    panel->setCastsShadow(false);
    // The search covers all descendants, so the one widget found is the panel itself.
    EXPECT_TRUE(parent.findChildren<QWidget *>().size() == 1) << "the shadow's widget is gone";
    EXPECT_FALSE(shaded());
    panel->move(40, 20);
    EXPECT_FALSE(shaded()) << "moving does not bring it back";
    panel->setCastsShadow(true);
    EXPECT_TRUE(shaded());
}

} // namespace
