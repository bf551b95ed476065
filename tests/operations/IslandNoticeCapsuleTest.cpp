/*
 * Builds capsules from hand-made notices, shows them and checks what a user would see, click or
 * have read out. One test passes its notice through a service and clicks every button, the
 * handlers adding to a list that the checks then read; the others hand a notice straight to the
 * capsule. Child widgets are looked up by object name, such as "title" or "close", so renaming one
 * in the widget breaks the lookups here. A capsule is sized and shown before its drawn lines are
 * read, because the width decides where the text is cut.
 */
#include "operations/widgets/IslandNoticeCapsule.h"
#include "ui/ThemeService.h"
#include "ui/widgets/LineLimitedLabel.h"
#include "ui/widgets/ToneBadge.h"

#include "support/AccessibleTree.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>

#include <QtWidgets/QLayout>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using Detail = IslandNoticeCapsule::Detail;
using Notice = IslandNoticeService::Notice;

// The single character U+2026: a label that cut its text with three full stops would fail the
// checks below.
const QChar kEllipsis(0x2026);

TEST(IslandNoticeCapsule, EachDetailDrawsTheNoticeAndEachButtonRunsOnlyItsHandler)
{
    // WF_BINARY_DIR has to be a string literal, since it is joined to the next literal at compile
    // time. Each case saves its picture here, for example capsule-wrapped.png, to be looked at; no
    // check compares the pixels.
    const QString folder = QStringLiteral(WF_BINARY_DIR "/review/island");
    QDir().mkpath(folder);
    ThemeService::shared().apply(std::nullopt);

    struct Case {
        const char *name;
        Detail detail;
        int titleLines;
        std::optional<int> subtitleLines; ///< none: no subtitle drawn
    };
    const Case cases[] = {
        {"line", Detail::line, 1, 1},
        {"wrapped", Detail::wrapped, 2, 3},
        {"hidden", Detail::hidden, 1, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IslandNoticeService service;
        // The handlers append here by reference, so the list records which of them ran, how often
        // and in what order.
        QStringList ran;
        Notice notice;
        notice.id = QUuid::createUuid();
        notice.tone = IslandNoticeService::Tone::destructive;
        notice.symbol = QStringLiteral("sdcard");
        // Too long for one line at 520 px and for two at 300 px, so the title ends in an ellipsis
        // in all three cases.
        notice.title = QStringLiteral("The card in the reader could not be read to the end, so it was left exactly as it was "
                                      "found, with every photo still on it and nothing copied twice");
        notice.subtitle = QStringLiteral("Some of the photos on it were copied, others were not, and nothing was removed "
                                         "from the card; try again once it has been put back in the reader, or copy "
                                         "what is left by hand from the folder the card shows in");
        notice.primary = {{QStringLiteral("Try Again"), [&] { ran << QStringLiteral("primary"); }}};
        notice.secondary = {{QStringLiteral("Show"), [&] { ran << QStringLiteral("secondary"); }}};
        // A close button's label is not looked for as drawn text: it is expected back as the
        // tooltip.
        notice.close = {{QStringLiteral("Dismiss"), [&] { ran << QStringLiteral("close"); }}};
        service.show(notice);

        IslandNoticeCapsule capsule(*service.notice(), c.detail);
        // The island gives a one-line capsule the room of its window.
        capsule.resize(c.detail == Detail::wrapped ? capsule.sizeHint() : QSize(520, capsule.sizeHint().height()));
        capsule.show();
        // Lets pending show and layout events be handled before the picture is taken and the lines
        // are counted.
        QCoreApplication::processEvents();
        const QImage shot = capsule.grab().toImage();
        EXPECT_TRUE(shot.save(folder + QStringLiteral("/capsule-%1.png").arg(QLatin1String(c.name))));

        const QStringList title = capsule.findChild<LineLimitedLabel *>(QStringLiteral("title"))->lines();
        EXPECT_EQ(title.size(), c.titleLines);
        EXPECT_TRUE(title.last().endsWith(kEllipsis));
        auto *subtitle = capsule.findChild<LineLimitedLabel *>(QStringLiteral("subtitle"));
        // No subtitle means that no such label exists. A label that was merely hidden would still
        // be found by findChild and fail the other branch.
        if (c.subtitleLines) {
            ASSERT_TRUE(subtitle);
            EXPECT_EQ(subtitle->lines().size(), *c.subtitleLines);
        } else {
            EXPECT_FALSE(subtitle);
        }
        if (c.detail == Detail::wrapped) {
            EXPECT_EQ(capsule.findChild<LineLimitedLabel *>(QStringLiteral("title"))->width(), 300);
        }

        // The badge in the tone's colour.
        auto *badge = capsule.findChild<ToneBadge *>();
        ASSERT_TRUE(badge);
        EXPECT_EQ(badge->size(), QSize(28, 28));
        // The expected red is looked up in the scheme now in force, so the check does not depend
        // on which scheme that is.
        EXPECT_EQ(badge->color(), SystemColors::red.in(ThemeService::shared().colorScheme()));

        auto *close = capsule.findChild<QAbstractButton *>(QStringLiteral("close"));
        ASSERT_TRUE(close);
        EXPECT_EQ(close->toolTip(), QStringLiteral("Dismiss"));
        for (const char *name : {"secondary", "primary", "close"}) {
            auto *button = capsule.findChild<QAbstractButton *>(QLatin1String(name));
            ASSERT_TRUE(button) << name;
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            // last() must not be called on an empty list, so a click that ran nothing compares an
            // empty string and fails with the button's name.
            EXPECT_EQ(ran.size() > 0 ? ran.last() : QString(), QLatin1String(name));
        }
        // Catches a handler that ran twice: the last entry would still be right after each click,
        // but the list would hold four entries instead of three.
        EXPECT_EQ(ran, (QStringList{QStringLiteral("secondary"), QStringLiteral("primary"), QStringLiteral("close")}));
        ASSERT_TRUE(service.notice()) << "the capsule never removes the notice itself";
        EXPECT_EQ(service.notice()->id, notice.id);
    }
}

TEST(IslandNoticeCapsule, AScreenReaderReadsTheWholeTitleAndSubtitleBeforeTheButtons)
{
    // Detail::hidden is left out because it has no subtitle to read.
    for (const Detail detail : {Detail::line, Detail::wrapped}) {
        SCOPED_TRACE(int(detail));
        Notice notice;
        notice.symbol = QStringLiteral("checkmark");
        notice.title = QStringLiteral("Rules tidied Downloads");
        notice.subtitle = QStringLiteral("Moved 12 files into Pictures · Moved 3 files into Documents · Moved 40 files into Archives, "
                                         "which is more than one line holds");
        notice.primary = {{QStringLiteral("Undo"), [] { }}};
        IslandNoticeCapsule capsule(notice, detail);
        capsule.resize(QSize(360, capsule.sizeHint().height()));
        capsule.show();
        // Makes sure that the subtitle really is cut at 360 px; otherwise reading it whole would
        // prove nothing about cut text.
        if (detail == Detail::line) {
            ASSERT_TRUE(capsule.findChild<LineLimitedLabel *>(QStringLiteral("subtitle"))->lines().last().endsWith(kEllipsis));
        }

        // Read whole, as text, though the drawn lines are cut; the button after them.
        const QStringList read = describeAll(QAccessible::queryAccessibleInterface(&capsule), {QAccessible::StaticText, QAccessible::Button});
        // Entries are a role, a space and the text, and an empty answer means that all three were
        // met in this order. On failure the message shows everything that was read, joined by "|".
        EXPECT_EQ(missingInOrder(read, {QStringLiteral("StaticText Rules tidied Downloads"), QStringLiteral("StaticText ") + notice.subtitle,
                                        QStringLiteral("Button Undo")}),
                  QString())
            << qPrintable(read.join(u'|'));
    }
}

TEST(IslandNoticeCapsule, ANoticeWithoutActionsHasNoButtons)
{
    Notice notice;
    notice.title = QStringLiteral("Copied");
    notice.symbol = QStringLiteral("checkmark");
    IslandNoticeCapsule capsule(notice, Detail::line);
    EXPECT_TRUE(capsule.findChildren<QAbstractButton *>().isEmpty());
    EXPECT_TRUE(capsule.findChild<LineLimitedLabel *>(QStringLiteral("subtitle"))) << "an empty subtitle keeps its line";
    EXPECT_EQ(capsule.height(), 44) << "30 px and 7 above and below";
    // QMargins takes left, top, right, bottom, so the third number is the one that changes from 16
    // to 7 once a close button is there.
    EXPECT_EQ(capsule.layout()->contentsMargins(), QMargins(10, 7, 16, 7)) << "16 trailing without any button";

    notice.close = IslandNoticeService::Action{QStringLiteral("Close"), [] {}};
    IslandNoticeCapsule closing(notice, Detail::line);
    EXPECT_EQ(closing.layout()->contentsMargins(), QMargins(10, 7, 7, 7)) << "a close button alone brings it to 7";
    // The subtitle is still empty here, yet this detail drops the label that Detail::line kept for
    // the same notice.
    IslandNoticeCapsule hidden(notice, Detail::hidden);
    EXPECT_FALSE(hidden.findChild<LineLimitedLabel *>(QStringLiteral("subtitle")));
}

} // namespace
} // namespace wf::test
