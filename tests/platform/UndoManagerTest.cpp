#include "platform/UndoManager.h"

#include <QtCore/QCoreApplication>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using wf::platform::UndoManager;

namespace {

/// Lets the event loop finish its turn, which closes the group that registrations at level 0
/// opened.
void nextTurn()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

/// A value with undo: every change registers the change back, the way a document does.
struct Document : QObject {
    UndoManager &undo;
    QStringList text;
    explicit Document(UndoManager &undo) : undo(undo) {}

    void append(const QString &word)
    {
        text.append(word);
        undo.registerUndo(this, [this, word] { removeLast(word); });
    }
    void removeLast(const QString &word)
    {
        if (text.isEmpty() || text.last() != word)
            return;
        text.removeLast();
        undo.registerUndo(this, [this, word] { append(word); });
    }
};

TEST(UndoManager, RegistrationsOfOneTurnAreOneStepUndoneNewestFirst)
{
    UndoManager undo;
    QObject target;
    QSignalSpy changed(&undo, &UndoManager::changed);
    QStringList ran;
    undo.registerUndo(&target, [&] { ran << "a"; });
    undo.registerUndo(&target, [&] { ran << "b"; });
    undo.registerUndo(&target, [&] { ran << "c"; });
    EXPECT_EQ(undo.undoCount(), 0) << "the group of this turn is still open";
    EXPECT_TRUE(undo.canUndo()) << "a menu shown in the same turn can undo it";
    EXPECT_EQ(undo.groupingLevel(), 1);

    nextTurn();
    EXPECT_EQ(undo.groupingLevel(), 0);
    EXPECT_EQ(undo.undoCount(), 1);
    EXPECT_EQ(changed.count(), 1);

    undo.registerUndo(&target, [&] { ran << "next turn"; });
    nextTurn();
    EXPECT_EQ(undo.undoCount(), 2);

    undo.undo();
    undo.undo();
    EXPECT_EQ(ran, (QStringList{"next turn", "c", "b", "a"}));
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo()) << "the handlers registered nothing";
}

TEST(UndoManager, UndoInTheSameTurnClosesTheOpenGroupFirst)
{
    UndoManager undo;
    QObject target;
    int ran = 0;
    undo.registerUndo(&target, [&] { ++ran; });
    undo.undo();
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(undo.groupingLevel(), 0);
    nextTurn(); // the turn's pending close finds nothing left to close
    EXPECT_EQ(undo.undoCount(), 0);
}

