// The Open With service on a desktop of the test's own: which applications a file gets and in
// which order, the cache and its freshness, the person's mimeapps.list, launching, the
// choosers, the software centre and the submenu's items.

#include "window/OpenWithService.h"

#include "platform/AlertService.h"
#include "platform/Beep.h"
#include "platform/MimeApplications.h"
#include "platform/MimeAppsList.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "window/FileContextMenuModel.h"

#include "support/DesktopSandbox.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVirtualObject>

#include <gtest/gtest.h>

#include <mutex>

#include <sys/stat.h>

namespace wf::test {
namespace {

using App = OpenWithService::App;
using Row = FileContextMenuRow;

// Keeps the order of the apps, so that comparing two id lists checks the ranking as well as the
// membership.
QStringList idsOf(const QList<App> &apps)
{
    QStringList ids;
    for (const App &app : apps)
        ids << app.desktopId;
    return ids;
}

// Gives each test its own desktop directories and file tree. The alert, beep and application
// services are shared by the whole process, so SetUp and TearDown put them back. A test writes
// entries and lists first, then calls reload() on the shared MimeApplications before it looks
// anything up.
class OpenWith : public ::testing::Test
{
protected:
    DesktopSandbox desktop;
    TempTree files;
    QString recorder;   ///< a script that appends each argument it gets, NUL-terminated
    QString recordFile; ///< what it wrote

    void SetUp() override
    {
        // Only the path is made here. The file appears when the recorder first runs, and until
        // then recorded() returns an empty list.
        recordFile = files(QStringLiteral("record"));
        // NUL ends each argument because a path may hold blanks and line breaks but never a NUL.
        // The quoted "$@" keeps the arguments apart as they came, and >> adds to what is there, so
        // a test that launches twice removes the record in between. The arg() call fills %1 and
        // leaves %s alone.
        recorder = files.file(QStringLiteral("bin/record.sh"),
                              QStringLiteral("#!/bin/sh\nprintf '%s\\0' \"$@\" >> '%1'\n").arg(recordFile).toUtf8());
        ::chmod(QFile::encodeName(recorder).constData(), 0755);
        // Beeps and alerts are counted for the whole process, so tests that expect exactly one
        // need to start from zero.
        platform::resetBeepCount();
        platform::AlertService::shared().clearShown();
        platform::MimeApplications::shared().reload();
    }
    void TearDown() override
    {
        // The presenters, answerers and write hooks that tests install may capture locals of the
        // test body by reference. Those locals are gone once the body returns, so no hook may live
        // on into the next test.
        OpenWithService::setChooserPresenter({});
        OpenWithService::setWriteForTesting({});
        OpenWithService::setBusForTesting(QDBusConnection(QString()));
        platform::AlertService::shared().setTestAnswerer({});
        platform::MimeApplications::shared().reload();
    }

