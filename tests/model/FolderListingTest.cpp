/*
 * Compares folder listings and single reads with what find, stat and ls report about the same
 * files. Most tests build a Fixture with awkward entries: links, a FIFO, a newline in a name and a
 * name that is not UTF-8. Others cover errors, cancelling, a locked file, a folder of 6000 entries
 * and names that look alike but differ in their bytes. Listing as another user takes a second
 * process: the test starts this same binary, which runs a disabled helper test and prints the
 * listing as JSON for the parent to parse.
 */
#include "ListingSupport.h"

#include "platform/ContentTypes.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace wf;
using namespace wf::test;
namespace ContentTypes = wf::platform::ContentTypes;

namespace {

// Regular files, an empty one, a folder, dot-files, links to a file, to a folder and to
// nothing, a FIFO, a name with a newline, one with URL delimiters and one that is not UTF-8.
const char kBadName[] = "bad\xff\xfename.txt";

// Holds 14 entries directly in `dir`, of which .hidden and .dotdir are hidden.
// AgreesWithFindFieldByField relies on that number, so a new entry here means a new number there.
struct Fixture {
    TempTree tree;
    QString dir;

    Fixture()
    {
        dir = platform::canonicalPath(tree.dir(QStringLiteral("fixture")));
        tree.file(QStringLiteral("fixture/notes.txt"), "hello world");
        tree.file(QStringLiteral("fixture/empty.dat"));
        tree.file(QStringLiteral("fixture/photo.jpg"), "\xff\xd8\xff\xe0");
        tree.file(QStringLiteral("fixture/README"), "no extension");
        tree.file(QStringLiteral("fixture/sub/inner.txt"), "x");
        tree.file(QStringLiteral("fixture/.hidden"), "h");
        tree.dir(QStringLiteral("fixture/.dotdir"));
        tree.symlink(QStringLiteral("fixture/link-to-file.txt"), QStringLiteral("notes.txt"));
        tree.symlink(QStringLiteral("fixture/link-to-dir"), QStringLiteral("sub"));
        tree.symlink(QStringLiteral("fixture/broken"), QStringLiteral("does-not-exist"));
        ::mkfifo((dir + QStringLiteral("/pipe")).toUtf8().constData(), 0644);
        tree.file(QStringLiteral("fixture/line\nbreak.txt"), "n");
        tree.file(QStringLiteral("fixture/odd #1 50%?.txt"), "u");
        // Written through raw bytes, because the name is not UTF-8 and ordinary text cannot carry
        // it.
        writeRaw(dir.toUtf8() + '/' + kBadName, "b");
        // Modification, status-change and birth dates apart, so that no field can stand in
        // for another: an old modification date (which moves the status change to now).
        const struct timespec old[2] = {{1000000000, 250000000}, {1000000000, 250000000}};
        // Comes last, since adding a file to "sub" afterwards would move its modification date
        // again. AT_SYMLINK_NOFOLLOW dates the link itself and not notes.txt behind it. The
        // quarter second shows that fractions survive: 1000000000.25 s is kept as 1000000000250
        // ms.
        for (const char *name : {"notes.txt", "sub", "link-to-file.txt", "pipe"})
            ::utimensat(AT_FDCWD, (dir + u'/' + QLatin1String(name)).toUtf8().constData(), old, AT_SYMLINK_NOFOLLOW);
    }
    // Qt cannot remove what it cannot name.
    ~Fixture()
    {
        ::unlink((dir.toUtf8() + '/' + kBadName).constData());
        ::rmdir((dir.toUtf8() + "/dir" + kBadName).constData());
    }
};

// One entry as find and stat describe it, with times in seconds. A birth of 0 means that the file
// system does not tell.
struct FindRecord {
    char type = '?';
    qint64 size = 0;
    double modified = 0;
    double changed = 0;
    qint64 birth = 0;
};

// At today's dates a double resolves well below a microsecond, which is ample for a comparison to
// the millisecond.
double parseDouble(const QByteArray &text)
{
    return std::strtod(text.constData(), nullptr);
}

// find and stat over the same folder, keyed by the name as the listing shows it.
QMap<QString, FindRecord> findRecords(const QString &dir)
{
    QMap<QString, FindRecord> records;
    // Fields are separated by NUL, since one of the names contains a newline. Every entry gives
    // five: name, type letter, size, modification time and status-change time.
    const ProcessResult found = run(QStringLiteral("find"),
        {dir, QStringLiteral("-mindepth"), QStringLiteral("1"), QStringLiteral("-maxdepth"), QStringLiteral("1"),
         QStringLiteral("-printf"), QStringLiteral("%f\\0%y\\0%s\\0%T@\\0%C@\\0")});
    const QList<QByteArray> fields = found.out.split('\0');
    // The output ends in a NUL, so split() leaves one empty piece at the end. 14 entries give 71
    // pieces; the last record starts at 65, and at 70 the condition stops the loop.
    for (qsizetype i = 0; i + 4 < fields.size(); i += 5) {
        FindRecord record;
        record.type = fields[i + 1].at(0);
        record.size = fields[i + 2].toLongLong();
        record.modified = parseDouble(fields[i + 3]);
        record.changed = parseDouble(fields[i + 4]);
        // Decoded in the same way as the listing's names, so the name that is not UTF-8 gets the
        // same key on both sides.
        records.insert(platform::decodedName(fields[i].constData(), fields[i].size()), record);
    }
    // Birth times come from a second run, through stat. It prints the whole path, so the folder
    // and its slash are cut off below to get the name.
    const ProcessResult births = run(QStringLiteral("find"),
        {dir, QStringLiteral("-mindepth"), QStringLiteral("1"), QStringLiteral("-maxdepth"), QStringLiteral("1"),
         QStringLiteral("-exec"), QStringLiteral("stat"), QStringLiteral("--printf"), QStringLiteral("%n\\0%W\\0"),
         QStringLiteral("{}"), QStringLiteral("+")});
    const QList<QByteArray> birthFields = births.out.split('\0');
    const QByteArray prefix = dir.toUtf8() + '/';
    for (qsizetype i = 0; i + 1 < birthFields.size(); i += 2) {
        const QByteArray raw = birthFields[i].mid(prefix.size());
        // The key already exists from the first run, so this completes that record and adds no new
        // one.
        records[platform::decodedName(raw.constData(), raw.size())].birth = birthFields[i + 1].toLongLong();
    }
    return records;
}

// Gives the type the listing should show. Regular files go by extension alone, which is enough
// here because the fixture has no executable without an extension.
std::optional<QString> expectedType(const QString &name, char findType)
{
    switch (findType) {
    case 'd': return QStringLiteral("inode/directory");
    case 'l': return QStringLiteral("inode/symlink");
    case 'p': return QStringLiteral("inode/fifo");
    default: return ContentTypes::typeForFilenameExtension(ContentTypes::pathExtension(name));
    }
}

void expectSameMoment(const std::optional<QDateTime> &date, double seconds, const char *what)
{
    ASSERT_TRUE(date.has_value()) << what;
    // Records keep milliseconds; find prints nanoseconds.
    EXPECT_NEAR(double(date->toMSecsSinceEpoch()), seconds * 1000.0, 1.0) << what;
}

QString strerrorText(int code)
{
    return QString::fromLocal8Bit(::strerror(code));
}

} // namespace

