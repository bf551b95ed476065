#include "platform/DeferredUndoStep.h"
#include "platform/UndoManager.h"

#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPromise>

#include <gtest/gtest.h>

using wf::platform::DeferredUndoStep;
using wf::platform::UndoManager;

namespace {

void nextTurn()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

/// A list of words whose every change registers its way back on the manager it is given.
struct Words : QObject {
    QStringList words;
    void add(UndoManager &undo, const QString &word)
    {
        words.append(word);
        undo.registerUndo(this, [this, &undo, word] { take(undo, word); });
    }
    void take(UndoManager &undo, const QString &word)
    {
        words.removeOne(word);
        undo.registerUndo(this, [this, &undo, word] { add(undo, word); });
    }
};

} // namespace

// Work that waits between its changes while the person changes something in the same window:
// the person's change stays a step of its own, before and after undo and redo.
TEST(DeferredUndoStep, WorkAcrossTurnsIsOneStepBesideThePersonsOwn)
{
    UndoManager window;
    Words work;
    Words person;
    DeferredUndoStep step;

    work.add(*step.manager(), QStringLiteral("moved a.png"));
    nextTurn();
    person.add(window, QStringLiteral("renamed notes.txt"));
    nextTurn();
    work.add(*step.manager(), QStringLiteral("moved b.png"));
    nextTurn();
    const quint64 id = step.commit(&window, QStringLiteral("Folder Rules"));
    EXPECT_NE(id, 0u);
    EXPECT_EQ(window.topUndoStepID(), id);
    EXPECT_EQ(window.undoCount(), 2) << "the person's step and the work's";
    EXPECT_EQ(window.undoActionName(), QStringLiteral("Folder Rules"));

    window.undo();
    EXPECT_TRUE(work.words.isEmpty());
    EXPECT_EQ(person.words, QStringList{QStringLiteral("renamed notes.txt")}) << "the person's change is left alone";
    EXPECT_EQ(window.redoActionName(), QStringLiteral("Folder Rules"));

    window.redo();
    EXPECT_EQ(work.words, (QStringList{QStringLiteral("moved a.png"), QStringLiteral("moved b.png")}));
    EXPECT_EQ(window.undoActionName(), QStringLiteral("Folder Rules"));
    window.undo();
    EXPECT_TRUE(work.words.isEmpty()) << "undo works again after a redo";
    window.undo();
    EXPECT_TRUE(person.words.isEmpty());
}

TEST(DeferredUndoStep, NothingRegisteredCommitsNothing)
{
    UndoManager window;
    DeferredUndoStep step;
    EXPECT_EQ(step.commit(&window, QStringLiteral("Folder Rules")), 0u);
    EXPECT_FALSE(window.canUndo());
    Words work;
    DeferredUndoStep other;
    work.add(*other.manager(), QStringLiteral("x"));
    EXPECT_EQ(other.commit(nullptr, QStringLiteral("Folder Rules")), 0u);
}

// What the step does first runs on every undo and redo, before the work is taken back or done
// again: the folder rules store what an undo leaves alone before any item goes back.
TEST(DeferredUndoStep, ItsFirstActRunsBeforeTheWorkOnEveryUndoAndRedo)
{
    UndoManager window;
    Words work;
    DeferredUndoStep step;
    work.add(*step.manager(), QStringLiteral("moved a.png"));
    nextTurn();
    QStringList seen;
    const quint64 id = step.commit(&window, QStringLiteral("Folder Rules"), [&](bool undoing) {
        seen.append(QStringLiteral("%1 with %2 words").arg(undoing ? u"undo" : u"redo").arg(work.words.size()));
        return QtFuture::makeReadyFuture();
    });
    ASSERT_NE(id, 0u);
    EXPECT_TRUE(seen.isEmpty()) << "nothing at the commit";
    window.undo();
    window.redo();
    window.undo();
    EXPECT_EQ(seen, (QStringList{QStringLiteral("undo with 1 words"), QStringLiteral("redo with 0 words"), QStringLiteral("undo with 1 words")}));
    EXPECT_TRUE(work.words.isEmpty());
}

// An undo whose first act is still storing (the marks of ten thousand items, on a thread of its
// own) takes the work back only once that is done; the window's Redo is there at once, and a
// redo asked meanwhile waits its turn.
TEST(DeferredUndoStep, TheWorkWaitsForItsFirstActAndARedoWaitsForTheUndo)
{
    UndoManager window;
    Words work;
    DeferredUndoStep step;
    work.add(*step.manager(), QStringLiteral("moved a.png"));
    nextTurn();
    auto storing = std::make_shared<QPromise<void>>();
    QStringList seen;
    ASSERT_NE(step.commit(&window, QStringLiteral("Folder Rules"), [&](bool undoing) {
        seen.append(undoing ? QStringLiteral("undo") : QStringLiteral("redo"));
        if (!undoing)
            return QtFuture::makeReadyFuture();
        storing->start();
        return storing->future();
    }), 0u);
    window.undo();
    EXPECT_EQ(seen, QStringList{QStringLiteral("undo")});
    EXPECT_EQ(work.words, QStringList{QStringLiteral("moved a.png")}) << "nothing goes back before the marks are stored";
    EXPECT_TRUE(window.canRedo());
    window.redo();
    EXPECT_EQ(seen, QStringList{QStringLiteral("undo")}) << "the redo waits for the undo";
    storing->finish();
    ASSERT_TRUE(wf::test::waitUntil([&] { return seen.size() == 2; }, 30000));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("undo"), QStringLiteral("redo")}));
    EXPECT_EQ(work.words, QStringList{QStringLiteral("moved a.png")}) << "taken back, then done again";
    EXPECT_TRUE(window.canUndo());
}