    /// An application in the sandbox whose program records its arguments (or runs `program`).
    void writeApp(const QString &id, const QStringList &types, const QString &program = {})
    {
        // The display name is the id without its suffix, so two.desktop shows as "two". %f is the
        // desktop entry code for a single file and passes through arg(), which fills numbered
        // places only. The three values go in with one call, so a percent sign inside one of them
        // is not filled in again.
        const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2 %f\nMimeType=%3;\n")
                                 .arg(QString(id).remove(QStringLiteral(".desktop")), program.isEmpty() ? recorder : program,
                                      types.join(u';'));
        DesktopSandbox::write(desktop.userApplications() + u'/' + id, text.toUtf8());
    }
    QString listPath() const { return desktop.configHome() + QStringLiteral("/mimeapps.list"); }
    void writeList(const QByteArray &text) { DesktopSandbox::write(listPath(), text); }
    // Creates the file as well as naming it, with one byte of content, in the docs folder of the
    // test's tree.
    QUrl fileNamed(const QString &name) { return platform::fileUrl(files.file(QStringLiteral("docs/") + name, "x")); }
    QStringList recorded() const
    {
        QFile file(recordFile);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList args;
        for (const QByteArray &arg : file.readAll().split('\0')) {
            // Each argument ends in NUL, so the split leaves an empty part at the end: "a\0b\0"
            // gives "a", "b" and "". Dropping empty parts also means that an empty argument would
            // not show up here.
            if (!arg.isEmpty())
                args << QString::fromUtf8(arg);
        }
        return args;
    }
    // An independent answer to compare with the service's own. It needs xdg-mime to be installed,
    // so callers ask hasProgram() first. The tool ends its answer with a line break, which
    // trimmed() takes off.
    QString oracleDefault(const QString &type) const
    {
        return QString::fromUtf8(run(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type}).out.trimmed());
    }
};

TEST_F(OpenWith, TheListsFollowTheDefaultsAssociationsAndParentTypes)
{
    const QString own = platform::MimeApplications::ownDesktopId();
    struct Case {
        const char *name;
        // Runs inside the loop, after the directory has been emptied, and not while the table is
        // being built. That way the cases do not see each other's entries.
        std::function<void()> arrange;
        QString file;
        QStringList expected;
        QString expectedDefault = {}; ///< the explicit default xdg-mime and gio name, if any
        QString absent = {};          ///< what gio must not list either
    };
    const QList<Case> cases = {
        {"a default and two other apps: the default first",
         [&] {
             writeApp(QStringLiteral("a.desktop"), {QStringLiteral("text/plain")});
             writeApp(QStringLiteral("b.desktop"), {QStringLiteral("text/plain")});
             writeApp(QStringLiteral("c.desktop"), {QStringLiteral("text/plain")});
             // b.desktop would come second by name. The default moves it to the front, and a and c
             // follow in their order.
             writeList("[Default Applications]\ntext/plain=b.desktop;\n");
         },
         QStringLiteral("notes.txt"), {QStringLiteral("b.desktop"), QStringLiteral("a.desktop"), QStringLiteral("c.desktop")},
         QStringLiteral("b.desktop")},
        {"Wrenfold's own entry as the default: left out",
         [&] {
             writeApp(own, {QStringLiteral("text/plain")});
             writeApp(QStringLiteral("editor.desktop"), {QStringLiteral("text/plain")});
             // The list on disk still names this entry, so the system's tools are expected to
             // report it as the default although the service does not offer it.
             writeList(QStringLiteral("[Default Applications]\ntext/plain=%1;\n").arg(own).toUtf8());
         },
         QStringLiteral("notes.txt"), {QStringLiteral("editor.desktop")}, own},
        {"an added association that also lists the type: once",
         [&] {
             writeApp(QStringLiteral("both.desktop"), {QStringLiteral("text/plain")});
             writeApp(QStringLiteral("other.desktop"), {QStringLiteral("text/plain")});
             // both.desktop qualifies twice, through its own MimeType line and through the added
             // association. It must appear once, at the place the association gives it, ahead of
             // other.desktop.
             writeList("[Added Associations]\ntext/plain=both.desktop;\n");
         },
         QStringLiteral("notes.txt"), {QStringLiteral("both.desktop"), QStringLiteral("other.desktop")}},
        {"a removed association: absent",
         [&] {
             writeApp(QStringLiteral("kept.desktop"), {QStringLiteral("text/plain")});
             writeApp(QStringLiteral("gone.desktop"), {QStringLiteral("text/plain")});
             // gone.desktop still claims the type in its own entry, and the removal in the list
             // has to win over that claim.
             writeList("[Removed Associations]\ntext/plain=gone.desktop;\n");
         },
         QStringLiteral("notes.txt"), {QStringLiteral("kept.desktop")}, {}, QStringLiteral("gone.desktop")},
        {"a parent type's app after the specific ones",
         [&] {
             // The shared MIME database makes text/x-csrc a subclass of text/plain, so an app for
             // plain text can open main.c too. It is written first here, which shows that the
             // order comes from the types and not from the order of writing.
             writeApp(QStringLiteral("plain.desktop"), {QStringLiteral("text/plain")});
             writeApp(QStringLiteral("csource.desktop"), {QStringLiteral("text/x-csrc")});
         },
         QStringLiteral("main.c"), {QStringLiteral("csource.desktop"), QStringLiteral("plain.desktop")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Entries or a list left from the case before would add apps to this one. The directory is
        // made again at once because the removal takes the directory itself along with its
        // contents.
        QDir(desktop.userApplications()).removeRecursively();
        QDir().mkpath(desktop.userApplications());
        QFile::remove(listPath());
        c.arrange();
        // The files were changed directly on disk, so the shared index has to read them again
        // before the lookups.
        platform::MimeApplications::shared().reload();
        const QUrl url = fileNamed(c.file);
        EXPECT_EQ(idsOf(OpenWithService::lookUpApps(url)), c.expected);
        // Goes through the cache, where the line above looks up directly. The first four cases all
        // ask about text/plain and expect different lists, so an answer kept from the case before
        // would fail here.
        EXPECT_EQ(idsOf(OpenWithService::apps(url)), c.expected);
        // The system's own tools read the same files: where a default is named they name it,
        // and gio names nothing a removed association takes away.
        const QString type = *OpenWithService::contentType(url);
        if (!c.expectedDefault.isEmpty() && hasProgram(QStringLiteral("xdg-mime"))) {
            EXPECT_EQ(oracleDefault(type), c.expectedDefault) << "xdg-mime agrees on the default";
        }
        if (hasProgram(QStringLiteral("gio"))) {
            const QByteArray gio = run(QStringLiteral("gio"), {QStringLiteral("mime"), type}).out;
            if (!c.expectedDefault.isEmpty()) {
                // Matches gio's English sentence including its curly quotes, hence the comparison
                // in UTF-8 bytes.
                EXPECT_TRUE(gio.contains(("Default application for “" + type + "”: " + c.expectedDefault).toUtf8())) << gio.constData();
            }
            if (!c.absent.isEmpty()) {
                EXPECT_FALSE(gio.contains(c.absent.toUtf8())) << gio.constData();
            }
        }
    }
}

TEST_F(OpenWith, ADefaultIsWrittenThroughALinkedListThatStaysALink)
{
    writeApp(QStringLiteral("editor.desktop"), {QStringLiteral("text/plain")});
    const QString real = files.file(QStringLiteral("dotfiles/mimeapps.list"), "[Default Applications]\nimage/png=v.desktop;\n");
    ::chmod(QFile::encodeName(real).constData(), 0600);
    // QFile::link does not replace an existing file, so the name has to be free first.
    QFile::remove(listPath());
    ASSERT_TRUE(QFile::link(real, listPath()));
    platform::MimeApplications::shared().reload();
    const App editor = *platform::MimeApplications::shared().application(QStringLiteral("editor.desktop"));
    ASSERT_TRUE(OpenWithService::setDefaultApp(editor, QStringLiteral("text/plain")));
    // A save that renames a new file over the list's path would put a plain file where the link
    // was. The new content has to land in the link's target instead.
    EXPECT_TRUE(QFileInfo(listPath()).isSymLink());
    // The new line goes directly under its group's header, above image/png. The group that was not
    // there is added at the end after a blank line.
    EXPECT_EQ(platform::MimeAppsList::read(real),
              QByteArray("[Default Applications]\ntext/plain=editor.desktop;\nimage/png=v.desktop;\n\n[Added Associations]\ntext/plain=editor.desktop;\n"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &info), 0);
    // The mask drops the file type bits and keeps the permissions. They must still be the 0600 set
    // above, so a private list does not become readable to others through a save.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST_F(OpenWith, TheCacheIsPerTypeOrPerNamelessFileAndFollowsTheDefault)
{
    writeApp(QStringLiteral("one.desktop"), {QStringLiteral("text/plain"), QStringLiteral("application/octet-stream")});
    writeApp(QStringLiteral("two.desktop"), {QStringLiteral("text/plain")});
    writeList("[Default Applications]\ntext/plain=one.desktop;\n");
    platform::MimeApplications::shared().reload();

    // The counter runs on through the whole process, so the test compares differences from this
    // value.
    const int before = OpenWithService::lookUpCountForTesting();
    const QUrl first = fileNamed(QStringLiteral("a.txt"));
    ASSERT_EQ(idsOf(OpenWithService::apps(first)), (QStringList{QStringLiteral("one.desktop"), QStringLiteral("two.desktop")}));
    OpenWithService::apps(fileNamed(QStringLiteral("b.txt")));
    EXPECT_EQ(OpenWithService::lookUpCountForTesting(), before + 1) << "a second file of the type is not looked up again";

    // Files of no known type are kept per URL.
    const QUrl bare = fileNamed(QStringLiteral("blob1"));
    // With no type to serve as the key, two such files cannot share an answer.
    EXPECT_EQ(OpenWithService::contentType(bare), std::nullopt);
    OpenWithService::apps(bare);
    OpenWithService::apps(bare);
    OpenWithService::apps(fileNamed(QStringLiteral("blob2")));
    // One lookup for text/plain, one for blob1 whose second call is answered from the cache, and
    // one for blob2 make three.
    EXPECT_EQ(OpenWithService::lookUpCountForTesting(), before + 3);

    // A default set here shows at once, in the list and in the submenu's mark.
    const std::optional<App> two = platform::MimeApplications::shared().application(QStringLiteral("two.desktop"));
    ASSERT_TRUE(two);
    ASSERT_TRUE(OpenWithService::setDefaultApp(*two, QStringLiteral("text/plain")));
    // There is no reload() in between, so setDefaultApp itself has to make the old cached list
    // invalid. value(0) gives an empty string for an empty list, which fails the comparison
    // without reading out of range.
    EXPECT_EQ(idsOf(OpenWithService::apps(first)).value(0), QStringLiteral("two.desktop"));
    const QList<Row::SubmenuItem> items = FileContextMenuModel::openWithItems(first, false, [] {});
    ASSERT_GE(items.size(), 2);
    EXPECT_EQ(std::get<Row::Action>(items[0]).shortcut, QStringLiteral("default"));
    EXPECT_EQ(std::get<Row::Action>(items[0]).title, QStringLiteral("two"));
    // Only the default carries the mark, so one.desktop must have lost it.
    EXPECT_EQ(std::get<Row::Action>(items[1]).shortcut, QString());

    // Another program changes it: within the lookup's recheck the list follows.
    if (!hasProgram(QStringLiteral("xdg-mime")))
        GTEST_SKIP() << "xdg-mime is missing";
    ASSERT_EQ(run(QStringLiteral("xdg-mime"), {QStringLiteral("default"), QStringLiteral("one.desktop"), QStringLiteral("text/plain")})
                  .exitCode, 0);
    // Nothing in this process announces the change, so the test calls apps() again and again for
    // up to 3.5 seconds until the new order shows.
    EXPECT_TRUE(waitUntil([&] { return idsOf(OpenWithService::apps(first)).value(0) == u"one.desktop"; }, 3500));
}

TEST_F(OpenWith, SettingTheDefaultChangesOnlyItsTwoLinesAndPostsOnce)
{
    writeApp(QStringLiteral("editor.desktop"), {QStringLiteral("text/plain")});
    writeApp(QStringLiteral("viewer.desktop"), {QStringLiteral("text/plain")});
    // Holds what a rewrite could easily lose: two comment styles, an unrelated type, a group the
    // service does not know that uses the same key, and a line with blanks around the equals sign.
    const QByteArray fixture = "# my associations\n"
                               "[Default Applications]\n"
                               "image/png=viewer.desktop;\n"
                               "text/plain=viewer.desktop;\n"
                               "\n"
                               "[Added Associations]\n"
                               "text/plain=viewer.desktop;other.desktop;\n"
                               "; a comment of another style\n"
                               "[Foreign Group]\n"
                               "text/plain=keep.desktop\n"
                               "Key = value with blanks\n";
    writeList(fixture);
    platform::MimeApplications::shared().reload();
    int posts = 0;
    QObject context;
    platform::NotificationCenter::shared().addObserver(QString::fromLatin1(OpenWithService::kDefaultAppChangedName), &context,
                                                       [&](const platform::Notification &) { ++posts; });
    const App editor = *platform::MimeApplications::shared().application(QStringLiteral("editor.desktop"));
    ASSERT_TRUE(OpenWithService::setDefaultApp(editor, QStringLiteral("text/plain")));
    QFile file(listPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> after = file.readAll().split('\n');
    const QList<QByteArray> before = fixture.split('\n');
    // Equal counts mean that no line was added or dropped, which lets the loop below compare line
    // by line.
    ASSERT_EQ(after.size(), before.size());
    QStringList changed;
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (after[i] != before[i])
            changed << QString::fromUtf8(after[i]);
    }
    // The default is replaced outright: viewer.desktop gives way to editor.desktop. In the
    // associations the new app goes to the front and the earlier ones stay behind it in their
    // order.
    EXPECT_EQ(changed, (QStringList{QStringLiteral("text/plain=editor.desktop;"),
                                    QStringLiteral("text/plain=editor.desktop;viewer.desktop;other.desktop;")}));
    EXPECT_EQ(posts, 1);
    if (hasProgram(QStringLiteral("xdg-mime"))) {
        EXPECT_EQ(oracleDefault(QStringLiteral("text/plain")), QStringLiteral("editor.desktop"));
    }

    // A list to create, and groups to add to one that has neither.
    EXPECT_EQ(platform::MimeAppsList::withDefault({}, QStringLiteral("text/plain"), QStringLiteral("e.desktop")),
              QByteArray("[Default Applications]\ntext/plain=e.desktop;\n\n[Added Associations]\ntext/plain=e.desktop;\n"));
    // The input has no line break at its end, and the result gains one before the next group
    // starts. The existing group takes its line at the top, and the new group follows it even
    // though it is the default one.
    EXPECT_EQ(platform::MimeAppsList::withDefault("[Added Associations]\nimage/png=v.desktop;", QStringLiteral("text/plain"),
                                                   QStringLiteral("e.desktop")),
              QByteArray("[Added Associations]\ntext/plain=e.desktop;\nimage/png=v.desktop;\n\n[Default Applications]\ntext/plain=e.desktop;\n"));

    // A write that fails: one alert, nothing posted, the file as it was.
    platform::AlertService::shared().clearShown();
    // Answers the alert with 0 in code, so the test does not wait for a person to press a button.
    platform::AlertService::shared().setTestAnswerer([](const platform::Alert &) { return 0; });
    // A returned text stands for a failed write, and that text is expected as the alert's message
    // below.
    OpenWithService::setWriteForTesting([](const QString &, const QByteArray &) { return std::optional<QString>(QStringLiteral("Permission denied")); });
    // Closing and opening again puts the read position back to the start and reads the file at the
    // path as it is now.
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray kept = file.readAll();
    const App viewer = *platform::MimeApplications::shared().application(QStringLiteral("viewer.desktop"));
    EXPECT_FALSE(OpenWithService::setDefaultApp(viewer, QStringLiteral("text/plain")));
    ASSERT_EQ(platform::AlertService::shared().shownAlerts().size(), 1);
    EXPECT_EQ(platform::AlertService::shared().shownAlerts().first().message, QStringLiteral("Permission denied"));
    // Still the one post from the successful change. Observers must not hear of a default that was
    // not stored.
    EXPECT_EQ(posts, 1);
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), kept);
}

TEST_F(OpenWith, ALaunchHandsTheAppExactlyThePathAndAMissingProgramBeeps)
{
    writeApp(QStringLiteral("rec.desktop"), {QStringLiteral("text/plain")});
    platform::MimeApplications::shared().reload();
    const App rec = *platform::MimeApplications::shared().application(QStringLiteral("rec.desktop"));
    const QString cwd = files.dir(QStringLiteral("cwd"));
    // Names that a shell would split, run or choke on, and one that looks like an option. Each
    // must arrive as a single argument. The last one arrives as a full path, so it does not begin
    // with a dash.
    for (const char *name : {"a b", "it's", "$(touch pwned)", "x;y", "line\nbreak", "-rf"}) {
        SCOPED_TRACE(name);
        QFile::remove(recordFile);
        const QUrl url = fileNamed(QString::fromUtf8(name));
        OpenWithService::open(url, rec);
        // The app runs as a process of its own and writes its record some time after open()
        // returns.
        ASSERT_TRUE(waitUntil([&] { return !recorded().isEmpty(); }, 10000));
        EXPECT_EQ(recorded(), QStringList{platform::localPathOrEmpty(url)});
    }
    EXPECT_FALSE(QFile::exists(files(QStringLiteral("docs/pwned"))));
    EXPECT_FALSE(QFile::exists(cwd + QStringLiteral("/pwned")));
    // The six launches above were all successful, so the counts below start from zero.
    EXPECT_EQ(platform::beepCount(), 0);

    writeApp(QStringLiteral("missing.desktop"), {QStringLiteral("text/plain")}, files(QStringLiteral("no/such/program")));
    platform::MimeApplications::shared().reload();
    OpenWithService::open(fileNamed(QStringLiteral("n.txt")), *platform::MimeApplications::shared().application(QStringLiteral("missing.desktop")));
    // Read straight after open() with no waiting, so a program that cannot be started has to be
    // reported before open() returns.
    EXPECT_EQ(platform::beepCount(), 1);
    App unreadable = rec;
    // The id and the other fields still describe a working app. The beep therefore shows that a
    // launch depends on the entry file at this path and not just on the fields held in memory.
    unreadable.filePath = files(QStringLiteral("gone.desktop"));
    OpenWithService::open(fileNamed(QStringLiteral("n.txt")), unreadable);
    EXPECT_EQ(platform::beepCount(), 2) << "an entry that cannot be read is a failed launch";
}

TEST_F(OpenWith, TheChoosersOpenOrSetTheDefaultAndCancellingDoesNothing)
{
    writeApp(QStringLiteral("rec.desktop"), {QStringLiteral("text/plain")});
    // Claims images only, yet it is expected in the chooser for a text file below, because the
    // chooser offers the installed apps whatever types they list.
    writeApp(QStringLiteral("alt.desktop"), {QStringLiteral("image/png")});
    platform::MimeApplications::shared().reload();
    QList<OpenWithService::ChooserRequest> asked;
    std::optional<QString> answer;
    // Takes the place of the dialog and replies before it returns. With no answer set, or an id
    // that is not on offer, the reply is empty, which means cancelled.
    OpenWithService::setChooserPresenter([&](const OpenWithService::ChooserRequest &request, auto reply) {
        asked << request;
        std::optional<App> chosen;
        for (const App &app : request.apps) {
            if (answer && app.desktopId == *answer)
                chosen = app;
        }
        reply(chosen);
    });
    const QUrl text = fileNamed(QStringLiteral("letter.txt"));

    answer = QStringLiteral("rec.desktop");
    OpenWithService::chooseAppAndOpen(text);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].message, QStringLiteral("Choose an application to open the file:"));
    EXPECT_EQ(asked[0].confirmTitle, QStringLiteral("Open"));
    EXPECT_EQ(idsOf(asked[0].apps), (QStringList{QStringLiteral("alt.desktop"), QStringLiteral("rec.desktop")})) << "by name";
    ASSERT_TRUE(waitUntil([&] { return !recorded().isEmpty(); }, 10000));
    EXPECT_EQ(recorded(), QStringList{platform::localPathOrEmpty(text)});

