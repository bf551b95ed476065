#include "app/KeyboardOwningView.h"
#include "app/widgets/FirstResponder.h"

#include "app/FocusedWindow.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QtGui/QClipboard>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTextEdit>

#include <functional>
#include <memory>
#include <gtest/gtest.h>

using namespace wf;
using wf::test::FocusedWindow;

namespace {

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

/// A view that keeps the keyboard, as the terminal does: it takes copyToOtherPane only.
class OwningView final : public QWidget, public KeyboardOwningView
{
public:
    OwningView() { setFocusPolicy(Qt::StrongFocus); }
    bool handleCommand(CommandID command) override
    {
        offered.append(command);
        return command == CommandID::copyToOtherPane;
    }
    QList<CommandID> offered;
};

} // namespace

TEST(FirstResponder, TextFieldsCutCopyPasteSelectAllAndDeleteBackward)
{
    struct Case {
        const char *name;
        std::function<QWidget *()> make;
        std::function<QString(QWidget *)> text;
        std::function<void(QWidget *, const QString &)> setText;
    } cases[] = {
        {"line edit", [] { return new QLineEdit; },
         [](QWidget *w) { return static_cast<QLineEdit *>(w)->text(); },
         [](QWidget *w, const QString &t) { static_cast<QLineEdit *>(w)->setText(t); }},
        {"text edit", [] { return new QTextEdit; },
         [](QWidget *w) { return static_cast<QTextEdit *>(w)->toPlainText(); },
         [](QWidget *w, const QString &t) { static_cast<QTextEdit *>(w)->setPlainText(t); }},
        {"plain text edit", [] { return new QPlainTextEdit; },
         [](QWidget *w) { return static_cast<QPlainTextEdit *>(w)->toPlainText(); },
         [](QWidget *w, const QString &t) { static_cast<QPlainTextEdit *>(w)->setPlainText(t); }},
        {"spin box", [] { auto *spin = new QSpinBox; spin->setRange(0, 99999); return spin; },
         [](QWidget *w) { return w->findChild<QLineEdit *>()->text(); },
         [](QWidget *w, const QString &t) { static_cast<QSpinBox *>(w)->setValue(t.toInt()); }},
        {"editable combo box", [] { auto *combo = new QComboBox; combo->setEditable(true); return combo; },
         [](QWidget *w) { return static_cast<QComboBox *>(w)->currentText(); },
         [](QWidget *w, const QString &t) { static_cast<QComboBox *>(w)->setEditText(t); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget *field = c.make();
        FocusedWindow window(field);
        ASSERT_TRUE(window.ready());
        c.setText(field, QStringLiteral("12345"));
        QGuiApplication::clipboard()->clear();

        EXPECT_TRUE(FirstResponder::forwardToFirstResponder(CommandID::selectAll));
        EXPECT_TRUE(FirstResponder::forwardToFirstResponder(CommandID::copy));
        EXPECT_EQ(clipboardText(), QStringLiteral("12345"));
        EXPECT_EQ(c.text(field), QStringLiteral("12345"));

        EXPECT_TRUE(FirstResponder::forwardToFirstResponder(CommandID::moveToTrash));
        EXPECT_EQ(c.text(field), QString()) << "delete-backward takes the selection";

        QGuiApplication::clipboard()->setText(QStringLiteral("678"));
        EXPECT_TRUE(FirstResponder::forwardToFirstResponder(CommandID::paste));
        EXPECT_EQ(c.text(field), QStringLiteral("678"));
        EXPECT_TRUE(FirstResponder::forwardToFirstResponder(CommandID::moveToTrash));
        EXPECT_EQ(c.text(field), QStringLiteral("67")) << "without a selection, one character";

        EXPECT_TRUE(FirstResponder::forwardToFirstResponder(CommandID::selectAll));
        EXPECT_TRUE(FirstResponder::forwardToFirstResponder(CommandID::cut));
        EXPECT_EQ(clipboardText(), QStringLiteral("67"));
        EXPECT_EQ(c.text(field), QString());

        for (CommandID other : {CommandID::deselectAll, CommandID::deleteImmediately, CommandID::newFolder})
            EXPECT_FALSE(FirstResponder::forwardToFirstResponder(other)) << rawValue(other).toStdString();
    }
}

TEST(FirstResponder, AReadOnlyFieldOwnsTheChordsButOnlyCopiesAndSelects)
{
    auto *field = new QLineEdit(QStringLiteral("keep me"));
    field->setReadOnly(true);
    FocusedWindow window(field);
    ASSERT_TRUE(window.ready());
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));

    EXPECT_TRUE(FirstResponder::forwardToFirstResponder(CommandID::selectAll));
    EXPECT_TRUE(FirstResponder::forwardToFirstResponder(CommandID::paste));
    EXPECT_TRUE(FirstResponder::forwardToFirstResponder(CommandID::moveToTrash));
    EXPECT_EQ(field->text(), QStringLiteral("keep me"));
    EXPECT_TRUE(FirstResponder::forwardToFirstResponder(CommandID::cut));
    EXPECT_EQ(field->text(), QStringLiteral("keep me"));
    EXPECT_EQ(clipboardText(), QStringLiteral("keep me")) << "cut copies what it may not remove";
}

TEST(FirstResponder, OtherWidgetsAndNoActiveWindowLeaveTheCommandToTheWindow)
{
    EXPECT_EQ(FirstResponder::focusWidget(), nullptr);
    EXPECT_FALSE(FirstResponder::forwardToFirstResponder(CommandID::copy)) << "no window";
    EXPECT_FALSE(FirstResponder::offerToKeyboardOwningView(CommandID::copyToOtherPane));

    auto *combo = new QComboBox;
    combo->addItems({QStringLiteral("one"), QStringLiteral("two")});
    {
        FocusedWindow window(combo);
        ASSERT_TRUE(window.ready());
        EXPECT_FALSE(FirstResponder::forwardToFirstResponder(CommandID::selectAll)) << "a combo box that is no field";
    }
    auto *button = new QPushButton(QStringLiteral("Go"));
    button->setFocusPolicy(Qt::StrongFocus);
    FocusedWindow window(button);
    ASSERT_TRUE(window.ready());
    EXPECT_FALSE(FirstResponder::forwardToFirstResponder(CommandID::copy));
}

TEST(FirstResponder, AKeyboardOwningViewIsOfferedTheCommandFirst)
{
    auto *view = new OwningView;
    FocusedWindow window(view);
    ASSERT_TRUE(window.ready());
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));

    EXPECT_TRUE(FirstResponder::offerToKeyboardOwningView(CommandID::copyToOtherPane));
    EXPECT_FALSE(FirstResponder::offerToKeyboardOwningView(CommandID::newTab));
    EXPECT_EQ(view->offered, (QList<CommandID>{CommandID::copyToOtherPane, CommandID::newTab}));
    EXPECT_FALSE(FirstResponder::forwardToFirstResponder(CommandID::copy)) << "it is no text field";
    EXPECT_EQ(clipboardText(), QStringLiteral("untouched"));
}
