// wrenfold-open-in as the file managers run it: a child process whose wrenfold: URLs reach a
// recording handler through the real xdg-open (the handler chosen with xdg-mime in folders of
// the test's own), or, without xdg-open, the app beside it.

#include "app/AppDelegate.h"
#include "platform/Paths.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace wf::test {
namespace {

class OpenInHelperTest : public ::testing::Test
{
protected:
    TempTree tree;
    QString records = tree.dir(QStringLiteral("records"));
    QString items = tree.dir(QStringLiteral("items"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
            GTEST_SKIP() << "needs xdg-utils";
        const QString recorder = tree.file(QStringLiteral("bin/recorder"),
                                           QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1/urls'\n"
                                                          "printf '%s\\n' \"$XDG_ACTIVATION_TOKEN\" >> '%1/tokens'\n")
                                               .arg(records)
                                               .toUtf8());
        QFile::setPermissions(recorder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        tree.file(QStringLiteral("data/applications/wf-recorder.desktop"),
                  QStringLiteral("[Desktop Entry]\nType=Application\nName=Recorder\nExec=%1 %u\nMimeType=x-scheme-handler/wrenfold;\n")
                      .arg(recorder)
                      .toUtf8());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), tree(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), tree.dir(QStringLiteral("no-system-data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), tree.dir(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), tree.dir(QStringLiteral("no-system-config")));
        // The desktop's own opener is the generic one, which asks xdg-mime for the handler; it
        // looks for a display only to know that a graphical handler may run.
        for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "BROWSER",
                                 "NAUTILUS_SCRIPT_CURRENT_URI", "XDG_ACTIVATION_TOKEN"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
        QProcess mime;
        mime.setProcessEnvironment(environment);
        mime.start(QStringLiteral("xdg-mime"), {QStringLiteral("default"), QStringLiteral("wf-recorder.desktop"),
                                                QStringLiteral("x-scheme-handler/wrenfold")});
        ASSERT_TRUE(mime.waitForFinished(30000));
        ASSERT_EQ(mime.exitCode(), 0) << mime.readAllStandardError().constData();
    }

    /// Runs the helper with `arguments` (bytes, as a file manager passes them) in `folder`.
    /// xargs hands them on byte for byte, which a QString argument list cannot do for a name
    /// that is not UTF-8.
    void runHelper(const QList<QByteArray> &arguments, const QString &folder = QString(),
                   const QProcessEnvironment &env = QProcessEnvironment())
    {
        QByteArray list;
        for (const QByteArray &argument : arguments)
            list += argument + '\0';
        const QString listFile = tree.file(QStringLiteral("helper-arguments"), list);
        QProcess helper;
        helper.setProcessEnvironment(env.isEmpty() ? environment : env);
        helper.setWorkingDirectory(folder.isEmpty() ? tree.path() : folder);
        helper.start(QStringLiteral("/usr/bin/xargs"), {QStringLiteral("-0"), QStringLiteral("-a"), listFile, QStringLiteral(WF_OPEN_IN_HELPER)});
        ASSERT_TRUE(helper.waitForFinished(60000));
        EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().constData();
    }

    QList<QByteArray> lines(const char *name) const
    {
        QFile file(records + u'/' + QLatin1String(name));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> result = file.readAll().split('\n');
        if (!result.isEmpty() && result.last().isEmpty())
            result.removeLast();
        return result;
    }
    /// The URLs the handler was given, once `count` of them have come.
    QList<QByteArray> urls(qsizetype count)
    {
        waitUntil([&] { return lines("urls").size() >= count; }, 30000);
        return lines("urls");
    }
    void forget() { QFile::remove(records + QStringLiteral("/urls")); QFile::remove(records + QStringLiteral("/tokens")); }

    QByteArray bytes(const QString &path) const { return *platform::nativePath(path); }
    QByteArray url(const QString &folder) const { return "wrenfold://open?path=" + bytes(folder); }
};

TEST_F(OpenInHelperTest, EachItemOpensItsFolderOnce)
{
    const QString docs = tree.dir(QStringLiteral("items/Docs"));
    const QString a = tree.file(QStringLiteral("items/Docs/a.txt"));
    const QString b = tree.file(QStringLiteral("items/Docs/b.txt"));
    const QString beside = tree.file(QStringLiteral("items/c.txt"));
    tree.symlink(QStringLiteral("items/link-to-docs"), docs);
    struct Case {
        const char *name;
        QList<QByteArray> arguments;
        QList<QByteArray> expected;
    };
    const QList<Case> cases{
        {"two files in one folder", {bytes(a), bytes(b)}, {url(docs)}},
        {"a folder and a file beside it", {bytes(docs), bytes(beside)}, {url(docs), url(items)}},
        {"the root", {"/"}, {"wrenfold://open?path=/"}},
        {"a missing folder named with its slash", {bytes(items) + "/x/"}, {url(items + QStringLiteral("/x"))}},
        {"a missing file", {bytes(items) + "/gone.txt"}, {url(items)}},
        {"a file URL", {"file://" + bytes(docs) + "/a.txt"}, {url(docs)}},
        {"a link to a folder is that folder", {bytes(items) + "/link-to-docs"}, {url(items + QStringLiteral("/link-to-docs"))}},
        {"dots and doubled slashes", {bytes(items) + "//Docs/./../Docs/a.txt", bytes(docs) + "/"}, {url(docs)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        forget();
        runHelper(c.arguments);
        EXPECT_EQ(urls(c.expected.size()), c.expected);
    }
}

TEST_F(OpenInHelperTest, ARelativeItemIsTakenFromTheFolderItRunsIn)
{
    tree.file(QStringLiteral("items/Docs/a.txt"));
    runHelper({"Docs/a.txt"}, items);
    EXPECT_EQ(urls(1), QList<QByteArray>{url(items + QStringLiteral("/Docs"))});
}

TEST_F(OpenInHelperTest, WithoutArgumentsTheScriptsFolderOrNothing)
{
    const QString docs = tree.dir(QStringLiteral("items/My Docs"));
    QProcessEnvironment withFolder = environment;
    withFolder.insert(QStringLiteral("NAUTILUS_SCRIPT_CURRENT_URI"), QStringLiteral("file://") + QUrl::toPercentEncoding(docs, "/"));
    runHelper({}, QString(), withFolder);
    EXPECT_EQ(urls(1), QList<QByteArray>{url(tree.path() + QStringLiteral("/items/My%20Docs"))});

    forget();
    runHelper({});
    // The helper has ended; a URL it handed on would have reached the handler by the time a
    // second run's does.
    runHelper({bytes(docs)});
    EXPECT_EQ(urls(1), QList<QByteArray>{url(tree.path() + QStringLiteral("/items/My%20Docs"))}) << "nothing from the run without items";
}

TEST_F(OpenInHelperTest, TheActivationTokenReachesTheHandler)
{
    QProcessEnvironment withToken = environment;
    withToken.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("token-from-dolphin_42"));
    runHelper({bytes(items)}, QString(), withToken);
    ASSERT_EQ(urls(1).size(), 1);
    EXPECT_EQ(lines("tokens"), QList<QByteArray>{"token-from-dolphin_42"});
}

TEST_F(OpenInHelperTest, EveryNameComesBackAsExactlyThatFolder)
{
    const QList<QByteArray> names{"with space", "hash#", "question?", "and&", "equals=", "plus+", "per%cent", "caf\xc3\xa9",
                                  "latin1-\xe9", "%41"};
    for (const QByteArray &name : names) {
        SCOPED_TRACE(name.toHex().constData());
        forget();
        const QByteArray folder = bytes(items) + '/' + name;
        ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
        runHelper({folder + "/"});
        const QList<QByteArray> got = urls(1);
        ASSERT_EQ(got.size(), 1);
        for (const char c : got.first())
            EXPECT_TRUE(QByteArrayView("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~/:?=%").contains(c))
                << "an unencoded " << c;
        EXPECT_EQ(AppDelegate::openRouteFolder(QUrl(QString::fromLatin1(got.first()))),
                  platform::fileUrl(platform::pathFromNative(folder)));
    }
}

TEST_F(OpenInHelperTest, WithoutXdgOpenTheAppBesideItTakesEveryUrlInOneStart)
{
    const QString helper = tree(QStringLiteral("install/libexec/wrenfold/wrenfold-open-in"));
    QDir().mkpath(tree(QStringLiteral("install/libexec/wrenfold")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(WF_OPEN_IN_HELPER), helper));
    const QString app = tree.file(QStringLiteral("install/bin/wrenfold"),
                                  QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1/app-args'; done\n"
                                                 "echo start >> '%1/app-starts'\n")
                                      .arg(records)
                                      .toUtf8());
    QFile::setPermissions(app, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString one = tree.dir(QStringLiteral("items/one"));
    const QString two = tree.dir(QStringLiteral("items/two"));

    QProcessEnvironment noOpener = environment;
    noOpener.insert(QStringLiteral("PATH"), tree.dir(QStringLiteral("empty-path")));
    QProcess run;
    run.setProcessEnvironment(noOpener);
    run.start(helper, {one, two});
    ASSERT_TRUE(run.waitForFinished(60000));
    EXPECT_EQ(run.exitCode(), 0);
    ASSERT_TRUE(waitUntil([&] { return lines("app-starts").size() == 1; }, 30000));
    EXPECT_EQ(lines("app-args"), (QList<QByteArray>{url(one), url(two)}));
    EXPECT_TRUE(lines("urls").isEmpty());
}

} // namespace
} // namespace wf::test

namespace wf::test {
namespace {

// What `cmake --install` puts in the system's data folders names the installed helper.
TEST(OpenInActions, TheBuiltActionsNameTheInstalledHelper)
{
    const QList<std::pair<const char *, const char *>> files{
        {"kio/com.fenwickery.wrenfold.open-in.desktop", "%F"},
        {"nemo/com.fenwickery.wrenfold.open-in.nemo_action", "%F"},
        {"nemo/com.fenwickery.wrenfold.open-in-folder.nemo_action", "%P"},
        {"file-manager/com.fenwickery.wrenfold.open-in.desktop", "%F"},
    };
    for (const auto &[name, code] : files) {
        SCOPED_TRACE(name);
        QFile file(QStringLiteral(WF_BINARY_DIR "/data/open-in/") + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        const QList<QByteArray> lines = text.split('\n');
        const auto exec = std::find_if(lines.cbegin(), lines.cend(), [](const QByteArray &line) { return line.startsWith("Exec="); });
        ASSERT_NE(exec, lines.cend());
        EXPECT_EQ(*exec, QByteArray("Exec=" WF_INSTALLED_OPEN_IN_HELPER " ") + code);
        EXPECT_TRUE(text.contains("Open in Wrenfold"));
        EXPECT_TRUE(text.contains("com.fenwickery.wrenfold\n")) << "the app's icon";
    }
}

} // namespace
} // namespace wf::test
