// The window an alert stands on: the one it names, else the one in front, so that it is
// transient for that window, modal to it, and stays above it until answered.

#include "platform/AlertService.h"
#include "ui/widgets/DialogAlertPresenter.h"

#include "support/TestSupport.h"

#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::platform;
using wf::test::waitUntil;

namespace {

QMessageBox *shownBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

class AlertParentTest : public testing::Test
{
protected:
    void SetUp() override
    {
        installDialogAlertPresenter();
        window.setWindowTitle(QStringLiteral("pane"));
        auto *layout = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        layout->addWidget(field);
        window.resize(600, 400);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override { AlertService::shared().setPresenter({}); }

    QWidget window;
    QLineEdit *field = nullptr;
};

TEST_F(AlertParentTest, EachAlertIsTransientForItsWindowAndModalToIt)
{
    QDialog sheet(&window);
    struct Case {
        const char *name;
        QString title;
        std::function<QObject *()> named; ///< what the alert names as its window
        bool withSheet;                   ///< a sheet of the window is open and waits
    };
    const Case cases[] = {
        {"a pane's question names no window", QStringLiteral("Are you sure you want to remove the extension “.bin”?"),
         [] { return nullptr; }, false},
        {"named by a widget inside the window", QStringLiteral("Delete “a.txt” immediately?"), [&] { return field; }, false},
        {"named by the window's QWindow", QStringLiteral("An item named “a.txt” already exists in this location."),
         [&] { return window.windowHandle(); }, false},
        {"a rule's question while its sheet waits", QStringLiteral("Move items out of your home folder?"), [] { return nullptr; }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.withSheet) {
            sheet.setWindowModality(Qt::WindowModal);
            sheet.resize(300, 200);
            sheet.open();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
            ASSERT_TRUE(waitUntil([&] { return QApplication::activeModalWidget() == &sheet; }, 20000));
        }
        Alert alert;
        alert.title = c.title;
        alert.buttons = {QStringLiteral("OK"), QStringLiteral("Cancel")};
        alert.cancelButton = 1;
        alert.window = c.named();
        std::optional<int> answer;
        AlertService::shared().show(alert, nullptr, [&](int button) { answer = button; });
        ASSERT_TRUE(waitUntil([] { return shownBox() != nullptr; }, 20000));
        QMessageBox *box = shownBox();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        QWidget *expected = c.withSheet ? static_cast<QWidget *>(&sheet) : &window;
        ASSERT_NE(box->windowHandle(), nullptr);
        EXPECT_EQ(box->windowHandle()->transientParent(), expected->windowHandle());
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->parentWidget() ? box->parentWidget()->window() : nullptr, expected);
        EXPECT_EQ(QApplication::activeModalWidget(), box) << "the window takes no input while it waits";
        box->reject();
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, 20000));
        EXPECT_EQ(*answer, 1);
        if (c.withSheet)
            sheet.reject();
    }
}

} // namespace
