// The word-wrapping layout: where lines break (an exact fit stays, a wide item sits alone),
// the height it asks for a width, and alignment of a short line.

#include "ui/widgets/FlowLayout.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

using namespace wf;

TEST(FlowLayout, LinesBreakAtTheWidthAndTheHeightFollows)
{
    const QList<QSize> three{{40, 20}, {40, 20}, {40, 24}};
    EXPECT_EQ(FlowLayout::lines(three, 130, 5), (QList<QList<int>>{{0, 1, 2}})) << "40+5+40+5+40 = 130 fits exactly";
    EXPECT_EQ(FlowLayout::lines(three, 129, 5), (QList<QList<int>>{{0, 1}, {2}}));
    EXPECT_EQ(FlowLayout::lines({{200, 20}, {10, 20}}, 100, 5), (QList<QList<int>>{{0}, {1}})) << "a wide item sits alone";
    EXPECT_EQ(FlowLayout::lines(three, std::nullopt, 5).size(), 1);
    EXPECT_EQ(FlowLayout::size(three, 129, 5, 3), QSize(129, 20 + 3 + 24));
    EXPECT_EQ(FlowLayout::positions(three, 129, 5, 3)[2], QPoint(0, 23));
    EXPECT_EQ(FlowLayout::positions(three, 129, 5, 3, Qt::AlignRight)[2], QPoint(89, 23));

    // A real layout of 1 to 20 labels 30 px wide in 100 px: three to a line.
    for (int count = 1; count <= 20; ++count) {
        SCOPED_TRACE(count);
        QWidget host;
        auto *flow = new FlowLayout(&host, 5, 4);
        for (int i = 0; i < count; ++i) {
            auto *label = new QLabel(&host);
            label->setFixedSize(30, 18);
            flow->addWidget(label);
        }
        const int lines = (count + 2) / 3;
        EXPECT_EQ(flow->heightForWidth(100), lines * 18 + (lines - 1) * 4);
        host.resize(100, flow->heightForWidth(100));
        flow->setGeometry(QRect(0, 0, 100, host.height()));
        const QWidget *last = flow->itemAt(count - 1)->widget();
        EXPECT_EQ(last->geometry().topLeft(), QPoint(((count - 1) % 3) * 35, ((count - 1) / 3) * 22));
    }
}

TEST(FlowLayout, ChipRowsTable)
{
    struct Case {
        const char *name;
        QList<QSize> sizes;
        std::optional<int> width;
        QList<QList<int>> lines;
        QList<QPoint> positions;
        QSize size;
    };
    const Case cases[] = {
        {"wraps the third chip", {{50, 20}, {60, 24}, {70, 20}}, 130, {{0, 1}, {2}}, {{0, 0}, {58, 0}, {0, 32}}, {130, 52}},
        {"empty in a width", {}, 130, {}, {}, {130, 0}},
        {"empty without a width", {}, std::nullopt, {}, {}, {0, 0}},
        {"a chip wider than the width overflows alone", {{200, 20}, {30, 20}}, 130, {{0}, {1}}, {{0, 0}, {0, 28}}, {130, 48}},
        {"an exact fit stays", {{61, 20}, {61, 20}}, 130, {{0, 1}}, {{0, 0}, {69, 0}}, {130, 20}},
        {"one past the fit wraps", {{61, 20}, {62, 20}}, 130, {{0}, {1}}, {{0, 0}, {0, 28}}, {130, 48}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FlowLayout::lines(c.sizes, c.width, 8), c.lines);
        EXPECT_EQ(FlowLayout::positions(c.sizes, c.width, 8, 8), c.positions);
        EXPECT_EQ(FlowLayout::size(c.sizes, c.width, 8, 8), c.size);
    }
}

TEST(FlowLayout, TabVisitsChipsInReadingOrder)
{
    QWidget host;
    auto *flow = new FlowLayout(&host, 8, 8);
    QList<QPushButton *> chips;
    for (const char *name : {"first", "second", "third"}) {
        auto *chip = new QPushButton(QString::fromLatin1(name), &host);
        chip->setFocusPolicy(Qt::StrongFocus);
        chips.append(chip);
    }
    // Made last but put in the middle: Tab still reads it between the first and the second.
    auto *middle = new QPushButton(QStringLiteral("middle"), &host);
    flow->addWidget(chips[0]);
    flow->addWidget(chips[1]);
    flow->addWidget(chips[2]);
    flow->insertWidget(1, middle);
    host.show();
    chips[0]->setFocus();
    QList<QWidget *> visited{chips[0]};
    for (int i = 0; i < 3; ++i)
        visited.append(visited.last()->nextInFocusChain());
    EXPECT_EQ(visited, (QList<QWidget *>{chips[0], middle, chips[1], chips[2]}));

    // Taken out, the chip leaves no gap: the first goes straight to the second.
    delete flow->takeAt(1);
    middle->hide();
    EXPECT_EQ(chips[0]->nextInFocusChain(), chips[1]);
}
