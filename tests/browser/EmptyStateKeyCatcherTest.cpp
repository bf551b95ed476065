// The key catcher under a pane's empty and error states: Backspace, Left and Escape with and
// without history and a pending cut, chords left alone, and who gets the keyboard.

#include "BrowserViewSupport.h"
#include "SearchTestSupport.h"

#include "browser/widgets/EmptyStateKeyCatcher.h"
#include "operations/FileClipboard.h"

#include <QtGui/QAccessible>
#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

using namespace wf;
using namespace wf::test;

namespace {

/// Records the keys that reach it from the catcher.
class KeyRecorder : public QWidget
{
public:
    QList<int> passed;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // QTest presses a chord's modifier keys first; those are no business of the catcher.
        if (!QList{Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta}.contains(Qt::Key(event->key())))
            passed.append(event->key());
    }
};

class EmptyStateKeyCatcherTest : public SearchTest
{
protected:
    void TearDown() override
    {
        FileClipboard::shared().cancelCut();
        SearchTest::TearDown();
    }
};

TEST_F(EmptyStateKeyCatcherTest, KeysActOnlyWithoutChordsAndOnlyWhenTheyDoSomething)
{
    const QUrl previous = local(tree.dir(QStringLiteral("previous")));
    const QUrl here = local(tree.dir(QStringLiteral("parent/here")));
    const QUrl parent = local(tree(QStringLiteral("parent")));
    const Qt::Key keys[] = {Qt::Key_Backspace, Qt::Key_Left, Qt::Key_Escape, Qt::Key_Delete, Qt::Key_Right};
    const Qt::KeyboardModifiers chords[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier,
                                            Qt::MetaModifier, Qt::ControlModifier | Qt::ShiftModifier};
    for (const Qt::Key key : keys) {
        for (const Qt::KeyboardModifiers chord : chords) {
            for (const bool history : {false, true}) {
                for (const bool cut : {false, true}) {
                    SCOPED_TRACE(QStringLiteral("key %1 modifiers %2 history %3 cut %4")
                                     .arg(QKeySequence(key).toString())
                                     .arg(int(chord), 0, 16)
                                     .arg(history)
                                     .arg(cut)
                                     .toStdString());
                    SearchPane pane(here);
                    if (history)
                        pane.setBackStack({previous});
                    FileClipboard::shared().cancelCut();
                    if (cut)
                        FileClipboard::shared().write({previous}, FileClipboard::Mode::cut);
                    KeyRecorder outside;
                    auto *catcher = new EmptyStateKeyCatcher(&outside);
                    catcher->setState(&pane);
                    QTest::keyClick(catcher, key, chord);

                    const bool plain = !(chord & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
                    const bool goesBack = plain && key == Qt::Key_Backspace && history;
                    const bool goesUp = plain && key == Qt::Key_Left;
                    const bool cancelsCut = plain && key == Qt::Key_Escape && cut;
                    EXPECT_EQ(outside.passed.isEmpty(), goesBack || goesUp || cancelsCut);
                    EXPECT_EQ(pane.currentURL(), goesBack ? previous : goesUp ? parent : here);
                    EXPECT_EQ(FileClipboard::shared().cancelCut(), cut && !cancelsCut) << "the cut is still pending";
                }
            }
        }
    }
}

TEST_F(EmptyStateKeyCatcherTest, NothingHappensOnceThePaneIsGone)
{
    KeyRecorder outside;
    auto *catcher = new EmptyStateKeyCatcher(&outside);
    {
        SearchPane pane(local(tree.dir(QStringLiteral("a/b"))));
        pane.setBackStack({local(tree.path())});
        catcher->setState(&pane);
    }
    QTest::keyClick(catcher, Qt::Key_Backspace);
    QTest::keyClick(catcher, Qt::Key_Left);
    EXPECT_EQ(outside.passed, (QList<int>{Qt::Key_Backspace, Qt::Key_Left}));
}

TEST_F(EmptyStateKeyCatcherTest, ItTakesTheKeyboardUnlessATextFieldHasIt)
{
    SearchPane pane(local(tree.dir(QStringLiteral("empty"))));
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *view = new BrowserView(&pane, &window);
        column->addWidget(view);
        window.resize(500, 300);
        window.show();
        window.activateWindow();
        runQueuedCalls();
        ASSERT_TRUE(view->keyCatcher()->isVisible()) << "nothing listed";
        EXPECT_EQ(window.focusWidget(), view->keyCatcher());
        // A screen reader lands on the page the catcher stands for, by the folder's name.
        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(view->keyCatcher());
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->text(QAccessible::Name), QStringLiteral("empty"));
        EXPECT_EQ(reader->role(), QAccessible::Pane);
    }
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *field = new QLineEdit(&window);
        column->addWidget(field);
        auto *view = new BrowserView(&pane, &window);
        column->addWidget(view);
        window.resize(500, 300);
        window.show();
        window.activateWindow();
        field->setFocus();
        runQueuedCalls();
        EXPECT_EQ(window.focusWidget(), field) << "the search field keeps the keyboard";
        // Shown again later (another empty state), the field still keeps it.
        view->keyCatcher()->hide();
        view->keyCatcher()->show();
        runQueuedCalls();
        EXPECT_EQ(window.focusWidget(), field);
    }
}

TEST_F(EmptyStateKeyCatcherTest, TextFieldsAreThoseThatTakeTypedText)
{
    QWidget window;
    QLineEdit line(&window);
    QLineEdit readOnly(&window);
    readOnly.setReadOnly(true);
    QPlainTextEdit plain(&window);
    QComboBox fixed(&window);
    QComboBox editable(&window);
    editable.setEditable(true);
    QSpinBox spin(&window);
    QWidget other(&window);
    EXPECT_TRUE(EmptyStateKeyCatcher::takesText(&line));
    EXPECT_FALSE(EmptyStateKeyCatcher::takesText(&readOnly));
    EXPECT_TRUE(EmptyStateKeyCatcher::takesText(&plain));
    EXPECT_FALSE(EmptyStateKeyCatcher::takesText(&fixed));
    EXPECT_TRUE(EmptyStateKeyCatcher::takesText(&editable));
    EXPECT_TRUE(EmptyStateKeyCatcher::takesText(editable.lineEdit()));
    EXPECT_TRUE(EmptyStateKeyCatcher::takesText(&spin));
    EXPECT_FALSE(EmptyStateKeyCatcher::takesText(&other));
    EXPECT_FALSE(EmptyStateKeyCatcher::takesText(nullptr));
}

} // namespace