    // The recorder appends, so the earlier launch would otherwise be taken for one made after the
    // cancelling.
    QFile::remove(recordFile);
    answer.reset();
    OpenWithService::chooseAppAndOpen(text);
    // There is no event to wait for when nothing should happen, so pending background work is
    // finished before the record is checked.
    drainPools();
    EXPECT_TRUE(recorded().isEmpty()) << "cancelled: nothing";

    answer = QStringLiteral("alt.desktop");
    OpenWithService::chooseDefaultApp(text);
    ASSERT_EQ(asked.size(), 3);
    // Uses the readable description of text/plain from the MIME database, not the type's name.
    EXPECT_EQ(asked[2].message, QStringLiteral("Choose the app to open all \u201Cplain text document\u201D files with:"));
    EXPECT_EQ(asked[2].confirmTitle, QStringLiteral("Set Default"));
    // alt.desktop does not list text/plain in its entry. Choosing it is enough to make it the
    // default.
    EXPECT_EQ(platform::MimeApplications::shared().defaultApplication(QStringLiteral("text/plain"))->desktopId,
              QStringLiteral("alt.desktop"));

    OpenWithService::chooseDefaultApp(fileNamed(QStringLiteral("NOTYPE")));
    EXPECT_EQ(asked.size(), 3) << "no chooser for a file of no known type";
    // The refusal beeps. Neither the opening, the cancelling nor the setting of a default before
    // it did, since the count began at zero.
    EXPECT_EQ(platform::beepCount(), 1);
}

