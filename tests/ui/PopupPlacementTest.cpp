// Where a popup opened from a control goes: under it, above it when there is no room below, and
// always inside the screen's available area, moved rather than cut.

#include "ui/PopupPlacement.h"

#include <gtest/gtest.h>

using namespace wf;

namespace {

// A screen of 1000 × 800 with a 30 px panel at the top.
const QRect kArea(0, 30, 1000, 770);

} // namespace

TEST(PopupPlacement, OpensUnderItsControlInsideTheAvailableArea)
{
    const struct {
        const char *name;
        QRect anchor;
        QSize size;
        PopupAlignment alignment;
        QRect area;
        QRect expected;
    } cases[] = {
        {"room everywhere", {100, 100, 80, 24}, {240, 300}, PopupAlignment::leading, kArea, {100, 128, 240, 300}},
        {"centred", {100, 100, 80, 24}, {240, 300}, PopupAlignment::centred, kArea, {20, 128, 240, 300}},
        {"at the right edge: moved left", {900, 100, 80, 24}, {240, 300}, PopupAlignment::leading, kArea, {760, 128, 240, 300}},
        {"control past the right edge", {1100, 100, 80, 24}, {240, 300}, PopupAlignment::leading, kArea, {760, 128, 240, 300}},
        {"centred at the left edge: moved right", {0, 100, 40, 24}, {240, 300}, PopupAlignment::centred, kArea, {0, 128, 240, 300}},
        {"no room below: above", {100, 700, 80, 24}, {240, 300}, PopupAlignment::leading, kArea, {100, 396, 240, 300}},
        {"no room below nor above: moved up", {100, 300, 80, 24}, {240, 600}, PopupAlignment::leading, kArea, {100, 200, 240, 600}},
        {"bottom right corner", {950, 760, 40, 24}, {240, 300}, PopupAlignment::centred, kArea, {760, 456, 240, 300}},
        {"taller than the area: from its top", {100, 100, 80, 24}, {240, 900}, PopupAlignment::leading, kArea, {100, 30, 240, 900}},
        {"wider than the area: from its left", {500, 100, 80, 24}, {1200, 300}, PopupAlignment::centred, kArea, {0, 128, 1200, 300}},
        {"a second screen to the right", {1900, 100, 80, 24}, {240, 300}, PopupAlignment::leading, {1000, 0, 1000, 800},
         {1760, 128, 240, 300}},
        {"no screen: as wanted", {1900, 100, 80, 24}, {240, 300}, PopupAlignment::leading, {}, {1900, 128, 240, 300}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect frame = popupFrame(c.anchor, c.size, 4, c.alignment, c.area);
        EXPECT_EQ(frame, c.expected);
        EXPECT_EQ(frame.size(), c.size) << "never shrunk";
        if (!c.area.isEmpty() && c.size.width() <= c.area.width() && c.size.height() <= c.area.height()) {
            EXPECT_TRUE(c.area.contains(frame));
        }
    }
}
