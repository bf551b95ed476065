// The look-ups the suggestions weigh, against real files: desktop entries, AppImages and a
// dpkg status file of the test's own, a recent-files list in the desktop's format with access
// times set by touch, zips made by zip and by Python (hostile names included), and a tiny
// Flatpak runtime installed into a private installation.

#include "diskspace/SpaceSuggestions.h"

#include "model/RecentlyUsedList.h"
#include "platform/Paths.h"

#include "support/DesktopSandbox.h"
#include "support/RecentlyUsedFiles.h"
#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <signal.h>

namespace wf::test {
namespace {

using Lookups = SpaceSuggestions;

/// A sandboxed desktop, home and system lists, with the look-ups pointed at them.
class SuggestionLookupsTest : public ::testing::Test
{
protected:
    DesktopSandbox desktop;
    TempTree tree;
    Lookups::LookupPaths paths;

    void SetUp() override
    {
        tree.dir(QStringLiteral("home/Applications"));
        paths.dpkgStatus = tree.file(QStringLiteral("status"));
        paths.systemExportFolders = {tree.dir(QStringLiteral("var/flatpak/exports/share/applications")),
                                     tree.dir(QStringLiteral("var/snapd/desktop/applications"))};
        Lookups::setLookupPathsForTesting(paths);
        RecentlyUsedList::forgetAll();
    }
    void TearDown() override
    {
        Lookups::setLookupPathsForTesting({});
        RecentlyUsedList::forgetAll();
    }
    void usePaths() { Lookups::setLookupPathsForTesting(paths); }
    QString home() const { return tree(QStringLiteral("home")); }
    QUrl homeUrl() const { return platform::fileUrl(home()); }
};

} // namespace

TEST_F(SuggestionLookupsTest, InstalledNamesComeFromEntriesAppImagesAndInstalledPackagesOnly)
{
    DesktopSandbox::write(desktop.userApplications() + QStringLiteral("/acme.desktop"),
                          "[Desktop Entry]\nType=Application\nName[fr]=Éditeur Acme\nName=Acme Editor\nExec=acme\n");
    DesktopSandbox::write(desktop.systemApplications() + QStringLiteral("/org.example.Vex.desktop"),
                          "[Desktop Entry]\nType=Application\nName=Vex\nNoDisplay=true\nExec=vex\n");
    DesktopSandbox::write(desktop.dataHome() + QStringLiteral("/flatpak/exports/share/applications/com.example.Flat.desktop"),
                          "[Desktop Entry]\nType=Application\nName=Flat Thing\nExec=flat\n");
    DesktopSandbox::write(paths.systemExportFolders[1] + QStringLiteral("/snappy_snappy.desktop"),
                          "[Desktop Entry]\nType=Application\nName=Snappy\nExec=snappy\n");
    tree.file(QStringLiteral("home/Applications/Tool-1.2-x86_64.AppImage"), "ELF");
    tree.file(QStringLiteral("home/Applications/readme.txt"), "not an app");
    tree.file(QStringLiteral("status"), "Package: kept\nStatus: install ok installed\nVersion: 1\n\n"
                                        "Package: removed\nStatus: deinstall ok config-files\n\n"
                                        "Package: unpacked\nStatus: install ok unpacked\n"
                                        "Description: a line\n continued\n\n"
                                        "Package: last\nStatus: install ok installed\n");

    const QStringList names = Lookups::installedAppNames(homeUrl());
    struct Row {
        const char *name;
        bool present;
    };
    const Row rows[] = {
        {"Acme Editor", true},       {"acme", true},           {"Éditeur Acme", false},
        {"Vex", true},               {"org.example.Vex", true}, {"Flat Thing", true},
        {"com.example.Flat", true},  {"Flat", true},           {"Snappy", true},
        {"snappy_snappy", true},     {"Tool-1.2-x86_64", true}, {"readme", false},
        {"kept", true},              {"last", true},           {"removed", false},
        {"unpacked", false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(names.contains(QString::fromUtf8(row.name)), row.present) << row.name << "\n" << names.join(u'|').toStdString();
    EXPECT_EQ(names.count(QStringLiteral("Vex")), 2) << "the name, and the last part of the id";
    // Entries first, in their folders' order, then AppImages, then packages.
    EXPECT_LT(names.indexOf(QStringLiteral("acme")), names.indexOf(QStringLiteral("Tool-1.2-x86_64")));
    EXPECT_LT(names.indexOf(QStringLiteral("Tool-1.2-x86_64")), names.indexOf(QStringLiteral("kept")));
}

// Reading as another user needs a second process: the test binary runs this under setpriv.
TEST(SuggestionLookupsHelper, DISABLED_PrintInstalledNames)
{
    Lookups::LookupPaths none;
    none.dpkgStatus = {};
    none.systemExportFolders = {};
    Lookups::setLookupPathsForTesting(none);
    const QStringList names = Lookups::installedAppNames(platform::fileUrl(qEnvironmentVariable("WF_HOME")));
    Lookups::setLookupPathsForTesting({});
    printf("WFRESULT %s\n", names.join(u'|').toUtf8().constData());
}

TEST_F(SuggestionLookupsTest, AnUnreadableApplicationsFolderAddsNothingAndTheRestStillCount)
{
    const NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(nobody.skipReason());
    const QString base = nobody.folder();
    for (const char *folder : {"closed", "open"})
        QDir().mkpath(base + QStringLiteral("/%1/applications").arg(QLatin1String(folder)));
    DesktopSandbox::write(base + QStringLiteral("/closed/applications/secret.desktop"), "[Desktop Entry]\nName=Secret\n");
    DesktopSandbox::write(base + QStringLiteral("/open/applications/visible.desktop"), "[Desktop Entry]\nName=Visible\n");
    QDir().mkpath(base + QStringLiteral("/home"));
    for (const char *path : {"", "/closed", "/open", "/open/applications", "/home"})
        ::chmod((base + QLatin1String(path)).toUtf8().constData(), 0755);
    ::chmod((base + QStringLiteral("/closed/applications")).toUtf8().constData(), 0700);

    const ProcessResult helper = nobody.runSelf(
        {QStringLiteral("--gtest_also_run_disabled_tests"),
         QStringLiteral("--gtest_filter=SuggestionLookupsHelper.DISABLED_PrintInstalledNames")},
        {{"XDG_DATA_HOME", base + QStringLiteral("/closed")},
         {"XDG_DATA_DIRS", base + QStringLiteral("/open")},
         {"WF_HOME", base + QStringLiteral("/home")}});
    QString printed;
    for (const QByteArray &line : helper.out.split('\n')) {
        if (line.startsWith("WFRESULT "))
            printed = QString::fromUtf8(line.mid(9));
    }
    ASSERT_FALSE(printed.isEmpty()) << helper.out.constData() << helper.err.constData();
    const QStringList names = printed.split(u'|');
    EXPECT_TRUE(names.contains(QStringLiteral("Visible"))) << printed.toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("Secret"))) << printed.toStdString();
}

TEST_F(SuggestionLookupsTest, LastUsedIsTheLaterOfTheListedUseAndTheAccessTime)
{
    const QDateTime early = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    const QDateTime late = QDateTime(QDate(2026, 9, 1), QTime(10, 0), Qt::UTC);
    const auto touchAccess = [](const QString &path, const QDateTime &when, bool link = false) {
        QStringList arguments{QStringLiteral("-a")};
        if (link)
            arguments << QStringLiteral("-h");
        arguments << QStringLiteral("-d") << when.toString(Qt::ISODate) << path;
        ASSERT_EQ(run(QStringLiteral("touch"), arguments).exitCode, 0);
    };
    const QString visitedLater = tree.file(QStringLiteral("home/visited.txt"), "x");
    const QString accessedLater = tree.file(QStringLiteral("home/accessed.txt"), "x");
    const QString unlisted = tree.file(QStringLiteral("home/unlisted.txt"), "x");
    const QString target = tree.file(QStringLiteral("home/target.txt"), "x");
    const QString link = tree.symlink(QStringLiteral("home/link.txt"), target);
    const QString dotted = tree.file(QStringLiteral("home/b.txt"), "x");
    tree.dir(QStringLiteral("home/a"));
    const QString inA = tree.file(QStringLiteral("home/a/b.txt"), "x");
    for (const QString &path : {visitedLater, unlisted, dotted, inA})
        touchAccess(path, early);
    touchAccess(accessedLater, late);
    touchAccess(target, late);
    touchAccess(link, early, true);

    QByteArray xbel = recentlyUsedXbel({RecentBookmark(visitedLater, late), RecentBookmark(accessedLater, early),
                                        RecentBookmark(home() + QStringLiteral("/placeholder.txt"), late)});
    // An href with a step up, as a program may write it (our own URLs are canonical).
    xbel.replace("/placeholder.txt", "/a/../b.txt");
    DesktopSandbox::write(RecentlyUsedList::defaultPath(), xbel);
    const auto lastUsed = Lookups::lastUsedLookup();

    struct Row {
        const char *name;
        QString path;
        QDateTime expected;
    };
    const Row rows[] = {
        {"listed, visited after its access", visitedLater, late},
        {"accessed after its listed use", accessedLater, late},
        {"not listed: its access", unlisted, early},
        {"a link: its own access, not its target's", link, early},
        {"a listed '..' counts for where it leads", dotted, late},
        {"…and not for the folder it passes", inA, early},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<QDateTime> date = lastUsed(platform::fileUrl(row.path));
        ASSERT_TRUE(date.has_value());
        EXPECT_EQ(date->toSecsSinceEpoch(), row.expected.toSecsSinceEpoch()) << date->toString(Qt::ISODate).toStdString();
    }
    EXPECT_FALSE(lastUsed(platform::fileUrl(tree(QStringLiteral("home/missing.txt")))).has_value());
    EXPECT_FALSE(lastUsed(QUrl(QStringLiteral("sftp://host/file"))).has_value());
}

TEST_F(SuggestionLookupsTest, ADamagedRecentListKeepsTheUsesBeforeTheDamage)
{
    const QDateTime late = QDateTime(QDate(2026, 9, 1), QTime(10, 0), Qt::UTC);
    const QString first = tree.file(QStringLiteral("home/first.txt"), "x");
    const QString second = tree.file(QStringLiteral("home/second.txt"), "x");
    for (const QString &path : {first, second})
        ASSERT_EQ(run(QStringLiteral("touch"), {QStringLiteral("-a"), QStringLiteral("-d"), QStringLiteral("2026-01-01T00:00:00Z"), path}).exitCode, 0);
    QByteArray xbel = recentlyUsedXbel({RecentBookmark(first, late), RecentBookmark(second, late)});
    // Cut inside the second bookmark, as a program killed mid-write leaves it.
    xbel.truncate(xbel.lastIndexOf("<bookmark ") + 30);
    DesktopSandbox::write(RecentlyUsedList::defaultPath(), xbel);
    const auto lastUsed = Lookups::lastUsedLookup();
    EXPECT_EQ(lastUsed(platform::fileUrl(first))->toSecsSinceEpoch(), late.toSecsSinceEpoch());
    EXPECT_LT(lastUsed(platform::fileUrl(second))->toSecsSinceEpoch(), late.toSecsSinceEpoch());
}

namespace {

/// Zips made the way people make them: with `zip -r`, from the folder's parent or inside it.
class ZipCopies : public SuggestionLookupsTest
{
protected:
    void SetUp() override
    {
        SuggestionLookupsTest::SetUp();
        if (!hasProgram(QStringLiteral("zip")) || !hasProgram(QStringLiteral("unzip")) || !hasProgram(QStringLiteral("python3")))
            GTEST_SKIP() << "zip, unzip and python3 make and read the fixtures";
        tree.file(QStringLiteral("Photos/a.txt"), "alpha");
        tree.file(QStringLiteral("Photos/with space.txt"), "spaced name");
        tree.file(QStringLiteral("Photos/sub/b.bin"), QByteArray(3000, 'b'));
    }
    QString folder() const { return tree(QStringLiteral("Photos")); }
    bool matches(const QString &zip, const QString &folderPath)
    {
        return Lookups::zipMatchesFolder(platform::fileUrl(zip), platform::fileUrl(folderPath));
    }
    /// `zip -r` of `members`, run in `cwd`.
    QString zipOf(const QString &name, const QString &cwd, const QStringList &members)
    {
        const QString zip = tree(name);
        QProcess process;
        process.setWorkingDirectory(cwd);
        process.start(QStringLiteral("zip"), QStringList{QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-y"), zip} + members);
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0);
        return zip;
    }
    /// A zip written by Python with the given entry names, each holding `contents`.
    QString pythonZip(const QString &name, const QStringList &entries, const QByteArray &contents = "alpha")
    {
        QList<std::pair<QString, int>> typed;
        for (const QString &entry : entries)
            typed.append({entry, 0100644});
        return pythonZip(name, typed, contents);
    }
    /// The same with each entry's mode as the zip records it (0 for a member with no type bits).
    QString pythonZip(const QString &name, const QList<std::pair<QString, int>> &entries, const QByteArray &contents = "alpha")
    {
        const QString zip = tree(name);
        QStringList lines;
        for (const auto &[entry, mode] : entries)
            lines << QString::number(mode) + u'\t' + entry;
        const QString list = tree.file(name + QStringLiteral(".names"), lines.join(u'\n').toUtf8());
        const ProcessResult made = run(QStringLiteral("python3"),
                                       {QStringLiteral("-c"),
                                        QStringLiteral("import sys, zipfile\n"
                                                       "lines = open(sys.argv[2], encoding='utf-8').read().split('\\n')\n"
                                                       "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:\n"
                                                       "    for line in lines:\n"
                                                       "        mode, n = line.split('\\t', 1)\n"
                                                       "        info = zipfile.ZipInfo(n)\n"
                                                       "        info.external_attr = int(mode) << 16\n"
                                                       "        z.writestr(info, sys.argv[3])\n"),
                                        zip, list, QString::fromUtf8(contents)},
                                       300000);
        EXPECT_EQ(made.exitCode, 0) << made.err.constData();
        return zip;
    }
};

} // namespace

TEST_F(ZipCopies, AZipIsACopyWhenEveryListedFileIsInTheFolderWithItsSize)
{
    const QString parent = tree.path();
    const QString withPrefix = zipOf(QStringLiteral("prefixed.zip"), parent, {QStringLiteral("Photos")});
    const QString fromInside = zipOf(QStringLiteral("inside.zip"), folder(), {QStringLiteral(".")});
    const QString onlyOne = zipOf(QStringLiteral("one.zip"), folder(), {QStringLiteral("with space.txt")});
    tree.file(QStringLiteral("Other/a.txt"), "alpha");
    tree.file(QStringLiteral("Other/b.txt"), "beta");
    tree.file(QStringLiteral("Mixed/a.txt"), "alpha");
    tree.file(QStringLiteral("Mixed/Mixed/a.txt"), "alpha");
    const QString mixed = pythonZip(QStringLiteral("mixed.zip"), {QStringLiteral("Mixed/a.txt"), QStringLiteral("a.txt")});
    const QString clutterOnly = pythonZip(QStringLiteral("clutter.zip"), {QStringLiteral("__MACOSX/a.txt"), QStringLiteral("Photos/._a.txt"),
                                                                          QStringLiteral("Photos/.DS_Store")});
    const QString withClutter = pythonZip(QStringLiteral("withclutter.zip"), {QStringLiteral("Photos/a.txt"), QStringLiteral("__MACOSX/Photos/._a.txt")});
    const QString corrupt = tree.file(QStringLiteral("corrupt.zip"), "PK\x03\x04 this is not a zip at all");

    struct Row {
        const char *name;
        QString zip;
        QString folder;
        bool copy;
    };
    const Row rows[] = {
        {"zipped with its name as prefix", withPrefix, folder(), true},
        {"zipped from inside", fromInside, folder(), true},
        {"a name with spaces, and a folder holding more than the zip", onlyOne, folder(), true},
        {"clutter is left out", withClutter, folder(), true},
        {"mixed prefixes are compared as they stand", mixed, tree(QStringLiteral("Mixed")), true},
        {"…so they are not found once the prefix is gone", mixed, tree(QStringLiteral("Mixed/Mixed")), false},
        {"clutter alone is no copy", clutterOnly, folder(), false},
        {"a corrupt zip", corrupt, folder(), false},
        {"another folder", withPrefix, tree(QStringLiteral("Other")), false},
    };
    for (const Row &row : rows)
        EXPECT_EQ(matches(row.zip, row.folder), row.copy) << row.name;

    // One file changed in size.
    tree.file(QStringLiteral("Photos/a.txt"), "alpha, longer now");
    EXPECT_FALSE(matches(withPrefix, folder())) << "a file of another size";
    tree.file(QStringLiteral("Photos/a.txt"), "alpha");
    // A listed file that is a link to an equal file.
    tree.file(QStringLiteral("elsewhere.txt"), "spaced name");
    QFile::remove(tree(QStringLiteral("Photos/with space.txt")));
    tree.symlink(QStringLiteral("Photos/with space.txt"), tree(QStringLiteral("elsewhere.txt")));
    EXPECT_FALSE(matches(onlyOne, folder())) << "a link is not a regular file";

    // Without unzip, nothing is proved.
    paths.unzip = tree(QStringLiteral("no-such-unzip"));
    usePaths();
    EXPECT_FALSE(matches(withPrefix, folder()));
}

TEST_F(ZipCopies, ANameThatCouldLeadOutOfTheFolderProvesNothing)
{
    // Matching files where each hostile name would lead.
    tree.file(QStringLiteral("outside.txt"), "alpha");
    const QString absolute = tree.file(QStringLiteral("abs-target.txt"), "alpha");
    tree.file(QStringLiteral("Photos/etcdir/passwd"), "alpha");
    tree.symlink(QStringLiteral("Photos/link"), tree(QStringLiteral("Photos/etcdir")));
    struct Row {
        const char *name;
        QStringList entries;
    };
    const Row rows[] = {
        {"a step up", {QStringLiteral("../outside.txt")}},
        {"an absolute name", {absolute}},
        {"a step up in the middle", {QStringLiteral("sub/../a.txt")}},
        {"a '.' step", {QStringLiteral("./a.txt")}},
        {"through a link inside the folder", {QStringLiteral("link/passwd")}},
    };
    int index = 0;
    for (const Row &row : rows) {
        const QString zip = pythonZip(QStringLiteral("hostile%1.zip").arg(index++), row.entries);
        EXPECT_FALSE(matches(zip, folder())) << row.name;
    }
    // The same file by its own name is a copy: what fails above is the name alone.
    EXPECT_TRUE(matches(pythonZip(QStringLiteral("plain.zip"), {QStringLiteral("etcdir/passwd")}), folder()));
}

TEST_F(ZipCopies, AMemberTheFolderDoesNotHoldAsARegularFileMakesItNoCopy)
{
    tree.file(QStringLiteral("outside.txt"), "alpha");
    const std::pair<QString, int> held{QStringLiteral("Photos/a.txt"), 0100644};
    struct Row {
        const char *name;
        QList<std::pair<QString, int>> entries;
        bool copy;
    };
    const Row rows[] = {
        {"a truthful copy, with its folders", {{QStringLiteral("Photos/"), 040755}, held, {QStringLiteral("Photos/sub/"), 040755}}, true},
        {"an extra member with no type bits", {held, {QStringLiteral("Photos/only-in-the-zip.txt"), 0600}}, false},
        {"an escaping member with no type bits", {held, {QStringLiteral("../outside.txt"), 0600}}, false},
        {"a link member", {held, {QStringLiteral("Photos/with space.txt"), 0120777}}, false},
        {"a device member", {held, {QStringLiteral("Photos/dev"), 020644}}, false},
        {"an escaping folder", {held, {QStringLiteral("Photos/../"), 040755}}, false},
        {"folders only", {{QStringLiteral("Photos/"), 040755}}, false},
    };
    int index = 0;
    for (const Row &row : rows) {
        const QString zip = pythonZip(QStringLiteral("typed%1.zip").arg(index++), row.entries);
        EXPECT_EQ(matches(zip, folder()), row.copy) << row.name;
    }
}

TEST_F(ZipCopies, AZipOfWildcardNameIsReadAsItselfNotAsTheArchivesItWouldMatch)
{
    // unzip reads "[ab].zip" as a pattern matching "a.zip": the zip must be read as named.
    zipOf(QStringLiteral("a.zip"), tree.path(), {QStringLiteral("Photos")});
    const QString wild = pythonZip(QStringLiteral("[ab].zip"), {QStringLiteral("Photos/missing.txt")});
    EXPECT_FALSE(matches(wild, folder()));
    const QString wildCopy = zipOf(QStringLiteral("copy [1].zip"), tree.path(), {QStringLiteral("Photos")});
    EXPECT_TRUE(matches(wildCopy, folder()));
}

TEST_F(ZipCopies, TheEntryLimitIsHeldWhileReading)
{
    tree.dir(QStringLiteral("Many"));
    QStringList names;
    for (int i = 0; i < 20001; ++i) {
        names << QStringLiteral("f%1").arg(i);
        if (i < 20000)
            tree.file(QStringLiteral("Many/f%1").arg(i), "alpha");
    }
    const QString exactly = pythonZip(QStringLiteral("exactly.zip"), names.mid(0, 20000));
    EXPECT_TRUE(Lookups::zipMatchesFolder(platform::fileUrl(exactly), platform::fileUrl(tree(QStringLiteral("Many")))));
    tree.file(QStringLiteral("Many/f20000"), "alpha");
    const QString over = pythonZip(QStringLiteral("over.zip"), names);
    EXPECT_FALSE(Lookups::zipMatchesFolder(platform::fileUrl(over), platform::fileUrl(tree(QStringLiteral("Many")))));
}

TEST_F(ZipCopies, AHugeListingIsCutShortAndItsReaderStopped)
{
    // Two million entries: only the central directory (unzip lists from it alone), written
    // by Python in a few seconds rather than the minute its zip module takes.
    const QString huge = tree(QStringLiteral("huge.zip"));
    const ProcessResult made = run(QStringLiteral("python3"),
                                   {QStringLiteral("-c"),
                                    QStringLiteral("import struct, sys\n"
                                                   "n = 2000000\n"
                                                   "parts = []\n"
                                                   "for i in range(n):\n"
                                                   "    name = b'Photos/f%d' % i\n"
                                                   "    parts.append(struct.pack('<IHHHHHHIIIHHHHHII', 0x02014b50, 0x031E, 20, 0, 0, 0, 0x21,\n"
                                                   "                             0, 0, 0, len(name), 0, 0, 0, 0, 0o100644 << 16, 0) + name)\n"
                                                   "cd = b''.join(parts)\n"
                                                   "z64 = struct.pack('<IQHHIIQQQQ', 0x06064b50, 44, 0x031E, 45, 0, 0, n, n, len(cd), 0)\n"
                                                   "loc = struct.pack('<IIQI', 0x07064b50, 0, len(cd), 1)\n"
                                                   "end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0)\n"
                                                   "open(sys.argv[1], 'wb').write(cd + z64 + loc + end)\n"),
                                    huge},
                                   300000);
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();

    // A stand-in unzip that runs the real one and writes its pid, so the test can see it ends.
    const QString pidFile = tree(QStringLiteral("unzip.pid"));
    const QString wrapper = tree.file(QStringLiteral("unzip-wrapper"),
                                      QStringLiteral("#!/bin/sh\necho $$ > '%1'\nexec /usr/bin/unzip \"$@\"\n").arg(pidFile).toUtf8());
    ::chmod(wrapper.toUtf8().constData(), 0755);
    paths.unzip = wrapper;
    usePaths();
    EXPECT_FALSE(Lookups::zipMatchesFolder(platform::fileUrl(huge), platform::fileUrl(folder())));
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const pid_t pid = file.readAll().trimmed().toInt();
    ASSERT_GT(pid, 0);
    // Reaped: no process of that id is left, not even a zombie.
    EXPECT_TRUE(waitUntil([&] { return ::kill(pid, 0) != 0 && errno == ESRCH; }, 30000));
}

namespace {

/// A private Flatpak installation (user and system both in the sandbox) with a tiny runtime.
class UnusedRuntimes : public SuggestionLookupsTest
{
protected:
    ScopedEnvironment env;
    QString arch;