/// Records InstallMimeTypes calls, as a software centre takes them.
class FakeSoftwareCentre : public QDBusVirtualObject
{
public:
    QList<QStringList> calls() const
    {
        // Returns a copy made under the lock, so the test can go through it even if a message is
        // being handled on another thread.
        std::lock_guard guard(m_lock);
        return m_calls;
    }
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // Returning false tells Qt that the message was not handled, and Qt then answers the
        // caller with an error.
        if (message.interface() != u"org.freedesktop.PackageKit.Modify2" || message.member() != u"InstallMimeTypes")
            return false;
        {
            std::lock_guard guard(m_lock);
            // Puts both arguments into one flat list, the types first and the interaction text
            // last, so that a call can be compared as a whole.
            m_calls << (message.arguments().value(0).toStringList() << message.arguments().value(1).toString());
        }
        return connection.send(message.createReply());
    }

private:
    mutable std::mutex m_lock;
    QList<QStringList> m_calls;
};

// Separators get a leading bar, so one list of strings shows the order of the rows and also which
// of them are dividers.
QStringList itemIDs(const QList<Row::SubmenuItem> &items)
{
    QStringList ids;
    for (const Row::SubmenuItem &item : items)
        ids << (std::holds_alternative<Row::Action>(item) ? std::get<Row::Action>(item).id : u'|' + std::get<Row::Separator>(item).id);
    return ids;
}

