// Get Info's "Open with" on a desktop of the test's own: the applications listed under the
// extension's heading with the default checked, choosing another making it the default of the
// type, and the states in which there is nothing to choose.

#include "inspect/widgets/OpenWithMenu.h"

#include "platform/MimeApplications.h"
#include "platform/MimeAppsList.h"
#include "platform/Paths.h"

#include "support/DesktopSandbox.h"
#include "support/TestSupport.h"

#include <QtCore/QTimer>
#include <QtGui/QAccessible>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QMenu>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

class OpenWithMenuTest : public ::testing::Test
{
protected:
    DesktopSandbox desktop;
    TempTree files;

    void SetUp() override { platform::MimeApplications::shared().reload(); }
    void TearDown() override { platform::MimeApplications::shared().reload(); }

    void writeList(const QByteArray &text) { DesktopSandbox::write(listPath(), text); }
    /// "<name>.desktop", named `name`, opening plain text.
    void writeApp(const QString &name)
    {
        DesktopSandbox::write(desktop.userApplications() + u'/' + name + QStringLiteral(".desktop"),
                              QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=true %f\nMimeType=text/plain;\n")
                                  .arg(name)
                                  .toUtf8());
    }
    QString listPath() const { return desktop.configHome() + QStringLiteral("/mimeapps.list"); }

    /// A menu for a file, once it has read its applications.
    std::unique_ptr<OpenWithMenu> menuFor(const QString &name)
    {
        platform::MimeApplications::shared().reload();
        auto menu = std::make_unique<OpenWithMenu>(platform::fileUrl(files.file(name, "x")));
        bool read = false;
        QObject::connect(menu.get(), &OpenWithMenu::appsRead, [&read] { read = true; });
        EXPECT_TRUE(waitUntil([&] { return read; }, 20000));
        return menu;
    }
    static QStringList rows(const OpenWithMenu &menu)
    {
        QStringList texts;
        for (const QAction *action : menu.list()->actions())
            texts << (action->isSeparator() ? QStringLiteral("# ") + action->text()
                                            : action->text() + (action->isChecked() ? QStringLiteral(" ✓") : QString()));
        return texts;
    }
};

} // namespace

TEST_F(OpenWithMenuTest, ChoosingAnotherApplicationMakesItTheDefaultOfTheType)
{
    writeApp(QStringLiteral("Editor"));
    writeApp(QStringLiteral("Writer"));
    writeList("[Default Applications]\ntext/plain=Editor.desktop;\n");
    auto menu = menuFor(QStringLiteral("report.txt"));
    EXPECT_EQ(menu->label(), QStringLiteral("Editor"));
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_EQ(rows(*menu), (QStringList{QStringLiteral("# Open all .txt files with"), QStringLiteral("Editor ✓"), QStringLiteral("Writer")}));
    EXPECT_FALSE(menu->list()->accessibleName().isEmpty());

    bool read = false;
    QObject::connect(menu.get(), &OpenWithMenu::appsRead, [&read] { read = true; });
    menu->list()->actions().last()->trigger();
    ASSERT_TRUE(waitUntil([&] { return read; }, 20000));
    EXPECT_TRUE(platform::MimeAppsList::read(listPath()).contains("text/plain=Writer.desktop;"));
    EXPECT_EQ(menu->label(), QStringLiteral("Writer")) << "what the desktop now uses";
    EXPECT_EQ(rows(*menu), (QStringList{QStringLiteral("# Open all .txt files with"), QStringLiteral("Writer ✓"), QStringLiteral("Editor")}))
        << "the default first";

    // The default chosen again: nothing is written.
    const QByteArray before = platform::MimeAppsList::read(listPath());
    menu->choose(*menu->current());
    EXPECT_EQ(platform::MimeAppsList::read(listPath()), before);
}

