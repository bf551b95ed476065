// An alert that asks for a line of text: the service hands the answer's text back from a test
// answerer and from a presenter that knows only buttons; the dialog shows the field focused,
// holding the proposed text, and answers what was typed.

#include "platform/AlertService.h"
#include "ui/widgets/DialogAlertPresenter.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::platform;

namespace {

Alert naming()
{
    Alert alert;
    alert.title = QStringLiteral("Name it");
    alert.message = QStringLiteral("A name for the search.");
    alert.buttons = {QStringLiteral("Save"), QStringLiteral("Cancel")};
    alert.cancelButton = 1;
    alert.textField = Alert::TextField{QStringLiteral("Images, .pdf"), 240};
    return alert;
}

std::optional<AlertAnswer> ask(const Alert &alert)
{
    std::optional<AlertAnswer> answer;
    AlertService::shared().showAsking(alert, nullptr, [&](const AlertAnswer &given) { answer = given; });
    QCoreApplication::processEvents();
    return answer;
}

class AlertTextFieldTest : public testing::Test
{
protected:
    void TearDown() override
    {
        AlertService::shared().setTestAnswerer({});
        AlertService::shared().setPresenter({});
    }
};

} // namespace

TEST_F(AlertTextFieldTest, TheAnswerCarriesTheText)
{
    AlertService::shared().setTestTextAnswerer([](const Alert &) { return AlertAnswer{0, QStringLiteral("Holiday")}; });
    std::optional<AlertAnswer> answer = ask(naming());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->button, 0);
    EXPECT_EQ(answer->text, QStringLiteral("Holiday"));

    AlertService::shared().setTestAnswerer([](const Alert &) { return 1; });
    answer = ask(naming());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->button, 1);
    EXPECT_EQ(answer->text, QStringLiteral("Images, .pdf")) << "an answerer of buttons leaves the proposed text";
}

TEST_F(AlertTextFieldTest, TheDialogShowsTheFieldFocusedAndAnswersWhatWasTyped)
{
    installDialogAlertPresenter();
    QWidget window;
    window.resize(500, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Alert alert = naming();
    alert.window = &window;
    std::optional<AlertAnswer> answer;
    AlertService::shared().showAsking(alert, nullptr, [&](const AlertAnswer &given) { answer = given; });
    QInputDialog *box = window.findChild<QInputDialog *>();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    QLineEdit *field = box->findChild<QLineEdit *>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("Images, .pdf"));
    EXPECT_EQ(field->width(), 240);
    EXPECT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    const QString shots = qEnvironmentVariable("WF_SHOTS");
    if (!shots.isEmpty())
        box->grab().save(shots + QStringLiteral("/alert-field.png"));
    field->setText(QStringLiteral("Typed"));
    QPushButton *save = nullptr;
    for (QPushButton *button : box->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("Save"))
            save = button;
    }
    ASSERT_NE(save, nullptr);
    save->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->button, 0);
    EXPECT_EQ(answer->text, QStringLiteral("Typed"));
}

TEST_F(AlertTextFieldTest, AMaskedFieldShowsDotsAndTheRecordKeepsNoAnswer)
{
    installDialogAlertPresenter();
    AlertService::shared().clearShown();
    QWidget window;
    window.resize(500, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Alert alert;
    alert.title = QStringLiteral("“photos.zip” is protected with a password");
    alert.message = QStringLiteral("Enter its password to see what’s inside.");
    alert.buttons = {QStringLiteral("Open"), QStringLiteral("Cancel")};
    alert.cancelButton = 1;
    Alert::TextField field;
    field.width = 260;
    field.masked = true;
    field.objectName = QStringLiteral("archive.password");
    alert.textField = field;
    alert.window = &window;
    std::optional<AlertAnswer> answer;
    AlertService::shared().showAsking(alert, nullptr, [&](const AlertAnswer &given) { answer = given; });
    QInputDialog *box = window.findChild<QInputDialog *>();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
    QLineEdit *line = box->findChild<QLineEdit *>(QStringLiteral("archive.password"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->echoMode(), QLineEdit::Password);
    EXPECT_EQ(line->size(), QSize(260, 24));
    EXPECT_FALSE(line->accessibleName().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return line->hasFocus(); }));
    QTest::keyClicks(line, QStringLiteral("hunter2"));
    const QString shots = qEnvironmentVariable("WF_SHOTS");
    if (!shots.isEmpty())
        box->grab().save(shots + QStringLiteral("/alert-password.png"));
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->button, 0);
    EXPECT_EQ(answer->text, QStringLiteral("hunter2"));
    for (const Alert &shown : AlertService::shared().shownAlerts())
        EXPECT_TRUE(shown.textField->initialText.isEmpty());
}
