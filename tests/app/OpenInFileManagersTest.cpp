// The person's own copies of the "Open in Wrenfold" actions: what is written, where a
// system-wide copy makes one unneeded, modes, and that nothing else is touched. Then the
// General page's row that adds them.

#include "app/OpenInFileManagers.h"

#include "platform/ConnectorPaths.h"
#include "platform/KeyFile.h"
#include "settings/widgets/FolderHandlerSection.h"
#include "settings/widgets/SettingsRow.h"

#include "support/DesktopSandbox.h"
#include "support/FileReplacementCounter.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtWidgets/QPushButton>

#include <QtGui/QAccessible>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace wf::test {
namespace {

mode_t modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class OpenInFileManagersTest : public ::testing::Test
{
protected:
    DesktopSandbox desktop;
    TempTree files;
    QString helper;

    void SetUp() override
    {
        // The helper lies beside wrenfold-mcp; a folder with a space shows the quoting.
        platform::setConnectorExecutableForTesting(files(QStringLiteral("My Apps/libexec/wrenfold/wrenfold-mcp")));
        helper = files(QStringLiteral("My Apps/libexec/wrenfold/wrenfold-open-in"));
    }
    void TearDown() override { platform::setConnectorExecutableForTesting(QString()); }

    QString userPath(const QString &relative) const { return desktop.dataHome() + u'/' + relative; }
    /// What the system-wide data folder would hold after an install naming `program`.
    void installSystemWide(const OpenInFileManagers::Action &action, const QString &program)
    {
        DesktopSandbox::write(desktop.dataDir() + u'/' + action.relativePath, OpenInFileManagers::actionText(action, program));
    }
};

TEST_F(OpenInFileManagersTest, EachActionRunsTheHelperWithItsFieldCode)
{
    const QHash<QString, QString> codes{
        {QStringLiteral("kio/servicemenus/com.fenwickery.wrenfold.open-in.desktop"), QStringLiteral("%F")},
        {QStringLiteral("nemo/actions/com.fenwickery.wrenfold.open-in.nemo_action"), QStringLiteral("%F")},
        {QStringLiteral("nemo/actions/com.fenwickery.wrenfold.open-in-folder.nemo_action"), QStringLiteral("%P")},
        {QStringLiteral("file-manager/actions/com.fenwickery.wrenfold.open-in.desktop"), QStringLiteral("%F")},
    };
    for (const OpenInFileManagers::Action &action : OpenInFileManagers::actions()) {
        SCOPED_TRACE(action.relativePath.toStdString());
        const QByteArray text = OpenInFileManagers::actionText(action, helper);
        EXPECT_FALSE(text.contains("@WF_")) << "every placeholder filled";
        if (action.isScript) {
            EXPECT_EQ(text.split('\n').value(2), "exec '" + QFile::encodeName(helper) + "' \"$@\"");
            continue;
        }
        const platform::KeyFile keys = platform::KeyFile::parse(text);
        std::optional<QString> exec;
        for (const QString &group : {QStringLiteral("Desktop Action openInWrenfold"), QStringLiteral("Nemo Action"),
                                     QStringLiteral("X-Action-Profile openInWrenfold")})
            exec = exec ? exec : keys.value(group, QStringLiteral("Exec"));
        ASSERT_TRUE(exec);
        EXPECT_EQ(*exec, u'"' + helper + QStringLiteral("\" ") + codes.value(action.relativePath));
    }
}

TEST_F(OpenInFileManagersTest, ThePersonsCopiesAreWrittenOnceWithTheirModes)
{
    const QString foreign = DesktopSandbox::write(userPath(QStringLiteral("kio/servicemenus/someone-else.desktop")), "[Desktop Entry]\n");
    const QString script = userPath(QStringLiteral("nautilus/scripts/Open in Wrenfold"));
    EXPECT_FALSE(OpenInFileManagers::isInstalledForUser());
    EXPECT_FALSE(OpenInFileManagers::isAvailable());

    ASSERT_EQ(OpenInFileManagers::installForUser(), std::nullopt);
    for (const OpenInFileManagers::Action &action : OpenInFileManagers::actions()) {
        SCOPED_TRACE(action.relativePath.toStdString());
        EXPECT_EQ(readAll(userPath(action.relativePath)), OpenInFileManagers::actionText(action, helper));
        EXPECT_EQ(modeOf(userPath(action.relativePath)), action.mode);
    }
    EXPECT_EQ(modeOf(userPath(QStringLiteral("kio/servicemenus/com.fenwickery.wrenfold.open-in.desktop"))), 0755u)
        << "Dolphin skips a service menu of the home folder that is not executable";
    EXPECT_EQ(modeOf(script), 0755u);
    EXPECT_TRUE(OpenInFileManagers::isInstalledForUser());
    EXPECT_EQ(readAll(foreign), "[Desktop Entry]\n");

    test::FileReplacementCounter replaced(userPath(QStringLiteral("kio/servicemenus")), QStringLiteral("com.fenwickery.wrenfold.open-in.desktop"));
    ASSERT_EQ(OpenInFileManagers::installForUser(), std::nullopt);
    EXPECT_EQ(replaced.count(), 0) << "a copy already right is not written again";

    // A copy left by a Wrenfold elsewhere is ours by name: it is brought up to date, mode too.
    ::chmod(QFile::encodeName(script).constData(), 0600);
    DesktopSandbox::write(userPath(QStringLiteral("nemo/actions/com.fenwickery.wrenfold.open-in.nemo_action")), "old");
    EXPECT_FALSE(OpenInFileManagers::isInstalledForUser());
    ASSERT_EQ(OpenInFileManagers::installForUser(), std::nullopt);
    EXPECT_EQ(modeOf(script), 0755u);
    EXPECT_TRUE(OpenInFileManagers::isInstalledForUser());
}

TEST_F(OpenInFileManagersTest, ASystemWideCopyForThisHelperNeedsNoCopyOfThePersons)
{
    const QList<OpenInFileManagers::Action> actions = OpenInFileManagers::actions();
    for (const OpenInFileManagers::Action &action : actions) {
        if (!action.perUserOnly)
            installSystemWide(action, helper);
    }
    EXPECT_TRUE(OpenInFileManagers::isInstalledSystemWide());
    EXPECT_TRUE(OpenInFileManagers::isAvailable());
    ASSERT_EQ(OpenInFileManagers::installForUser(), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(userPath(QStringLiteral("nautilus/scripts/Open in Wrenfold")))) << "GNOME Files reads only the person's scripts";
    EXPECT_FALSE(QDir(userPath(QStringLiteral("kio"))).exists());
    EXPECT_FALSE(QDir(userPath(QStringLiteral("nemo"))).exists());

    // A system copy that names another helper (another install of Wrenfold) does not count.
    installSystemWide(actions.first(), QStringLiteral("/opt/other/libexec/wrenfold/wrenfold-open-in"));
    EXPECT_FALSE(OpenInFileManagers::isInstalledSystemWide());
    ASSERT_EQ(OpenInFileManagers::installForUser(), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(userPath(actions.first().relativePath)));
    EXPECT_TRUE(OpenInFileManagers::isInstalledForUser());
}

TEST_F(OpenInFileManagersTest, TheGeneralPagesRowAddsThemAndThenExplainsThem)
{
    FolderHandlerSection section;
    section.show();
    SettingsRow *row = section.row(QStringLiteral("Open in Wrenfold from other file managers"));
    ASSERT_TRUE(row);
    QPushButton *add = section.addToFileManagersButton();
    EXPECT_TRUE(add->isVisible());
    EXPECT_EQ(add->text(), QStringLiteral("Add to File Managers"));
    // A captioned button is read by its caption, the row's title telling what it is about.
    QAccessibleInterface *readable = QAccessible::queryAccessibleInterface(add);
    ASSERT_TRUE(readable);
    EXPECT_EQ(readable->text(QAccessible::Name), QStringLiteral("Add to File Managers"));
    EXPECT_TRUE(readable->text(QAccessible::Description).contains(QStringLiteral("Open in Wrenfold from other file managers")))
        << readable->text(QAccessible::Description).toStdString();
    EXPECT_EQ(row->subtitle(), FolderHandlerSection::openWithSubtitle());

    add->click();
    EXPECT_TRUE(OpenInFileManagers::isInstalledForUser());
    EXPECT_FALSE(add->isVisible());
    EXPECT_EQ(row->subtitle(),
              QStringLiteral("Right-click a file or folder in Dolphin, Nemo, GNOME Files and others and choose Open in Wrenfold."));

    FolderHandlerSection again;
    again.show();
    EXPECT_FALSE(again.addToFileManagersButton()->isVisible()) << "read again when shown";
}

} // namespace
} // namespace wf::test