// A file's type comes from its extension; a program without one is a program, not a document.
TEST(FolderListing, ContentTypeFromNameAndMode)
{
    // The extension comes first, so run.sh stays a script although it is executable. Without one,
    // a single execute bit is enough: 0601 lets only others run the file, and it is still a
    // program. The bits mean nothing for a FIFO, whose type comes from the mode.
    const struct {
        const char *name;
        mode_t mode;
        std::optional<QString> type;
    } cases[] = {
        {"notes.txt", S_IFREG | 0644, QStringLiteral("text/plain")},
        {"run.sh", S_IFREG | 0755, ContentTypes::typeForFilenameExtension(u"sh")},
        {"wrenfold", S_IFREG | 0755, QStringLiteral("application/x-executable")},
        {"tool", S_IFREG | 0700, QStringLiteral("application/x-executable")},
        {"others-may-run", S_IFREG | 0601, QStringLiteral("application/x-executable")},
        {"README", S_IFREG | 0644, std::nullopt},
        {"pipe", S_IFIFO | 0755, QStringLiteral("inode/fifo")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileItemReader::contentType(QString::fromLatin1(c.name), c.mode), c.type) << c.name;
}

TEST(FolderListing, AgreesWithFindFieldByField)
{
    if (!hasProgram(QStringLiteral("find")) || !hasProgram(QStringLiteral("stat")))
        GTEST_SKIP() << "find and stat are the oracles";
    Fixture fixture;
    const QMap<QString, FindRecord> oracle = findRecords(fixture.dir);
    ASSERT_EQ(oracle.size(), 14);

    for (const bool includeHidden : {false, true}) {
        SCOPED_TRACE(includeHidden ? "with hidden" : "without hidden");
        const FileItemReader::Listing listing = listNow(fixture.dir, includeHidden);
        ASSERT_TRUE(listing.has_value()) << listing.error().description.toStdString();
        const QMap<QString, FileItem> items = byName(*listing);
        // byName keeps one item per name, so a name listed twice would make the map smaller than
        // the listing.
        ASSERT_EQ(items.size(), listing->size()) << "no name twice";

        QStringList expectedNames;
        for (auto it = oracle.begin(); it != oracle.end(); ++it) {
            if (includeHidden || !it.key().startsWith(u'.'))
                expectedNames.append(it.key());
        }
        // Both sides come from a QMap and are sorted by name; the order of a listing itself is
        // tested with the big folder below.
        EXPECT_EQ(items.keys(), expectedNames);

        for (const QString &name : expectedNames) {
            SCOPED_TRACE(name.toStdString());
            const FindRecord &want = oracle[name];
            const FileItem &item = items[name];
            // The shown name has lost the original bytes, so for this entry the expected URL is
            // built from the raw path instead.
            const bool notUtf8 = name == platform::decodedName(kBadName, qsizetype(std::strlen(kBadName)));
            EXPECT_EQ(item.url, notUtf8 ? platform::fileUrl(platform::pathFromNative(fixture.dir.toUtf8() + '/' + kBadName))
                                        : QUrl::fromLocalFile(fixture.dir + u'/' + name));
            EXPECT_EQ(item.isDirectory, want.type == 'd');
            EXPECT_EQ(item.isSymlink, want.type == 'l');
            EXPECT_EQ(item.isHidden, name.startsWith(u'.'));
            // Folders carry no size. A link has its own and not its target's: link-to-file.txt has
            // 9 bytes, the length of the text "notes.txt".
            EXPECT_EQ(item.size, want.type == 'd' ? std::nullopt : std::optional<qint64>(want.size));
            expectSameMoment(item.modifiedDate, want.modified, "modified");
            // dateAdded holds the status-change time, which the fixture keeps far away from the
            // modification time.
            expectSameMoment(item.dateAdded, want.changed, "status change");
            // Where the file system keeps no birth time, the record must leave the date empty and
            // not show 1970.
            if (want.birth > 0) {
                ASSERT_TRUE(item.createdDate.has_value());
                EXPECT_EQ(item.createdDate->toSecsSinceEpoch(), want.birth);
            } else {
                EXPECT_FALSE(item.createdDate.has_value());
            }
            EXPECT_EQ(item.utType, expectedType(name, want.type));
            // Nothing of a local listing reads these.
            EXPECT_FALSE(item.tagNames || item.hasHiddenExtension || item.lastOpenedDate || item.isCloudEvicted
                         || item.cloudSync || item.posixMode || item.owner || item.group || item.mail);
        }
        EXPECT_EQ(items[QStringLiteral("photo.jpg")].utType, QStringLiteral("image/jpeg"));
        EXPECT_EQ(items[QStringLiteral("README")].utType, std::nullopt);
        EXPECT_TRUE(items[platform::decodedName(kBadName, qsizetype(std::strlen(kBadName)))].name.contains(QChar::ReplacementCharacter));
    }
}

TEST(FolderListing, FolderReadErrorsArePassedThrough)
{
    Fixture fixture;
    // The fixture's destructor removes the folder made with this name, as it removes the file with
    // the bad name.
    const QString badDir = platform::decodedName(kBadName, qsizetype(std::strlen(kBadName)));
    ::mkdir((fixture.dir.toUtf8() + "/dir" + kBadName).constData(), 0755);
    struct Case {
        const char *name;
        QUrl url;
        int code;
    };
    // Each error must carry the system's own code and text. The FIFO matters most: opening one for
    // reading can block until a writer comes, so the listing has to see that it is no folder
    // without waiting on it.
    const Case cases[] = {
        {"missing folder", QUrl::fromLocalFile(fixture.dir + QStringLiteral("/nope")), ENOENT},
        {"a regular file", QUrl::fromLocalFile(fixture.dir + QStringLiteral("/notes.txt")), ENOTDIR},
        {"a FIFO (never opened for reading)", QUrl::fromLocalFile(fixture.dir + QStringLiteral("/pipe")), ENOTDIR},
        {"a broken link", QUrl::fromLocalFile(fixture.dir + QStringLiteral("/broken")), ENOENT},
        // U+FFFD is an ordinary character, not a stand-in for the name that is not UTF-8.
        {"text shown for a name that is not UTF-8", QUrl::fromLocalFile(fixture.dir + QStringLiteral("/dir") + badDir), ENOENT},
        // No file on this computer can have it: the URL is no local path at all.
        {"a path holding NUL", QUrl::fromEncoded(QUrl::fromLocalFile(fixture.dir).toEncoded() + "/a%00b"), EINVAL},
        {"not a local file", QUrl(QStringLiteral("sftp://host/tmp")), EINVAL},
        {"a file URL without a path (never the current folder)", QUrl(QStringLiteral("file:")), EINVAL},
    };
    for (const Case &c : cases) {
        // The same folder is also listed through its path text. That only makes sense for URLs
        // with a local path, so the comparison below skips the others.
        const FileItemReader::Listing listing = listNow(c.url.toLocalFile().isEmpty() ? QString() : c.url.toLocalFile());
        const FileItemReader::Listing direct = FileItemReader::listFolderNow(c.url, false, false);
        ASSERT_FALSE(direct.has_value()) << c.name;
        EXPECT_EQ(direct.error().code, c.code) << c.name;
        EXPECT_EQ(direct.error().description, strerrorText(c.code)) << c.name;
        if (!c.url.toLocalFile().isEmpty()) {
            ASSERT_FALSE(listing.has_value()) << c.name;
            EXPECT_EQ(listing.error(), direct.error()) << c.name;
        }
    }
    const FileItemReader::Listing missing = FileItemReader::listFolderNow(QUrl::fromLocalFile(fixture.dir + QStringLiteral("/nope")), false, false);
    // Pins the literal text as well, which presumes that the system's messages are in English.
    EXPECT_EQ(missing.error().description, QStringLiteral("No such file or directory"));
}

TEST(FolderListing, ALinkToAFolderIsListedThroughTheLink)
{
    Fixture fixture;
    const FileItemReader::Listing listing = listNow(fixture.dir + QStringLiteral("/link-to-dir"));
    ASSERT_TRUE(listing.has_value());
    ASSERT_EQ(listing->size(), 1);
    // Children keep the path the user came by, through link-to-dir, and are not moved over to
    // "sub".
    EXPECT_EQ(listing->first().url, QUrl::fromLocalFile(fixture.dir + QStringLiteral("/link-to-dir/inner.txt")));
}

TEST(FolderListing, CancelledBeforeItStartsFailsWithCancellation)
{
    Fixture fixture;
    platform::CancelToken token;
    token.cancel();
    QFuture<FileItemReader::Listing> future = FileItemReader::listFolder(QUrl::fromLocalFile(fixture.dir), false, false, token);
    // The future is ready as soon as it is returned, so a caller does not wait for a thread just
    // to learn of its own cancel.
    ASSERT_TRUE(future.isFinished()) << "no work is started for a cancelled caller";
    ASSERT_FALSE(future.result().has_value());
    EXPECT_TRUE(future.result().error().isCancelled());
}

TEST(FolderListing, LockedFilesFromTheImmutableAttribute)
{
    if (::geteuid() != 0 || !hasProgram(QStringLiteral("chattr")))
        GTEST_SKIP() << "setting the immutable attribute needs root and chattr";
    TempTree tree;
    const QString locked = tree.file(QStringLiteral("locked.txt"), "x");
    tree.file(QStringLiteral("free.txt"), "y");
    if (run(QStringLiteral("chattr"), {QStringLiteral("+i"), locked}).exitCode != 0)
        GTEST_SKIP() << "this file system has no immutable attribute";
    const FileItemReader::Listing listing = listNow(tree.path());
    const std::optional<FileItem> single = FileItemReader::fromUrl(QUrl::fromLocalFile(locked));
    // Cleared before the first ASSERT, since an early return would leave a file that the temporary
    // tree cannot delete.
    run(QStringLiteral("chattr"), {QStringLiteral("-i"), locked});
    ASSERT_TRUE(listing.has_value());
    const QMap<QString, FileItem> items = byName(*listing);
    EXPECT_EQ(items[QStringLiteral("locked.txt")].isLocked, true);
    EXPECT_EQ(items[QStringLiteral("free.txt")].isLocked, false);
    ASSERT_TRUE(single.has_value());
    EXPECT_EQ(single->isLocked, true);
}

TEST(FileItemFromUrl, AgreesWithTheListingForEveryChild)
{
    Fixture fixture;
    const FileItemReader::Listing listing = listNow(fixture.dir, true);
    ASSERT_TRUE(listing.has_value());
    // Hidden entries are included, so the comparison covers the whole fixture.
    for (const FileItem &listed : *listing) {
        SCOPED_TRACE(listed.name.toStdString());
        // A listing's records keep their folder and their name, not a URL each.
        EXPECT_TRUE(listed.url.isInFolder());
        // The name that is not UTF-8 too: its URL keeps its bytes.
        const std::optional<FileItem> single = FileItemReader::fromUrl(listed.url);
        ASSERT_TRUE(single.has_value());
        // Compares whole records: a field filled in by only one of the two ways of reading shows
        // up here.
        EXPECT_EQ(*single, listed);
    }
}

TEST(FileItemFromUrl, ItemsThatCannotBeRead)
{
    Fixture fixture;
    const QString gone = fixture.tree.file(QStringLiteral("fixture/gone.txt"), "x");
    // The path was valid a moment ago, as when a file disappears between being listed and being
    // read.
    QFile::remove(gone);
    EXPECT_FALSE(FileItemReader::fromUrl(QUrl::fromLocalFile(gone)).has_value());
    EXPECT_FALSE(FileItemReader::fromUrl(QUrl(QStringLiteral("sftp://host/etc/hosts"))).has_value());

    // The root reads as a folder named "/"; a trailing slash does not change the name.
    const std::optional<FileItem> root = FileItemReader::fromUrl(QUrl::fromLocalFile(QStringLiteral("/")));
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(root->name, QStringLiteral("/"));
    EXPECT_TRUE(root->isDirectory);
    const std::optional<FileItem> sub = FileItemReader::fromUrl(QUrl::fromLocalFile(fixture.dir + QStringLiteral("/sub/")));
    ASSERT_TRUE(sub.has_value());
    // The name comes from the last part of the path without the slash, while the URL below keeps
    // the slash it was given.
    EXPECT_EQ(sub->name, QStringLiteral("sub"));
    EXPECT_EQ(sub->url, QUrl::fromLocalFile(fixture.dir + QStringLiteral("/sub/"))) << "the given URL is kept";
}

TEST(FileItemReader, GuessedContentTypes)
{
    struct Case {
        const char *name;
        bool isDirectory;
        std::optional<QString> type;
    };
    // The guess uses only the name and the folder flag, so these paths need not exist. A folder
    // stays a folder whatever its extension, and upper case makes no difference. In ".bashrc" the
    // dot starts the name and no extension, and "trailing." has nothing after its dot.
    const Case cases[] = {
        {"pics.png", true, QStringLiteral("inode/directory")},
        {"Folder", true, QStringLiteral("inode/directory")},
        {"photo.JPG", false, QStringLiteral("image/jpeg")},
        {"doc.pdf", false, QStringLiteral("application/pdf")},
        {"README", false, std::nullopt},
        {".bashrc", false, std::nullopt},
        {"trailing.", false, std::nullopt},
        {"x.unknownext", false, std::nullopt},
    };
    for (const Case &c : cases) {
        const QUrl url = QUrl::fromLocalFile(QStringLiteral("/net/share/") + QString::fromUtf8(c.name));
        EXPECT_EQ(FileItemReader::guessedContentType(url, c.isDirectory), c.type) << c.name;
    }
}

// Listing as another user needs a second process: the test binary runs the helper below under
// setpriv and prints the result as JSON.
TEST(FolderListingHelper, DISABLED_ListAndPrint)
{
    // The folder and the hidden flag come from the environment, because the process that starts
    // this test has no other way to hand them over.
    const QString dir = qEnvironmentVariable("WF_LIST_DIR");
    const FileItemReader::Listing listing =
        FileItemReader::listFolderNow(QUrl::fromLocalFile(dir), qEnvironmentVariableIsSet("WF_LIST_HIDDEN"), false);
    QJsonObject out;
    if (listing) {
        QJsonArray items;
        for (const FileItem &item : *listing)
            items.append(item.toJson());
        out.insert(QStringLiteral("items"), items);
    } else {
        out.insert(QStringLiteral("code"), listing.error().code);
        out.insert(QStringLiteral("text"), listing.error().description);
    }
    // Compact JSON stays on one line, even for a name with a newline, which is escaped. The prefix
    // lets the parent find that line among the test runner's own output.
    printf("WFRESULT %s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
}

namespace {

// Runs the helper test above as the other user and returns its JSON object: "items" on success,
// "code" and "text" on failure.
QJsonObject listAsNobody(const NobodyRunner &nobody, const QString &dir)
{
    // The DISABLED_ prefix keeps the helper out of normal runs, so both options are needed: one
    // permits disabled tests, the other picks this one.
    const ProcessResult helper = nobody.runSelf(
        {QStringLiteral("--gtest_also_run_disabled_tests"),
         QStringLiteral("--gtest_filter=FolderListingHelper.DISABLED_ListAndPrint")},
        {{"WF_LIST_DIR", dir}, {"WF_LIST_HIDDEN", "1"}});
    for (const QByteArray &line : helper.out.split('\n')) {
        // The prefix with its space is 9 characters long, which is what mid(9) cuts off.
        if (line.startsWith("WFRESULT "))
            return QJsonDocument::fromJson(line.mid(9)).object();
    }
    // Marks the test as failed but returns normally; the caller then works with an empty object.
    ADD_FAILURE() << "helper gave no result: " << helper.err.constData();
    return {};
}

} // namespace

TEST(FolderListing, AsAnotherUser)
{
    const NobodyRunner nobody;
    if (!nobody.skipReason().isEmpty())
        GTEST_SKIP() << qPrintable(nobody.skipReason());
    const QString base = nobody.folder();

    // Every folder gets the same three entries: sub, a.txt and .dot. The mode is set with chmod
    // because, unlike a mode given at creation, it is not cut by the umask.
    const auto makeFolder = [&](const QString &name, mode_t mode) {
        const QString dir = base + u'/' + name;
        QDir().mkpath(dir + QStringLiteral("/sub"));
        writeRaw((dir + QStringLiteral("/a.txt")).toUtf8(), "abc");
        writeRaw((dir + QStringLiteral("/.dot")).toUtf8());
        ::chmod(dir.toUtf8().constData(), mode);
        return dir;
    };
    const QString closed = makeFolder(QStringLiteral("closed"), 0700);
    // 0744 lets others read the folder's entries, but without the execute bit they cannot reach
    // the children. 0700 shuts them out altogether, and 0755 allows both.
    const QString searchless = makeFolder(QStringLiteral("searchless"), 0744);
    const QString open = makeFolder(QStringLiteral("open"), 0755);

    const QJsonObject refused = listAsNobody(nobody, closed);
    EXPECT_EQ(refused.value(QStringLiteral("code")).toInt(), EACCES);
    EXPECT_EQ(refused.value(QStringLiteral("text")).toString(), QStringLiteral("Permission denied"));

    const QJsonObject readable = listAsNobody(nobody, open);
    EXPECT_EQ(readable.value(QStringLiteral("items")).toArray().size(), 3) << "the same user reads an open folder";

    // The entries can be read but not the children's attributes: each child is still listed,
    // with what its directory entry tells.
    const QJsonArray minimal = listAsNobody(nobody, searchless).value(QStringLiteral("items")).toArray();
    ASSERT_EQ(minimal.size(), 3);
    QMap<QString, FileItem> items;
    for (const QJsonValue &value : minimal) {
        // The records cross from one process to the other as JSON, so the checks below also depend
        // on toJson and fromJson agreeing.
        const Decoded<FileItem> item = FileItem::fromJson(value);
        ASSERT_TRUE(item.has_value());
        items.insert(item->name, *item);
    }
    // Only the URL and the name are filled in. The comparison fails if the listing makes up a size
    // or a date for a file whose attributes it could not read.
    FileItem a;
    a.url = QUrl::fromLocalFile(searchless + QStringLiteral("/a.txt"));
    a.name = QStringLiteral("a.txt");
    EXPECT_EQ(items[QStringLiteral("a.txt")], a);
    FileItem sub;
    sub.url = QUrl::fromLocalFile(searchless + QStringLiteral("/sub"));
    sub.name = QStringLiteral("sub");
    // The directory entry itself tells that this is a folder, so that much is known without the
    // attributes.
    sub.isDirectory = true;
    EXPECT_EQ(items[QStringLiteral("sub")], sub);
    EXPECT_TRUE(items[QStringLiteral(".dot")].isHidden);
}

namespace {

// `ls -b` of a folder: one name a line, every byte that is not printable as an octal escape.
QByteArrayList lsNames(const QString &dir)
{
    ScopedEnvironment env;
    env.set("LC_ALL", QStringLiteral("C")); // every byte past ASCII escaped, whatever the locale
    const ProcessResult ls = run(QStringLiteral("ls"), {QStringLiteral("-b"), QStringLiteral("-1"), dir});
    EXPECT_EQ(ls.exitCode, 0) << ls.err.toStdString();
    // With -b a newline inside a name is written as an escape, so each line of output is one name.
    // The empty piece after the last line is removed next.
    QByteArrayList names = ls.out.split('\n');
    names.removeAll(QByteArray());
    std::sort(names.begin(), names.end());
    return names;
}

// Opens whatever the URL leads to, by way of its native bytes, and returns what is in it. The two
// failures return texts that match no test file, so a failed comparison shows which step went
// wrong.
QByteArray readThroughUrl(const QUrl &url)
{
    const std::optional<QString> path = platform::localPath(url);
    const std::optional<QByteArray> native = path ? platform::nativePath(*path) : std::nullopt;
    if (!native)
        return "(no path)";
    const int fd = ::open(native->constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "(not opened)";
    // 64 bytes are ample, as the longest contents have 28. The buffer is then cut to what was
    // read, or to nothing if the read failed.
    QByteArray contents(64, '\0');
    const ssize_t n = ::read(fd, contents.data(), size_t(contents.size()));
    ::close(fd);
    contents.resize(n < 0 ? 0 : n);
    return contents;
}

} // namespace

// Two names that are not UTF-8 and one that holds a real U+FFFD all show as "x-\uFFFD"; each
// keeps its own identity, and whatever is done to one through its URL reaches only that one.
TEST(FolderListing, NamesThatAreNotUtf8AreItemsOfTheirOwn)
{
    TempTree tree;
    const QString dir = platform::canonicalPath(tree.dir(QStringLiteral("names")));
    const QByteArray native = dir.toUtf8();
    // The sizes are 15, 16 and 28 bytes, so size and contents each tell which file a URL has
    // reached.
    struct Name {
        QByteArray bytes;
        QByteArray contents; // of a different size each
        QByteArray listed;   // as `ls -b` writes it
    };
    const Name names[] = {
        {"x-\xe9", "Latin-1 e acute", "x-\\351"},
        {"x-\xe8", "Latin-1 e grave!", "x-\\350"},
        {"x-\xef\xbf\xbd", "a real replacement character", "x-\\357\\277\\275"},
    };
    for (const Name &name : names)
        writeRaw(native + '/' + name.bytes, name.contents);
    // Removes the files by their raw bytes, "x-e" included, the name that the rename below
    // creates. Whichever names do not exist by then are passed over.
    struct Cleanup {
        QByteArray dir;
        ~Cleanup()
        {
            for (const char *name : {"x-\xe9", "x-\xe8", "x-\xef\xbf\xbd", "x-e"})
                ::unlink((dir + '/' + name).constData());
        }
    } cleanup{native};

    const FileItemReader::Listing listing = FileItemReader::listFolderNow(platform::fileUrl(dir), false, false);
    ASSERT_TRUE(listing.has_value()) << listing.error().description.toStdString();
    ASSERT_EQ(listing->size(), 3);
    // The shown names are equal, so only the URLs can tell the items apart; a set of three proves
    // that they compare as different.
    QSet<QUrl> urls;
    for (const FileItem &item : *listing) {
        EXPECT_EQ(item.name, QStringLiteral("x-\uFFFD")) << "shown with U+FFFD";
        urls.insert(item.url);
    }
    EXPECT_EQ(urls.size(), 3) << "three items, three identities";

    for (const Name &name : names) {
        SCOPED_TRACE(name.listed.toStdString());
        const QUrl url = platform::fileUrl(platform::pathFromNative(native + '/' + name.bytes));
        EXPECT_TRUE(urls.contains(url));
        const std::optional<FileItem> single = FileItemReader::fromUrl(url);
        ASSERT_TRUE(single.has_value());
        EXPECT_EQ(single->url, url);
        EXPECT_EQ(single->size, name.contents.size());
        EXPECT_EQ(readThroughUrl(url), name.contents);
        // The URL survives its text form, as a stored record keeps it.
        EXPECT_EQ(readThroughUrl(QUrl(url.toString())), name.contents);
    }
    // ls writes the bytes in octal: 0xE9 is 351 and 0xE8 is 350. All three files are still there
    // under their exact bytes.
    EXPECT_EQ(lsNames(dir), (QByteArrayList{"x-\\350", "x-\\351", "x-\\357\\277\\275"}));

    // A rename goes from the item's URL to the exact bytes, and writes the new name as UTF-8.
    const QUrl first = platform::fileUrl(platform::pathFromNative(native + "/x-\xe9"));
    // Takes the item's own way back, from URL to path to native bytes; a name built from the shown
    // text would hit the file that really contains U+FFFD.
    const std::optional<QByteArray> from = platform::nativePath(platform::localPathOrEmpty(first));
    const std::optional<QByteArray> to = platform::nativePath(platform::appendingPathComponent(dir, QStringLiteral("x-e")));
    ASSERT_TRUE(from && to);
    ASSERT_EQ(::rename(from->constData(), to->constData()), 0);
    // Only \351 has gone. "x-e" sorts last because a backslash comes before the letter e.
    EXPECT_EQ(lsNames(dir), (QByteArrayList{"x-\\350", "x-\\357\\277\\275", "x-e"}));
    EXPECT_EQ(readThroughUrl(platform::fileUrl(platform::pathFromNative(native + "/x-\xe8"))), names[1].contents);
    // A path with a real U+FFFD opens the file of that name, not one of the names that are merely
    // shown that way.
    EXPECT_EQ(readThroughUrl(platform::fileUrl(dir + QStringLiteral("/x-\uFFFD"))), names[2].contents);
    // The old URL now finds nothing, rather than falling back on a neighbour that is shown under
    // the same name.
    EXPECT_FALSE(FileItemReader::fromUrl(first).has_value());
}

TEST(FolderListing, ABigFolderListsInTheKernelsOrderAsFindReadsIt)
{
    if (!hasProgram(QStringLiteral("find")))
        GTEST_SKIP() << "find is the oracle";
    // Enough entries that the records are made on several threads.
    TempTree tree;
    const QString dir = platform::canonicalPath(tree.dir(QStringLiteral("big")));
    // Every 50th entry is hidden, 120 in all, every 7th is a folder, and a file has i % 97 bytes.
    // Number 101 is "entry 101" with 4 bytes; number 350 is a hidden folder.
    for (int i = 0; i < 6000; ++i) {
        const QByteArray path = QFile::encodeName(dir + QStringLiteral("/%1 %2").arg(i % 50 == 0 ? QStringLiteral(".dot") : QStringLiteral("entry")).arg(i));
        if (i % 7 == 0) {
            ASSERT_EQ(::mkdir(path.constData(), 0755), 0);
        } else {
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ASSERT_GE(fd, 0);
            const QByteArray bytes(i % 97, 'x');
            ASSERT_EQ(::write(fd, bytes.constData(), std::size_t(bytes.size())), bytes.size());
            ::close(fd);
        }
    }
    // Tabs and newlines can separate the fields here, since the names made above contain neither.
    const ProcessResult found = run(QStringLiteral("find"), {dir, QStringLiteral("-mindepth"), QStringLiteral("1"), QStringLiteral("-maxdepth"),
                                                            QStringLiteral("1"), QStringLiteral("-printf"), QStringLiteral("%f\t%y\t%s\n")});
    ASSERT_EQ(found.exitCode, 0);
    for (const bool includeHidden : {false, true}) {
        SCOPED_TRACE(includeHidden ? "with hidden" : "without hidden");
        QStringList expected;
        for (const QByteArray &line : found.out.split('\n')) {
            const QList<QByteArray> fields = line.split('\t');
            // The last newline leaves an empty line, which has one field instead of three and is
            // skipped.
            if (fields.size() != 3 || (!includeHidden && fields.at(0).startsWith('.')))
                continue;
            // Builds one text per entry, such as "entry 101 f 4" for a file or "entry 1 d" style
            // text without a size for a folder, because find gives folders a size and the listing
            // does not.
            expected << QString::fromUtf8(fields.at(0)) + u' ' + QChar::fromLatin1(fields.at(1).at(0))
                            + (fields.at(1) == "d" ? QString() : u' ' + QString::fromLatin1(fields.at(2)));
        }
        const FileItemReader::Listing listing = listNow(dir, includeHidden);
        ASSERT_TRUE(listing.has_value());
        QStringList listed;
        // Written in the same form as above. A file without a size shows as -1, which find never
        // prints, so it cannot pass unnoticed.
        for (const FileItem &item : *listing)
            listed << item.name + (item.isDirectory ? QStringLiteral(" d") : QStringLiteral(" f ") + QString::number(item.size.value_or(-1)));
        EXPECT_EQ(listed.size(), includeHidden ? 6000 : 6000 - 120);
        // Neither list is sorted, so this checks the order too: records made on several threads
        // must come out in the order in which the folder was read. It relies on nothing changing
        // the folder between find and the listing.
        EXPECT_EQ(listed, expected);
    }
}