TEST_F(OpenWith, FindAnAppAsksTheSoftwareCentreWhileOneAnswers)
{
    PrivateBus bus;
    if (bus.address().isEmpty())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    // The app and the software centre each have a connection of their own to the same private bus,
    // as two separate programs would.
    QDBusConnection own = bus.connect(QStringLiteral("app"));
    OpenWithService::setBusForTesting(own);
    const QUrl text = fileNamed(QStringLiteral("t.txt"));
    // Nobody owns the service name yet, so the submenu has to leave the row out.
    EXPECT_FALSE(OpenWithService::canSearchAppStore());
    EXPECT_FALSE(itemIDs(FileContextMenuModel::openWithItems(text, false, [] {})).contains(QStringLiteral("open-with-app-store")));

    FakeSoftwareCentre centre;
    QDBusConnection service = bus.connect(QStringLiteral("centre"));
    // The object is in place before the name is claimed, so whoever sees the name can already call
    // the object.
    ASSERT_TRUE(service.registerVirtualObject(QStringLiteral("/org/freedesktop/PackageKit"), &centre));
    ASSERT_TRUE(service.registerService(QString::fromLatin1(OpenWithService::kPackageKitService)));
    int dismissals = 0;
    // The items are built again because the earlier list was made while no centre answered.
    const QList<Row::SubmenuItem> items = FileContextMenuModel::openWithItems(text, false, [&] { ++dismissals; });
    const auto find = std::ranges::find_if(items, [](const Row::SubmenuItem &item) {
        return std::holds_alternative<Row::Action>(item) && std::get<Row::Action>(item).id == u"open-with-app-store";
    });
    ASSERT_NE(find, items.end());
    EXPECT_EQ(std::get<Row::Action>(*find).title, QStringLiteral("Find an App\u2026"));
    std::get<Row::Action>(*find).handler();
    EXPECT_EQ(dismissals, 1);
    // The call travels over the bus to the other connection, so it arrives after the handler has
    // returned.
    ASSERT_TRUE(waitUntil([&] { return !centre.calls().isEmpty(); }));
    EXPECT_EQ(centre.calls().first(), (QStringList{QStringLiteral("text/plain"), QStringLiteral("hide-finished")}));

    // Taken down in order: the centre leaves the bus, then the service lets go of the test's
    // connection, and only then is that connection closed.
    service.unregisterObject(QStringLiteral("/org/freedesktop/PackageKit"));
    service.unregisterService(QString::fromLatin1(OpenWithService::kPackageKitService));
    QDBusConnection::disconnectFromBus(QStringLiteral("centre"));
    OpenWithService::setBusForTesting(QDBusConnection(QString()));
    QDBusConnection::disconnectFromBus(QStringLiteral("app"));
}