TEST_F(OpenWithMenuTest, WhatThereIsToChoose)
{
    struct Case {
        const char *name;
        const char *file;
        QStringList apps;  ///< names of applications that open plain text
        QByteArray list;
        QString label;
        bool enabled;
        int rows;          ///< the heading and the applications
    };
    const Case cases[] = {
        {"the one application is the default", "a.txt", {QStringLiteral("Only")},
         "[Default Applications]\ntext/plain=Only.desktop;\n", QStringLiteral("Only"), false, 2},
        {"one application and no default", "a.txt", {QStringLiteral("Only")}, "", QStringLiteral("Only"), false, 2},
        {"nothing opens it: the heading alone", "a.txt", {}, "", QStringLiteral("No default app"), true, 1},
        {"no extension", "notes-2026", {QStringLiteral("Only")}, "", QStringLiteral("No default app"), true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(desktop.userApplications()).removeRecursively();
        QDir().mkpath(desktop.userApplications());
        for (const QString &app : c.apps)
            writeApp(app);
        writeList(c.list);
        auto menu = menuFor(QString::fromLatin1(c.file));
        EXPECT_EQ(menu->label(), c.label);
        EXPECT_EQ(menu->isEnabled(), c.enabled);
        EXPECT_EQ(menu->list()->actions().size(), c.rows);
    }
}

TEST_F(OpenWithMenuTest, TheKeyboardOpensItAndAScreenReaderReadsItsRowsAsCheckableMenuItems)
{
    writeApp(QStringLiteral("Editor"));
    writeApp(QStringLiteral("Writer"));
    writeList("[Default Applications]\ntext/plain=Editor.desktop;\n");
    auto menu = menuFor(QStringLiteral("report.txt"));
    menu->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu.get()));

    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(menu.get());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->role(), QAccessible::ButtonMenu);
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("Open with"));
    EXPECT_TRUE(menu->focusPolicy() & Qt::TabFocus);

    // The list runs its own loop while open: it is read from inside it, then closed.
    QStringList read;
    QAccessible::Role listRole = QAccessible::NoRole;
    QTimer reader;
    reader.setInterval(10);
    QObject::connect(&reader, &QTimer::timeout, [&] {
        if (!menu->list()->isVisible())
            return;
        reader.stop();
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(menu->list());
        listRole = list->role();
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface *row = list->child(i);
            if (row->role() == QAccessible::MenuItem && row->state().checkable)
                read << row->text(QAccessible::Name) + (row->state().checked ? QStringLiteral(" ✓") : QString());
        }
        menu->list()->close();
    });
    reader.start();
    menu->setFocus(Qt::TabFocusReason);
    QTest::keyClick(menu.get(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return !reader.isActive(); })) << "Space opens the list";
    EXPECT_EQ(listRole, QAccessible::PopupMenu);
    EXPECT_EQ(read, (QStringList{QStringLiteral("Editor ✓"), QStringLiteral("Writer")}));
}

// A long application name is elided to the row's room: the button never widens Get Info's
// rows past its panel, and the name stays whole for a screen reader.
TEST_F(OpenWithMenuTest, ALongApplicationNameFitsTheRow)
{
    const QString name = QStringLiteral("An Editor Whose Name Runs On For Sixty Characters In All Here");
    ASSERT_EQ(name.size(), 61);
    writeApp(name);
    writeList("[Default Applications]\ntext/plain=" + name.toUtf8() + ".desktop;\n");
    auto menu = menuFor(QStringLiteral("report.txt"));
    ASSERT_EQ(menu->label(), name);
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    layout->setContentsMargins(18, 0, 18, 0);
    layout->addWidget(menu.get());
    row.setFixedWidth(360);
    row.show();
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    EXPECT_LE(row.minimumSizeHint().width(), 360);
    EXPECT_LE(menu->geometry().right(), 360 - 18);
    EXPECT_LT(menu->minimumSizeHint().width(), menu->sizeHint().width());
    layout->removeWidget(menu.get());
    menu->setParent(nullptr);
}

} // namespace wf::test
