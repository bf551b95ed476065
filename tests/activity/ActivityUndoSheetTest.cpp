// The question before an undo that meets edited files, and the capsule after it: their lines,
// counts, choices and answers, offscreen.

#include "activity/widgets/ActivityUndoSheet.h"
#include "activity/widgets/ActivityUndoToast.h"
#include "ui/widgets/PillButtonStyle.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

using namespace wf;

namespace {

ActivityItem item(const QString &name)
{
    ActivityItem made;
    made.name = name;
    made.to = QStringLiteral("/srv/copies/") + name;
    return made;
}

ActivityEntry copyOf(int files)
{
    ActivityEntry entry;
    entry.id = 11;
    entry.date = QDateTime::currentDateTimeUtc();
    entry.kind = ActivityKind::copy;
    for (int i = 0; i < files; ++i)
        entry.items.append(item(QStringLiteral("f%1.txt").arg(i)));
    entry.place = QStringLiteral("/srv/copies");
    return entry;
}

ActivityUndoCheck checkOf(int safe, int changed, int missing)
{
    ActivityUndoCheck check;
    int n = 0;
    for (int i = 0; i < safe; ++i)
        check.safe.append(item(QStringLiteral("f%1.txt").arg(n++)));
    for (int i = 0; i < changed; ++i)
        check.changed.append({item(QStringLiteral("f%1.txt").arg(n++)), QDateTime::currentDateTime()});
    for (int i = 0; i < missing; ++i)
        check.missing.append(item(QStringLiteral("f%1.txt").arg(n++)));
    return check;
}

/// A sheet over a question whose answers are counted.
struct Asked {
    explicit Asked(const ActivityUndoCheck &check)
    {
        auto [made, future] = ActivityPendingUndo::ask(copyOf(int(check.safe.size() + check.changed.size() + check.missing.size())), check);
        pending = made;
        answer = future;
        sheet = std::make_unique<ActivityUndoSheet>(pending);
    }
    ActivityPendingUndo pending;
    QFuture<ActivityPendingUndo::Answer> answer;
    std::unique_ptr<ActivityUndoSheet> sheet;
};

QStringList texts(const QWidget &sheet, const char *objectName)
{
    QStringList out;
    for (const QWidget *child : sheet.findChildren<QWidget *>(QLatin1String(objectName)))
        out.append(child->accessibleName());
    return out;
}

TEST(ActivityUndoSheet, SixEditedFilesNameFourAndCountTheRest)
{
    Asked asked(checkOf(1, 6, 0));
    asked.sheet->show();
    EXPECT_EQ(asked.sheet->width(), ActivityUndoSheet::kWidth);
    EXPECT_EQ(texts(*asked.sheet, "activity.undoSheet.edited").size(), 4);
    EXPECT_EQ(texts(*asked.sheet, "activity.undoSheet.more"), QStringList{"2 more"});
    const QString folder = QStringLiteral(WF_BINARY_DIR "/review/activity");
    QDir().mkpath(folder);
    asked.sheet->grab().save(folder + QStringLiteral("/undo-sheet.png"));
}

TEST(ActivityUndoSheet, TheButtonCountsWhatItUndoesAndSendsWhatToLeave)
{
    Asked asked(checkOf(3, 2, 0));
    asked.sheet->show();
    EXPECT_EQ(asked.sheet->confirmButton()->text(), QStringLiteral("Undo 3 Files"));
    QWidget *all = asked.sheet->findChild<QWidget *>(QStringLiteral("activity.undoSheet.all"));
    ASSERT_TRUE(all);
    QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(all->width() - 4, 4)); // anywhere on its row
    EXPECT_FALSE(asked.sheet->keepsEdited());
    EXPECT_EQ(asked.sheet->confirmButton()->text(), QStringLiteral("Undo 5 Files"));
    QWidget *keep = asked.sheet->findChild<QWidget *>(QStringLiteral("activity.undoSheet.keep"));
    QTest::mouseClick(keep, Qt::LeftButton);
    EXPECT_EQ(asked.sheet->confirmButton()->text(), QStringLiteral("Undo 3 Files"));

    QTest::keyClick(asked.sheet.get(), Qt::Key_Return);
    ASSERT_TRUE(asked.answer.isFinished());
    EXPECT_EQ(asked.answer.result(), (QSet<QString>{QStringLiteral("/srv/copies/f3.txt"), QStringLiteral("/srv/copies/f4.txt")}));
}

TEST(ActivityUndoSheet, UndoingAllOfThemLeavesNothing)
{
    Asked asked(checkOf(1, 1, 0));
    asked.sheet->show();
    asked.sheet->setKeepsEdited(false);
    asked.sheet->confirmButton()->click();
    ASSERT_TRUE(asked.answer.isFinished());
    EXPECT_EQ(asked.answer.result(), QSet<QString>{}) << "an empty set: undo every file";
}