// Explicit groups keep a step open across turns, for a command whose work ends later.
TEST(UndoManager, ExplicitGroupsSpanTurns)
{
    struct Case {
        const char *name;
        std::function<void(UndoManager &, std::function<void(QString)>)> script;
        int steps;
        QStringList undone; ///< what one undo of the newest step runs
    };
    const Case cases[] = {
        {"a group begun and ended in later turns",
         [](UndoManager &u, auto reg) {
             u.beginUndoGrouping();
             reg("1");
             nextTurn();
             EXPECT_EQ(u.undoCount(), 0);
             reg("2");
             nextTurn();
             u.endUndoGrouping();
         },
         1, {"2", "1"}},
        {"a registration at level 0 before the group in the same turn joins it",
         [](UndoManager &u, auto reg) {
             reg("before");
             u.beginUndoGrouping();
             EXPECT_EQ(u.groupingLevel(), 2);
             reg("inside");
             nextTurn();
             EXPECT_EQ(u.undoCount(), 0) << "the turn ended but the group it holds did not";
             EXPECT_EQ(u.groupingLevel(), 2) << "the turn's group waits for the inner one";
             reg("later");
             nextTurn();
             EXPECT_EQ(u.undoCount(), 0);
             u.endUndoGrouping();
             EXPECT_EQ(u.groupingLevel(), 0);
         },
         1, {"later", "inside", "before"}},
        {"nested groups close with the outermost",
         [](UndoManager &u, auto reg) {
             u.beginUndoGrouping();
             u.beginUndoGrouping();
             reg("inner");
             u.endUndoGrouping();
             nextTurn();
             EXPECT_EQ(u.undoCount(), 0);
             reg("outer");
             u.endUndoGrouping();
         },
         1, {"outer", "inner"}},
        {"a group opened and closed inside the turn's group stays in it",
         [](UndoManager &u, auto reg) {
             reg("turn");
             u.beginUndoGrouping();
             reg("group");
             u.endUndoGrouping();
             EXPECT_EQ(u.undoCount(), 0);
             nextTurn();
         },
         1, {"group", "turn"}},
        {"a group ended at level 0 closes its step at once, the next turn starts another",
         [](UndoManager &u, auto reg) {
             u.beginUndoGrouping();
             reg("grouped");
             u.endUndoGrouping();
             EXPECT_EQ(u.undoCount(), 1);
             reg("loose");
             nextTurn();
         },
         2, {"loose"}},
        {"an end with only the turn's group open is ignored",
         [](UndoManager &u, auto reg) {
             reg("1");
             u.endUndoGrouping();
             EXPECT_EQ(u.groupingLevel(), 1);
             reg("2");
             nextTurn();
         },
         1, {"2", "1"}},
        {"empty groups leave no step",
         [](UndoManager &u, auto reg) {
             reg("kept");
             nextTurn();
             u.beginUndoGrouping();
             u.endUndoGrouping();
             u.beginUndoGrouping();
             nextTurn();
             u.endUndoGrouping();
             u.endUndoGrouping(); // unbalanced: ignored
         },
         1, {"kept"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UndoManager undo;
        QObject target;
        QStringList ran;
        c.script(undo, [&](const QString &name) { undo.registerUndo(&target, [&ran, name] { ran << name; }); });
        nextTurn();
        EXPECT_EQ(undo.groupingLevel(), 0);
        EXPECT_EQ(undo.undoCount(), c.steps);
        undo.undo();
        EXPECT_EQ(ran, c.undone);
    }
}

TEST(UndoManager, UndoIsRefusedWhileAGroupIsOpen)
{
    UndoManager undo;
    Document doc(undo);
    doc.append("one");
    nextTurn();
    undo.beginUndoGrouping();
    doc.append("two");
    nextTurn();
    undo.undo();
    EXPECT_EQ(doc.text, (QStringList{"one", "two"}));
    undo.endUndoGrouping();
    undo.undo();
    EXPECT_EQ(doc.text, QStringList{"one"});
}

TEST(UndoManager, ActionNames)
{
    UndoManager undo;
    Document doc(undo);

    // Named while the turn's group is open.
    doc.append("a");
    undo.setActionName("Type A");
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Type A")) << "before the turn ends";
    nextTurn();
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Type A"));

    // Named after its group closed: the newest step takes it.
    doc.append("b");
    nextTurn();
    EXPECT_EQ(undo.undoActionName(), QStringLiteral(""));
    undo.setActionName("Type B");
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Type B"));

    // Named inside an explicit group that ends in a later turn.
    undo.beginUndoGrouping();
    undo.setActionName("Type C");
    nextTurn();
    doc.append("c");
    undo.endUndoGrouping();
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Type C"));

    // Undo gives the redo step the undone step's name, unless the undo renames it.
    undo.undo();
    EXPECT_EQ(undo.redoActionName(), QStringLiteral("Type C"));
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Type B"));
    undo.registerUndo(&doc, [&] { undo.setActionName("Untype B"); doc.removeLast("b"); });
    nextTurn();
    // (that registration cleared the redo stack: a new change)
    EXPECT_FALSE(undo.canRedo());
    undo.undo();
    EXPECT_EQ(undo.redoActionName(), QStringLiteral("Untype B"));

    // Redo keeps the name of the step it runs for the undo step it makes.
    undo.redo();
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Untype B"));
    EXPECT_EQ(undo.redoActionName(), QStringLiteral(""));
}

TEST(UndoManager, UndoMakesRedoAndRedoMakesUndoWithoutDroppingTheRest)
{
    UndoManager undo;
    Document doc(undo);
    for (const char *word : {"one", "two", "three"}) {
        doc.append(word);
        undo.setActionName(QStringLiteral("Add %1").arg(word));
        nextTurn();
    }
    ASSERT_EQ(undo.undoCount(), 3);

    undo.undo();
    undo.undo();
    EXPECT_EQ(doc.text, QStringList{"one"});
    EXPECT_EQ(undo.undoCount(), 1);
    EXPECT_EQ(undo.redoCount(), 2);
    EXPECT_EQ(undo.redoActionName(), QStringLiteral("Add two"));

    undo.redo();
    EXPECT_EQ(doc.text, (QStringList{"one", "two"}));
    EXPECT_EQ(undo.redoCount(), 1) << "the step not run stays on the redo stack";
    EXPECT_EQ(undo.redoActionName(), QStringLiteral("Add three"));
    EXPECT_EQ(undo.undoCount(), 2);
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Add two"));
    nextTurn();
    EXPECT_EQ(undo.undoCount(), 2) << "what redo registered is no turn group of its own";

    undo.redo();
    EXPECT_EQ(doc.text, (QStringList{"one", "two", "three"}));
    EXPECT_FALSE(undo.canRedo());

    // Round trips keep working.
    undo.undo();
    undo.redo();
    undo.undo();
    EXPECT_EQ(doc.text, (QStringList{"one", "two"}));
    EXPECT_EQ(undo.redoCount(), 1);

    // A new change empties the redo stack at once, before its turn ends.
    doc.append("four");
    EXPECT_FALSE(undo.canRedo());
    undo.redo();
    EXPECT_EQ(doc.text, (QStringList{"one", "two", "four"}));
    nextTurn();
    EXPECT_EQ(undo.undoCount(), 3);
}

TEST(UndoManager, UndoAndRedoDoNotNest)
{
    UndoManager undo;
    QObject target;
    int undone = 0;
    undo.registerUndo(&target, [&] { ++undone; });
    nextTurn();
    undo.registerUndo(&target, [&] {
        ++undone;
        undo.undo(); // from inside a handler: ignored
        EXPECT_TRUE(undo.isUndoing());
    });
    nextTurn();
    undo.undo();
    EXPECT_EQ(undone, 1);
    EXPECT_EQ(undo.undoCount(), 1);
    EXPECT_FALSE(undo.isUndoing());
}

// A task started by an undo handler captures the context before it waits and registers its
// inverse afterwards, when the undo has long returned.
TEST(UndoManager, ALateRegistrationWithACapturedContextJoinsTheRunsStep)
{
    UndoManager undo;
    QObject target;
    QStringList ran;
    std::function<void()> lateTask;
    undo.registerUndo(&target, [&] {
        ran << "undo";
        const UndoManager::Context captured = undo.currentContext();
        EXPECT_EQ(captured, UndoManager::Context::undoing);
        lateTask = [&, captured] {
            undo.registerUndo(&target, [&] {
                ran << "redo";
                const UndoManager::Context again = undo.currentContext();
                lateTask = [&, again] { undo.registerUndo(&target, [&] { ran << "undo again"; }, again); };
            }, captured);
        };
    });
    undo.setActionName("Paste");
    nextTurn();

    undo.undo();
    EXPECT_FALSE(undo.canRedo()) << "nothing registered yet";
    nextTurn();
    std::exchange(lateTask, nullptr)();
    EXPECT_EQ(undo.redoCount(), 1);
    EXPECT_EQ(undo.redoActionName(), QStringLiteral("Paste")) << "the redo of a late registration keeps the undone step's name";
    EXPECT_FALSE(undo.canUndo()) << "a late registration is no new change";

    undo.redo();
    nextTurn();
    std::exchange(lateTask, nullptr)();
    EXPECT_EQ(undo.undoCount(), 1);
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Paste"));
    undo.undo();
    EXPECT_EQ(ran, (QStringList{"undo", "redo", "undo again"}));
}

TEST(UndoManager, ATaskNamesTheStepItsLateRegistrationsMake)
{
    // A task that undid only part of a step names the redo after what it really did.
    const struct {
        const char *name;
        bool nameFirst;      // named before the late registration made the step
        bool changeBetween;  // a new change emptied the redo stack before the task finished
        QString redoName;
    } cases[] = {
        {"named after its registration", false, false, QStringLiteral("Rename 2 Items")},
        {"named before its registration", true, false, QStringLiteral("Rename 2 Items")},
        {"dropped after a new change", false, true, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UndoManager undo;
        QObject target;
        std::function<void()> lateTask;
        undo.registerUndo(&target, [&] {
            const UndoManager::Context captured = undo.currentContext();
            lateTask = [&, captured] {
                if (c.nameFirst)
                    undo.setActionName("Rename 2 Items", captured);
                undo.registerUndo(&target, [] {}, captured);
                if (!c.nameFirst)
                    undo.setActionName("Rename 2 Items", captured);
            };
        });
        undo.setActionName("Rename 3 Items");
        nextTurn();
        undo.undo();
        EXPECT_FALSE(undo.canRedo()) << "the task has not registered yet";
        if (c.changeBetween) {
            undo.registerUndo(&target, [] {});
            undo.setActionName("Newer");
            nextTurn();
        }
        std::exchange(lateTask, nullptr)();
        EXPECT_EQ(undo.redoActionName(), c.redoName);
        if (!c.changeBetween) {
            EXPECT_EQ(undo.redoCount(), 1);
            EXPECT_FALSE(undo.canUndo()) << "naming late is no new change";
        } else {
            EXPECT_EQ(undo.undoActionName(), QStringLiteral("Newer")) << "the newest step keeps its name";
        }
    }
}

TEST(UndoManager, LateAndImmediateRegistrationsOfOneUndoAreOneRedoStep)
{
    UndoManager undo;
    QObject target;
    QStringList ran;
    std::function<void()> lateTask;
    undo.registerUndo(&target, [&] {
        undo.registerUndo(&target, [&] { ran << "redo at once"; });
        const UndoManager::Context captured = undo.currentContext();
        lateTask = [&, captured] { undo.registerUndo(&target, [&] { ran << "redo later"; }, captured); };
    });
    nextTurn();
    undo.undo();
    std::exchange(lateTask, nullptr)();
    EXPECT_EQ(undo.redoCount(), 1);
    undo.redo();
    EXPECT_EQ(ran, (QStringList{"redo later", "redo at once"}));
}

TEST(UndoManager, ALateRedoStepArrivingAfterANewChangeIsDropped)
{
    UndoManager undo;
    QObject target;
    bool replayed = false;
    std::function<void()> lateTask;
    undo.registerUndo(&target, [&] {
        const UndoManager::Context captured = undo.currentContext();
        lateTask = [&, captured] { undo.registerUndo(&target, [&] { replayed = true; }, captured); };
    });
    nextTurn();
    undo.undo();
    undo.registerUndo(&target, [] {}); // the person changed something meanwhile
    nextTurn();
    std::exchange(lateTask, nullptr)();
    EXPECT_FALSE(undo.canRedo()) << "redo would replay the old change over the new one";
    undo.redo();
    EXPECT_FALSE(replayed);
}

TEST(UndoManager, AnUndoThatDidNothingPutsItsStepBackWhereItWas)
{
    // A task that found, after it waited, that it could do none of its step puts the step back,
    // so that the person can try again once the cause is mended.
    const struct {
        const char *name;
        bool redo;          // the failing run is a redo
        bool changeBetween; // a new change came before the task found out
        QStringList undoNames;
        QStringList redoNames;
    } cases[] = {
        {"an undo goes back below newer steps", false, true, {"Older", "Copy", "Newer"}, {}},
        {"an undo goes back on top", false, false, {"Older", "Copy"}, {}},
        {"a redo goes back", true, false, {"Older"}, {"Copy"}},
        {"a redo after a new change is dropped", true, true, {"Older", "Newer"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UndoManager undo;
        QObject target;
        std::function<void()> lateTask;
        int tries = 0;
        std::function<void()> failing = [&] {
            ++tries;
            const UndoManager::Context captured = undo.currentContext();
            lateTask = [&, captured] { undo.reinstate(&target, failing, captured); };
        };
        undo.registerUndo(&target, [] {});
        undo.setActionName("Older");
        nextTurn();
        if (c.redo) {
            // The step to fail is a redo: its undo ran and registered it.
            undo.registerUndo(&target, [&] { undo.registerUndo(&target, failing); });
            undo.setActionName("Copy");
            nextTurn();
            undo.undo();
            ASSERT_EQ(undo.redoActionName(), QStringLiteral("Copy"));
            undo.redo();
        } else {
            undo.registerUndo(&target, failing);
            undo.setActionName("Copy");
            nextTurn();
            undo.undo();
        }
        EXPECT_EQ(tries, 1);
        if (c.changeBetween) {
            undo.registerUndo(&target, [] {});
            undo.setActionName("Newer");
            nextTurn();
        }
        std::exchange(lateTask, nullptr)();
        QStringList undoNames;
        QStringList redoNames;
        while (undo.canRedo()) {
            redoNames.prepend(undo.redoActionName());
            undo.redo(); // nothing registers: each step goes
            if (lateTask)
                std::exchange(lateTask, nullptr); // a second failure is not replayed here
        }
        while (undo.canUndo()) {
            undoNames.prepend(undo.undoActionName());
            undo.undo();
            lateTask = nullptr;
        }
        EXPECT_EQ(undoNames, c.undoNames);
        EXPECT_EQ(redoNames, c.redoNames);
    }
}

TEST(UndoManager, AStepPutBackIsTheSameWhenItsTasksFindOutAtOnceOrLate)
{
    // A task's wait can be over before it begins (its pool job already finished), so it finds
    // out inside its own run, or after the run ended. Either way, a step none of whose parts did
    // anything goes back whole, and a step one part of which did something leaves only its
    // opposite.
    enum class Part { putBackAtOnce, putBackLate, doneAtOnce, doneLate };
    const struct {
        const char *name;
        QList<Part> parts; // in the order the step's handlers run
        QStringList undoNames;
        QStringList redoNames;
        bool stepBack; // the step went back: undoing it again runs every part
    } cases[] = {
        {"put back at once", {Part::putBackAtOnce}, {"Older", "Move"}, {}, true},
        {"put back late", {Part::putBackLate}, {"Older", "Move"}, {}, true},
        {"two parts put back, one at once", {Part::putBackLate, Part::putBackAtOnce}, {"Older", "Move"}, {}, true},
        {"two parts put back, both late", {Part::putBackLate, Part::putBackLate}, {"Older", "Move"}, {}, true},
        {"put back at once, the other done late", {Part::putBackAtOnce, Part::doneLate}, {"Older"}, {"Move"}, false},
        {"put back late, the other done at once", {Part::putBackLate, Part::doneAtOnce}, {"Older"}, {"Move"}, false},
        {"put back late, the other done later", {Part::putBackLate, Part::doneLate}, {"Older"}, {"Move"}, false},
        {"done late, the other put back later", {Part::doneLate, Part::putBackLate}, {"Older"}, {"Move"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UndoManager undo;
        QObject target;
        QList<std::function<void()>> lateTasks;
        QList<int> runs(c.parts.size(), 0);
        undo.registerUndo(&target, [] {});
        undo.setActionName("Older");
        nextTurn();
        // Handlers run newest first: register them in reverse so that they run in c.parts order.
        std::function<void(qsizetype)> part;
        part = [&](qsizetype i) {
            ++runs[i];
            const UndoManager::Context captured = undo.currentContext();
            std::function<void()> finding;
            switch (c.parts.at(i)) {
            case Part::putBackAtOnce:
            case Part::putBackLate:
                finding = [&, i, captured] { undo.reinstate(&target, [&, i] { part(i); }, captured); };
                break;
            case Part::doneAtOnce:
            case Part::doneLate:
                finding = [&, captured] { undo.registerUndo(&target, [] {}, captured); };
                break;
            }
            if (c.parts.at(i) == Part::putBackAtOnce || c.parts.at(i) == Part::doneAtOnce)
                finding();
            else
                lateTasks.append(finding);
        };
        for (qsizetype i = c.parts.size() - 1; i >= 0; --i)
            undo.registerUndo(&target, [&, i] { part(i); });
        undo.setActionName("Move");
        nextTurn();
        undo.undo();
        for (const auto &task : std::exchange(lateTasks, {}))
            task();
        EXPECT_EQ(undo.undoActionName(), c.undoNames.last());
        EXPECT_EQ(undo.redoActionName(), c.redoNames.isEmpty() ? QString() : c.redoNames.last());
        EXPECT_EQ(undo.undoCount(), c.undoNames.size());
        EXPECT_EQ(undo.redoCount(), c.redoNames.size());
        // The step put back holds every part that did nothing, and runs them again.
        const QList<int> before = runs;
        if (c.stepBack) {
            undo.undo();
            lateTasks.clear();
            for (qsizetype i = 0; i < c.parts.size(); ++i)
                EXPECT_EQ(runs.at(i) - before.at(i), 1) << "part " << i;
        }
    }
}

TEST(UndoManager, AStepWhoseTargetIsGoneIsSkipped)
{
    UndoManager undo;
    QObject alive;
    auto gone = std::make_unique<QObject>();
    QStringList ran;
    undo.registerUndo(&alive, [&] { ran << "alive 1"; });
    undo.registerUndo(gone.get(), [&] { ran << "gone"; });
    undo.registerUndo(&alive, [&] { ran << "alive 2"; });
    nextTurn();
    gone.reset();
    undo.undo();
    EXPECT_EQ(ran, (QStringList{"alive 2", "alive 1"}));
    EXPECT_FALSE(undo.canUndo());
}

TEST(UndoManager, RemoveAllActionsForgetsBothStacksAndLateRegistrations)
{
    UndoManager undo;
    Document doc(undo);
    std::function<void()> lateTask;
    doc.append("a");
    nextTurn();
    doc.append("b");
    nextTurn();
    undo.registerUndo(&doc, [&] {
        const UndoManager::Context captured = undo.currentContext();
        lateTask = [&, captured] { undo.registerUndo(&doc, [] {}, captured); };
    });
    nextTurn();
    undo.undo();
    undo.undo();
    ASSERT_TRUE(undo.canUndo());
    ASSERT_TRUE(undo.canRedo());
    undo.removeAllActions();
    std::exchange(lateTask, nullptr)();
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
}

} // namespace

// A step's id tells it from any other step, also from one of the same name that replaced it.
TEST(UndoManager, StepIdsAndStepsOfTheirOwn)
{
    UndoManager undo;
    Document document(undo);
    EXPECT_EQ(undo.topUndoStepID(), 0u);
    document.append("a");
    const quint64 open = undo.topUndoStepID();
    EXPECT_NE(open, 0u) << "the group of this turn is the top step already";
    nextTurn();
    EXPECT_EQ(undo.topUndoStepID(), open) << "closing the group keeps its id";

    // Registered in the turn someone else's group is open: a step of its own all the same.
    document.append("b");
    int ownUndone = 0;
    const quint64 own = undo.registerStep(&document, [&] { ++ownUndone; }, QStringLiteral("Own"));
    EXPECT_NE(own, 0u);
    EXPECT_EQ(undo.topUndoStepID(), own);
    EXPECT_EQ(undo.undoCount(), 3) << "a, b and the own step";
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Own"));

    undo.undo();
    EXPECT_EQ(ownUndone, 1);
    EXPECT_EQ(document.text, (QStringList{"a", "b"})) << "b was not part of the own step";
    const quint64 bStep = undo.topUndoStepID();
    EXPECT_NE(bStep, own);
    undo.undo();
    EXPECT_EQ(document.text, QStringList{"a"});
    undo.redo();
    EXPECT_EQ(document.text, (QStringList{"a", "b"}));
    EXPECT_NE(undo.topUndoStepID(), bStep) << "a step made again by redo is a new step";

    // Inside a group a caller keeps open, the step joins it.
    undo.beginUndoGrouping();
    document.append("c");
    const quint64 joined = undo.registerStep(&document, [] {}, QStringLiteral("Joined"));
    undo.endUndoGrouping();
    EXPECT_EQ(undo.topUndoStepID(), joined);
    EXPECT_EQ(undo.undoActionName(), QStringLiteral("Joined"));
}