    void SetUp() override
    {
        SuggestionLookupsTest::SetUp();
        if (!QFileInfo(QStringLiteral("/usr/bin/flatpak")).isExecutable())
            GTEST_SKIP() << "flatpak is not installed";
        env.set("FLATPAK_USER_DIR", tree.dir(QStringLiteral("flatpak-user")));
        env.set("FLATPAK_SYSTEM_DIR", tree.dir(QStringLiteral("flatpak-system")));
        env.set("FLATPAK_CONFIG_DIR", tree.dir(QStringLiteral("flatpak-config")));
        arch = QString::fromUtf8(run(QStringLiteral("/usr/bin/flatpak"), {QStringLiteral("--default-arch")}).out.trimmed());
        const QString dir = tree.dir(QStringLiteral("runtime"));
        for (const char *sub : {"files", "usr", "var"})
            tree.dir(QStringLiteral("runtime/%1").arg(QLatin1String(sub)));
        tree.file(QStringLiteral("runtime/metadata"), QStringLiteral("[Runtime]\nname=org.example.Platform\n"
                                                                    "runtime=org.example.Platform/%1/1\nsdk=org.example.Platform/%1/1\n")
                                                          .arg(arch)
                                                          .toUtf8());
        tree.file(QStringLiteral("runtime/usr/payload"), QByteArray(3 * 1024 * 1024, 'p'));
        const QString repo = tree(QStringLiteral("repo"));
        const bool installed = flatpak({QStringLiteral("build-export"), QStringLiteral("--runtime"), repo, dir, QStringLiteral("1")})
            && flatpak({QStringLiteral("remote-add"), QStringLiteral("--user"), QStringLiteral("--no-gpg-verify"), QStringLiteral("local"), repo})
            && flatpak({QStringLiteral("install"), QStringLiteral("--user"), QStringLiteral("-y"), QStringLiteral("--noninteractive"),
                        QStringLiteral("local"), ref()});
        if (!installed)
            GTEST_SKIP() << "a local Flatpak install is not possible here";
    }
    QString ref() const { return QStringLiteral("runtime/org.example.Platform/%1/1").arg(arch); }
    bool flatpak(const QStringList &arguments, QByteArray *out = nullptr)
    {
        const ProcessResult result = run(QStringLiteral("/usr/bin/flatpak"), arguments, 300000);
        if (out)
            *out = result.out;
        return result.exitCode == 0;
    }
};

} // namespace

TEST_F(UnusedRuntimes, APinnedRuntimeIsKeptAndAnUnpinnedOneIsListedWithItsSizeAndRemovedNot)
{
    EXPECT_TRUE(Lookups::unusedFlatpakRuntimes().isEmpty()) << "installed by hand, it is pinned";

    ASSERT_TRUE(flatpak({QStringLiteral("pin"), QStringLiteral("--user"), QStringLiteral("--remove"), ref()}));
    const QList<Lookups::UnusedRuntime> runtimes = Lookups::unusedFlatpakRuntimes();
    ASSERT_EQ(runtimes.size(), 1);
    const Lookups::UnusedRuntime &runtime = runtimes.first();
    EXPECT_EQ(runtime.id, QStringLiteral("org.example.Platform"));
    EXPECT_EQ(runtime.arch, arch);
    EXPECT_EQ(runtime.branch, QStringLiteral("1"));
    EXPECT_EQ(runtime.installation, Lookups::UnusedRuntime::Installation::user);
    EXPECT_TRUE(QFileInfo(runtime.path).isDir()) << runtime.path.toStdString();
    QByteArray info;
    ASSERT_TRUE(flatpak({QStringLiteral("info"), QStringLiteral("--user"), QStringLiteral("--show-size"), ref()}, &info));
    EXPECT_EQ(runtime.size, info.trimmed().toLongLong());
    EXPECT_GE(runtime.size, 3 * 1024 * 1024);

    QByteArray listed;
    ASSERT_TRUE(flatpak({QStringLiteral("list"), QStringLiteral("--user"), QStringLiteral("--runtime")}, &listed));
    EXPECT_TRUE(listed.contains("org.example.Platform")) << "nothing was removed";
}

TEST_F(SuggestionLookupsTest, AFlatpakListingWithoutTheDeclinedQuestionGivesNothing)
{
    const QString fake = tree.file(QStringLiteral("fake-flatpak"),
                                   "#!/bin/sh\n"
                                   "case \"$1\" in\n"
                                   "  --default-arch) echo x86_64 ;;\n"
                                   "  uninstall) printf ' 1.\\t   \\torg.example.Platform\\t1\\tr\\n' ;;\n"
                                   "  info) echo '4096 /tmp/x/runtime/org.example.Platform/x86_64/1/abc' ;;\n"
                                   "esac\n");
    ::chmod(fake.toUtf8().constData(), 0755);
    paths.flatpak = fake;
    usePaths();
    EXPECT_TRUE(Lookups::unusedFlatpakRuntimes().isEmpty());

    paths.flatpak = tree(QStringLiteral("no-flatpak"));
    usePaths();
    EXPECT_TRUE(Lookups::unusedFlatpakRuntimes().isEmpty()) << "without flatpak";
}

} // namespace wf::test