TEST(ActivityUndoSheet, EveryFileGoneLeavesOnlyCancel)
{
    Asked asked(checkOf(0, 0, 2));
    asked.sheet->show();
    const QList<QLabel *> labels = asked.sheet->findChildren<QLabel *>();
    QStringList shown;
    for (const QLabel *label : labels)
        shown.append(label->text());
    EXPECT_TRUE(shown.contains(QStringLiteral("2 files are no longer there and will be skipped.")));
    EXPECT_FALSE(shown.contains(QStringLiteral("0 files are unchanged and will be undone.")));
    EXPECT_FALSE(asked.sheet->findChild<QWidget *>(QStringLiteral("activity.undoSheet.keep"))) << "no choice without edits";
    EXPECT_EQ(asked.sheet->confirmButton()->text(), QStringLiteral("Undo 0 Files"));
    EXPECT_FALSE(asked.sheet->confirmButton()->isEnabled());
    QTest::keyClick(asked.sheet.get(), Qt::Key_Return);
    EXPECT_FALSE(asked.answer.isFinished()) << "Return does not confirm nothing";
}

TEST(ActivityUndoSheet, EscapeCancelsAndOnlyTheFirstAnswerCounts)
{
    Asked asked(checkOf(2, 1, 0));
    asked.sheet->show();
    QTest::keyClick(asked.sheet.get(), Qt::Key_Escape);
    ASSERT_TRUE(asked.answer.isFinished());
    EXPECT_EQ(asked.answer.resultCount(), 1);
    EXPECT_EQ(asked.answer.result(), std::nullopt);
    asked.pending.answer(QSet<QString>{});
    asked.sheet.reset(); // a sheet going away answers cancel once more
    EXPECT_EQ(asked.answer.resultCount(), 1) << "resumed once";
    EXPECT_EQ(asked.answer.result(), std::nullopt);
}

TEST(ActivityUndoSheet, AnEditTimeReadsItsDayAndTime)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime now(QDate(2026, 3, 12), QTime(15, 0));
    ActivityUndoCheck::Changed edited{item(QStringLiteral("a\u202Eb.txt")), QDateTime(QDate(2026, 3, 12), QTime(8, 14))};
    EXPECT_EQ(ActivityUndoSheet::editedLine(edited, now),
              QStringLiteral("a\uFFFDb.txt \u00B7 edited today ") + QLocale().toString(QTime(8, 14), QLocale::ShortFormat));
    EXPECT_EQ(ActivityUndoSheet::editedLine({edited.item, QDateTime(QDate(2026, 3, 11), QTime(8, 14))}, now),
              QStringLiteral("a\uFFFDb.txt \u00B7 edited yesterday ") + QLocale().toString(QTime(8, 14), QLocale::ShortFormat));
    QLocale::setDefault(saved);
}

TEST(ActivityUndoToast, ALongSummaryIsCutInTheMiddleAndItsButtonsAct)
{
    ActivityEntry entry = copyOf(1);
    entry.items.first().name = QString(300, u'x') + QStringLiteral("-end.txt");
    QStringList called;
    ActivityUndoToast toast(entry, [&] { called << "redo"; }, [&] { called << "show"; }, [&] { called << "close"; });
    toast.resize(toast.sizeHint());
    toast.show();
    EXPECT_LE(toast.width(), ActivityUndoToast::kMaximumWidth);
    const QString shown = toast.shownText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Undid “"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << "cut in the middle";
    EXPECT_TRUE(shown.endsWith(QStringLiteral("copies”"))) << shown.toStdString();
    const QString folder = QStringLiteral(WF_BINARY_DIR "/review/activity");
    QDir().mkpath(folder);
    toast.grab().save(folder + QStringLiteral("/undo-toast.png"));

    toast.findChild<QPushButton *>(QStringLiteral("activity.toast.redo"))->click();
    toast.findChild<QPushButton *>(QStringLiteral("activity.toast.show"))->click();
    QToolButton *close = toast.findChild<QToolButton *>(QStringLiteral("activity.toast.close"));
    EXPECT_EQ(close->accessibleName(), QStringLiteral("Close"));
    close->click();
    EXPECT_EQ(called, (QStringList{"redo", "show", "close"}));
}

// An undo that did all it was asked says so with a check mark; one that ended part-way (a full
// disk, the app killed) carries a warning sign beside what it says of itself.
TEST(ActivityUndoToast, AnUndoThatEndedPartWayIsAWarning)
{
    ActivityEntry done = copyOf(1);
    done.undoneBy = 7;
    ActivityEntry partly;
    partly.kind = ActivityKind::move;
    partly.undoes = 3;
    for (int i = 0; i < 3; ++i) {
        ActivityItem item = ActivityItem::make(QUrl::fromLocalFile(QStringLiteral("/d/f%1").arg(i)), QUrl::fromLocalFile(QStringLiteral("/s/f%1").arg(i)));
        if (i > 0)
            item.failed = QStringLiteral("No space left on device");
        partly.items.append(item);
    }
    struct Case {
        const char *name;
        ActivityEntry entry;
        QString symbol;
        QString png;
    };
    const Case cases[] = {
        {"all of it", done, QStringLiteral("checkmark.circle.fill"), QStringLiteral("undo-toast-done.png")},
        {"part of it", partly, QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("undo-toast-partly.png")},
    };
    const QString folder = QStringLiteral(WF_BINARY_DIR "/review/activity");
    QDir().mkpath(folder);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ActivityUndoToast toast(c.entry, {}, {}, {});
        toast.resize(toast.sizeHint());
        toast.show();
        EXPECT_EQ(toast.symbol(), c.symbol);
        toast.grab().save(folder + u'/' + c.png);
    }
}

} // namespace