TEST_F(OpenWith, TheSubmenuListsTheAppsThenItsFixedRows)
{
    // Folders have the type inode/directory, so they find their apps through the same kind of
    // entry as files do.
    writeApp(QStringLiteral("files.desktop"), {QStringLiteral("inode/directory")});
    writeApp(QStringLiteral("rec.desktop"), {QStringLiteral("text/plain")});
    writeList("[Default Applications]\ntext/plain=rec.desktop;\n");
    platform::MimeApplications::shared().reload();
    // An app row's id holds the full path of its entry file and not just the desktop id.
    const QString entries = desktop.userApplications();
    const struct {
        const char *name;
        QUrl url;
        bool isDirectory;
        // A folder gets no row for choosing a default. A file without apps starts with the
        // footer's divider and keeps both choosers, so an app can still be picked for it.
        QStringList expected;
    } cases[] = {
        {"a file with apps", fileNamed(QStringLiteral("a.txt")), false,
         {QStringLiteral("open-with-") + entries + QStringLiteral("/rec.desktop"), QStringLiteral("|open-with-footer"),
          QStringLiteral("open-with-other"), QStringLiteral("|open-with-default-divider"), QStringLiteral("open-with-choose-default")}},
        {"a folder", platform::fileUrl(files.dir(QStringLiteral("folder"))), true,
         {QStringLiteral("open-with-") + entries + QStringLiteral("/files.desktop"), QStringLiteral("|open-with-footer"),
          QStringLiteral("open-with-other")}},
        {"a file no app opens", fileNamed(QStringLiteral("song.ogg")), false,
         {QStringLiteral("|open-with-footer"), QStringLiteral("open-with-other"), QStringLiteral("|open-with-default-divider"),
          QStringLiteral("open-with-choose-default")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(itemIDs(FileContextMenuModel::openWithItems(c.url, c.isDirectory, [] {})), c.expected) << c.name;
    const QList<Row::SubmenuItem> items = FileContextMenuModel::openWithItems(fileNamed(QStringLiteral("a.txt")), false, [] {});
    const auto &first = std::get<Row::Action>(items[0]);
    EXPECT_EQ(first.symbol, QStringLiteral("app"));
    EXPECT_EQ(first.shortcut, QStringLiteral("default"));
    EXPECT_EQ(first.title, QStringLiteral("rec"));
}

} // namespace
} // namespace wf::test
