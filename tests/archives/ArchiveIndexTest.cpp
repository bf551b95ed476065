// The archive browser over real archives: listings, the index cache, passwords and the two
// registries of where nested archives and extracted copies came from.

#include "archives/ArchiveBrowser.h"

#include "archives/ArchiveFixtures.h"
#include "platform/AlertService.h"
#include "platform/ContentTypes.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"

#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMutex>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

using Failure = ArchiveBrowser::Failure;

// The browser, the password prompt and the alert service are shared by the whole process, so
// whatever one test leaves in them would reach the next. The fixture empties them around each test
// and gives each test a folder of its own.
class ArchiveIndex : public ::testing::Test
{
protected:
    void SetUp() override { ArchiveBrowser::shared().clearForTesting(); }
    void TearDown() override
    {
        // Comes first so that work still on the pools ends before the hooks and registries it may
        // use are taken away.
        drainPools();
        // The installed prompt holds a pointer to a `Prompt` on the test's stack, so it must not
        // stay in place after the test returns. The same goes for the alert answerer below, which
        // can hold a reference to a local list.
        ArchiveBrowser::setPasswordPromptForTesting({});
        ArchiveBrowser::shared().setIndexReadForTesting({});
        ArchiveBrowser::shared().clearForTesting();
        // The registry of nested archives has its own reset, apart from the one above.
        ArchiveBrowser::shared().clearNestedArchivesForTesting();
        platform::AlertService::shared().setTestTextAnswerer({});
        platform::AlertService::shared().clearShown();
    }

    // Turns the asynchronous request into a plain call. A request that takes over 30 seconds fails
    // the test and comes back as `cancelled`, so callers always get a listing or a failure to look
    // at.
    static ArchiveBrowser::Listing list(const QUrl &url, bool showHidden = false)
    {
        QFuture<ArchiveBrowser::Listing> listing = ArchiveBrowser::shared().items(url, showHidden);
        EXPECT_TRUE(waitUntil([&] { return listing.isFinished(); }, 30000));
        // A future can finish without a result, and `result()` may not be called on one like that,
        // hence the count.
        return listing.isFinished() && listing.resultCount() > 0 ? listing.result()
                                                                 : ArchiveBrowser::Listing(std::unexpected(Failure{Failure::Case::cancelled, {}}));
    }

    // Keeps the order of the listing, so comparisons check order as well as content. A failed
    // listing gives an empty list, which no test that expects names can mistake for success.
    static QStringList names(const ArchiveBrowser::Listing &listing)
    {
        QStringList found;
        for (const FileItem &item : listing.value_or(QList<FileItem>()))
            found << item.name;
        return found;
    }

    TempTree tree;
};

// With no inner path this is the URL of the archive's root.
QUrl entry(const QString &archive, const QString &inner = {})
{
    return ArchiveBrowser::entryURL(localUrl(archive), inner);
}

/// An entry's first bytes. A struct, not a QByteArray: GCC 12 cannot compare a coroutine
/// handle of an expected QByteArray (QCoro's assertion does).
struct EntryData {
    QByteArray bytes;
};

/// Reads the data of `path` in the archive, with the password given, and says why it could not.
ArchiveBrowser::PasswordOperation<EntryData> readingEntry(const QUrl &archive, const QString &path)
{
    // The password loop may call this once for each password it tries, so each call opens the
    // archive anew. Everything is captured by value because the work runs on a worker thread,
    // after this function has returned.
    return [archive, path](const std::optional<QString> &password) {
        return platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                          [archive, path, password]() -> std::expected<EntryData, ArchiveReaderError> {
            const auto opened = ArchiveReader::open(archive, password);
            if (!opened)
                return std::unexpected(opened.error());
            struct archive *handle = *opened;
            struct archive_entry *header = nullptr;
            // Stays `notFound` unless an entry with the wanted path turns up.
            std::expected<EntryData, ArchiveReaderError> result = std::unexpected(ArchiveReaderError::of(ArchiveReaderError::Case::notFound));
            while (archive_read_next_header(handle, &header) >= ARCHIVE_WARN) {
                // The path must match in full, as stored in the archive: `docs/notes.txt`, not
                // `notes.txt`.
                if (QString::fromUtf8(archive_entry_pathname(header)) != path)
                    continue;
                char buffer[256];
                // A zip's headers can be read without the password, so a missing or wrong one
                // shows up here and not while looking for the entry. At most 256 bytes are read,
                // which is plenty for the short test files.
                const la_ssize_t read = archive_read_data(handle, buffer, sizeof buffer);
                // The error is taken from the handle, so it has to be built before the handle is
                // freed below. The password that was tried goes along with it.
                result = read < 0 ? std::expected<EntryData, ArchiveReaderError>(std::unexpected(ArchiveReader::error(handle, password)))
                                  : EntryData{QByteArray(buffer, read)};
                break;
            }
            // Found, not found and failed reads all pass through here, so the handle is freed once
            // on each path that opened it.
            archive_read_free(handle);
            return result;
        });
    };
}

/// A prompt that answers from a list and records each `wrong` it was asked with.
struct Prompt {
    // Each answer is used up when given. Two answers serve two questions and a third is declined,
    // so a loop that keeps asking comes to an end.
    QStringList answers;
    // One value per question, in order: false for a first question, true for one that follows a
    // password that failed.
    QList<bool> asked;

    // The callback keeps a pointer to this object, so the object must stay alive and in place
    // while the prompt is installed.
    void install()
    {
        ArchiveBrowser::setPasswordPromptForTesting([this](const QUrl &, bool wrong) -> std::optional<QString> {
            // Recorded before the answer is looked up, so a question that gets declined counts
            // too.
            asked << wrong;
            if (answers.isEmpty())
                return std::nullopt;
            return answers.takeFirst();
        });
    }
};

// Blocks until the password loop is done. `waitFor` runs an event loop meanwhile, so work that
// comes back to this thread can go on.
template<typename T>
std::expected<T, Failure> runLoop(const QUrl &archive, ArchiveBrowser::PasswordOperation<T> operation)
{
    return QCoro::waitFor(ArchiveBrowser::shared().withPassword<T>(archive, std::move(operation)));
}

// Adds to an archive that already has this name, as `zip` does, so a caller that wants a fresh one
// must remove the old file first.
QString zipWithPassword(const TempTree &tree, const QString &name, const QString &password)
{
    const QString source = makeSourceTree(tree);
    const QString archive = tree(name);
    // The paths and the password are passed as `$0`, `$1` and `$2` instead of being pasted into
    // the command, so spaces or quotes in them do no harm. The `cd` makes the stored names start
    // with `docs/`, the form the tests ask for.
    const ProcessResult zipped = run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$0\" && zip -q -r -P \"$2\" \"$1\" docs"),
                                                            source, archive, password});
    EXPECT_EQ(zipped.exitCode, 0) << zipped.err.constData();
    return archive;
}

} // namespace

TEST_F(ArchiveIndex, ListingFoldersFilesHiddenNamesAndTypes)
{
    // `a` has no entry of its own and exists only through `a/b.txt`, while `x.pdf/` and `.git/`
    // are stored as folders. The last name holds a space, `#`, `%` and a non-ASCII letter, which
    // all need care in a URL.
    const QString archive = pythonZip(tree(QStringLiteral("a.zip")),
                                      {QStringLiteral("a/b.txt"), QStringLiteral("report.pdf"), QStringLiteral("x.pdf/"),
                                       QStringLiteral("x.pdf/in.txt"), QStringLiteral(".DS_Store"), QStringLiteral(".git/"),
                                       QStringLiteral("caf\u00e9 #1 50%.txt")});
    const Failure notFound{Failure::Case::notFound, {}};
    struct Case {
        const char *name;
        QString inner;
        bool showHidden;
        std::optional<QStringList> names; ///< none: notFound
    };
    // Names are expected in the order in which the archive first mentions them: `a` leads because
    // `a/b.txt` is the first entry, though no entry is called `a`.
    const Case cases[] = {
        {"the root: its implicit folder too, no dot-names", QString(), false,
         QStringList{QStringLiteral("a"), QStringLiteral("report.pdf"), QStringLiteral("x.pdf"), QStringLiteral("caf\u00e9 #1 50%.txt")}},
        {"the root with hidden names", QString(), true,
         QStringList{QStringLiteral("a"), QStringLiteral("report.pdf"), QStringLiteral("x.pdf"), QStringLiteral(".DS_Store"),
                     QStringLiteral(".git"), QStringLiteral("caf\u00e9 #1 50%.txt")}},
        {"an implicit folder", QStringLiteral("a"), false, QStringList{QStringLiteral("b.txt")}},
        {"a folder named like a document", QStringLiteral("x.pdf"), false, QStringList{QStringLiteral("in.txt")}},
        {"a file is no folder", QStringLiteral("a/b.txt"), false, std::nullopt},
        {"a path the archive does not hold", QStringLiteral("missing"), false, std::nullopt},
    };
    for (const Case &c : cases) {
        // Adds the row's name to any failure below, since all rows share the same checks.
        SCOPED_TRACE(c.name);
        const ArchiveBrowser::Listing listing = list(entry(archive, c.inner), c.showHidden);
        if (!c.names) {
            ASSERT_FALSE(listing.has_value());
            EXPECT_EQ(listing.error(), notFound);
            EXPECT_EQ(listing.error().localizedDescription(), QStringLiteral("This item is no longer in the archive."));
            continue;
        }
        ASSERT_TRUE(listing.has_value()) << listing.error().localizedDescription().toStdString();
        EXPECT_EQ(names(listing), *c.names);
        // Checks each item against its own name: a leading dot alone decides `isHidden`, and the
        // inner path in its URL is the listed folder plus the name. In folder `a` the item `b.txt`
        // must split back to `a/b.txt`; at the root there is no leading slash.
        for (const FileItem &item : *listing) {
            EXPECT_EQ(item.isHidden, item.name.startsWith(QLatin1Char('.'))) << item.name.toStdString();
            EXPECT_EQ(ArchiveBrowser::split(item.url)->innerPath,
                      c.inner.isEmpty() ? item.name : c.inner + QLatin1Char('/') + item.name);
        }
    }

    const QList<FileItem> root = *list(entry(archive));
    // The name has to be in the listing, as the match is dereferenced without a check for the end.
    const auto named = [&root](const char *name) {
        return *std::find_if(root.cbegin(), root.cend(), [name](const FileItem &item) { return item.name == QString::fromUtf8(name); });
    };
    const FileItem report = named("report.pdf");
    EXPECT_EQ(report.url, entry(archive, QStringLiteral("report.pdf")));
    EXPECT_EQ(report.utType.value_or(QString()), QStringLiteral("application/pdf"));
    // The expected size is the length of the entry's own name, 10 bytes for `report.pdf`.
    EXPECT_EQ(report.size, qint64(QByteArray("report.pdf").size()));
    EXPECT_TRUE(report.modifiedDate.has_value());
    EXPECT_FALSE(report.isDirectory);
    // Details that are not filled in for an archive entry. They form one condition, so a failure
    // says that one of them was set but not which.
    EXPECT_FALSE(report.createdDate || report.dateAdded || report.isLocked || report.hasHiddenExtension || report.isCloudEvicted
                 || report.cloudSync || report.lastOpenedDate || report.posixMode || report.owner || report.group);
    const FileItem folder = named("x.pdf");
    EXPECT_TRUE(folder.isDirectory);
    // The type comes from being a folder, not from the `.pdf` at the end of its name.
    EXPECT_EQ(folder.utType.value_or(QString()), QString(platform::ContentTypes::folder));
    EXPECT_FALSE(folder.size.has_value());
    const FileItem odd = named("caf\u00e9 #1 50%.txt");
    // Left unescaped, `#` would start a fragment and `%` an escape, and the path would come back
    // cut short or changed.
    EXPECT_EQ(ArchiveBrowser::split(odd.url)->innerPath, QStringLiteral("caf\u00e9 #1 50%.txt"));

    // Gone from disk: nothing to split.
    QFile::remove(archive);
    // The archive was listed successfully just before, so this also shows that a cached index does
    // not outlive its file.
    EXPECT_EQ(list(entry(archive)).error(), notFound);
}

TEST_F(ArchiveIndex, ANameThatIsNotUtf8KeepsItsByteInTheURL)
{
    const QString archive = tree(QStringLiteral("latin.tar"));
    // The names are written as Latin-1, one byte for each accented letter: E9 in the first, E8 in
    // the second. Neither is valid UTF-8 at that place.
    python(QStringLiteral("import io, sys, tarfile\n"
                          "with tarfile.open(sys.argv[1], 'w', format=tarfile.GNU_FORMAT, encoding='latin-1') as t:\n"
                          "    for n in ('caf\\xe9.txt', 'caf\\xe8.txt'):\n"
                          "        i = tarfile.TarInfo(n); i.size = 1; t.addfile(i, io.BytesIO(b'c'))\n"),
           {archive});
    const ArchiveBrowser::Listing listing = list(entry(archive));
    ASSERT_TRUE(listing.has_value());
    ASSERT_EQ(listing->size(), 2) << "two names that differ only in bytes stay two";
    // The shown name replaces the bad byte with U+FFFD, so both files look the same to the user
    // and only their URLs tell them apart.
    EXPECT_EQ(listing->at(0).name, QStringLiteral("caf\uFFFD.txt"));
    // The raw byte is percent-encoded as it is. A URL built from the shown name would end in
    // `caf%EF%BF%BD.txt` for both files, and neither entry could be found by it.
    EXPECT_TRUE(listing->at(0).url.toEncoded().endsWith("caf%E9.txt")) << listing->at(0).url.toEncoded().constData();
    EXPECT_TRUE(listing->at(1).url.toEncoded().endsWith("caf%E8.txt")) << listing->at(1).url.toEncoded().constData();
}

TEST_F(ArchiveIndex, ADamagedArchiveShowsTheSentenceAndTheLibrarysText)
{
    // Starts like a zip entry and goes on with 100 bytes that make no sense as one. The length 4
    // is given so that just the signature is taken, without a terminator.
    const QString archive = tree.file(QStringLiteral("broken.zip"), QByteArray("PK\x03\x04", 4) + QByteArray(100, '\x01'));
    const ArchiveBrowser::Listing listing = list(entry(archive));
    ASSERT_FALSE(listing.has_value());
    EXPECT_EQ(listing.error().kind, Failure::Case::unreadable);
    // Has to hold first: with an empty detail, the comparison below would pass without any text
    // from the library.
    ASSERT_FALSE(listing.error().detail.isEmpty());
    EXPECT_EQ(listing.error().localizedDescription(),
              QStringLiteral("Wrenfold can’t read this archive. It may be damaged or in a format this computer doesn’t open.\n\n")
                  + listing.error().detail);
    // An error that carries no message maps to a failure with an empty detail.
    EXPECT_EQ(ArchiveBrowser::failureFor({.kind = ArchiveReaderError::Case::unavailable, .message = {}}),
              (Failure{.kind = Failure::Case::unreadable, .detail = {}}));
}

TEST_F(ArchiveIndex, OneReadServesEveryRequestUntilTheFileChanges)
{
    const QString archive = pythonZip(tree(QStringLiteral("c.zip")), {QStringLiteral("a/b.txt"), QStringLiteral("c.txt")});
    // The counter runs on through the whole process, so the tests compare differences and not its
    // value.
    const int before = ArchiveReader::readCountForTesting();
    // Both requests are made before anything is waited for, so the second comes in without waiting
    // for the first. They ask for different folders, which shows that the read is shared per
    // archive and not per folder.
    QFuture<ArchiveBrowser::Listing> first = ArchiveBrowser::shared().items(entry(archive), false);
    QFuture<ArchiveBrowser::Listing> second = ArchiveBrowser::shared().items(entry(archive, QStringLiteral("a")), false);
    ASSERT_TRUE(waitUntil([&] { return first.isFinished() && second.isFinished(); }, 30000));
    EXPECT_EQ(names(first.result()), (QStringList{QStringLiteral("a"), QStringLiteral("c.txt")}));
    EXPECT_EQ(names(second.result()), QStringList{QStringLiteral("b.txt")});
    EXPECT_EQ(ArchiveReader::readCountForTesting() - before, 1) << "two requests together share one read";

    EXPECT_TRUE(list(entry(archive, QStringLiteral("a"))).has_value());
    EXPECT_EQ(ArchiveReader::readCountForTesting() - before, 1) << "a later request is served from the cache";

    QFile file(archive);
    // Opened because `setFileTime` needs an open file. `ReadWrite` does not truncate, so the
    // contents stay the same and the date is all that changes.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The date moves an hour into the past, so a check for newer files alone would miss it. An
    // hour is also far more than any file system rounds away.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_TRUE(list(entry(archive)).has_value());
    EXPECT_EQ(ArchiveReader::readCountForTesting() - before, 2) << "a touched file is read again";

    // Replaced by another archive under the same name: the new contents show.
    pythonZip(tree(QStringLiteral("other.zip")), {QStringLiteral("new.txt")});
    // The system call replaces an existing file in one step, whereas `QFile::rename` refuses when
    // the target exists.
    ASSERT_EQ(::rename(QFile::encodeName(tree(QStringLiteral("other.zip"))).constData(), QFile::encodeName(archive).constData()), 0);
    EXPECT_EQ(names(list(entry(archive))), QStringList{QStringLiteral("new.txt")});
}

TEST_F(ArchiveIndex, AFailedReadLeavesNoReadBehind)
{
    const QString archive = tree.file(QStringLiteral("bad.zip"), QByteArray(2048, '\x07'));
    const int before = ArchiveReader::readCountForTesting();
    // Two failing requests must cost two reads. A count of 1 would mean that the failure had been
    // cached, or that the second request had been tied to the finished first read.
    EXPECT_FALSE(list(entry(archive)).has_value());
    EXPECT_FALSE(list(entry(archive)).has_value());
    EXPECT_EQ(ArchiveReader::readCountForTesting() - before, 2);
}

TEST_F(ArchiveIndex, EncryptedZipsListWithoutAskingAndReadTheirDataThroughThePasswordLoop)
{
    const QString archive = zipWithPassword(tree, QStringLiteral("locked.zip"), QStringLiteral("secret"));
    Prompt prompt;
    prompt.install();
    const ArchiveBrowser::Listing listing = list(entry(archive, QStringLiteral("docs")));
    ASSERT_TRUE(listing.has_value());
    EXPECT_TRUE(names(listing).contains(QStringLiteral("notes.txt")));
    EXPECT_TRUE(prompt.asked.isEmpty()) << "libarchive lists a zip's headers without its password";

    // The first password fails on the entry's data, so the loop asks again, this time with `wrong`
    // set.
    prompt.answers = {QStringLiteral("wrong"), QStringLiteral("secret")};
    const auto read = runLoop(localUrl(archive), readingEntry(localUrl(archive), QStringLiteral("docs/notes.txt")));
    ASSERT_TRUE(read.has_value()) << read.error().localizedDescription().toStdString();
    EXPECT_EQ(read->bytes, QByteArray("notes"));
    EXPECT_EQ(prompt.asked, (QList<bool>{false, true})) << "asked first plainly, then as wrong";

    // Both answers are used up by now, so a further question would be declined and the read would
    // fail.
    prompt.asked.clear();
    EXPECT_TRUE(runLoop(localUrl(archive), readingEntry(localUrl(archive), QStringLiteral("docs/notes.txt"))).has_value());
    EXPECT_TRUE(prompt.asked.isEmpty()) << "the password is held for the run";

    // Another archive, declined: cancelled, and nothing shown for it.
    const QString other = zipWithPassword(tree, QStringLiteral("other.zip"), QStringLiteral("secret"));
    // With no answers the prompt declines. This archive has the same password as the first one, so
    // a password held for one archive and tried on another would open it without a question.
    prompt.answers.clear();
    const auto declined = runLoop(localUrl(other), readingEntry(localUrl(other), QStringLiteral("docs/notes.txt")));
    ASSERT_FALSE(declined.has_value());
    EXPECT_EQ(declined.error().kind, Failure::Case::cancelled);
    EXPECT_EQ(prompt.asked, QList<bool>{false});
}

TEST_F(ArchiveIndex, AStoredPasswordThatStopsWorkingAsksAsWrong)
{
    const QString archive = zipWithPassword(tree, QStringLiteral("p.zip"), QStringLiteral("first"));
    Prompt prompt;
    prompt.answers = {QStringLiteral("first")};
    prompt.install();
    ASSERT_TRUE(runLoop(localUrl(archive), readingEntry(localUrl(archive), QStringLiteral("docs/notes.txt"))).has_value());
    // Must go before the new archive is made, because `zip` would otherwise update the old file,
    // with its entries under the first password.
    QFile::remove(archive);
    zipWithPassword(tree, QStringLiteral("p.zip"), QStringLiteral("second"));
    prompt.asked.clear();
    prompt.answers = {QStringLiteral("second")};
    ASSERT_TRUE(runLoop(localUrl(archive), readingEntry(localUrl(archive), QStringLiteral("docs/notes.txt"))).has_value());
    // The held password is tried before anyone is asked. It fails, so the very first question of
    // this run already says that the password was wrong.
    EXPECT_EQ(prompt.asked, QList<bool>{true});
}

TEST_F(ArchiveIndex, ThePasswordAlertAsksThroughTheAlertServiceAndKeepsNoAnswer)
{
    const QString archive = zipWithPassword(tree, QStringLiteral("photos.zip"), QStringLiteral("s3cr3t-Pa55"));
    QList<platform::Alert> asked;
    // The alert is added before the size is read, so size 1 means the first question, which gets a
    // wrong password. The 0 in the answer is the index of the pressed button, "Open" in the list
    // checked below.
    platform::AlertService::shared().setTestTextAnswerer([&asked](const platform::Alert &alert) {
        asked << alert;
        return asked.size() == 1 ? platform::AlertAnswer{0, QStringLiteral("nope")} : platform::AlertAnswer{0, QStringLiteral("s3cr3t-Pa55")};
    });

    // Every category on, every message kept.
    static QMutex logMutex;
    static QStringList logged;
    // The list outlives the test, so a repeated run in the same process would start with the old
    // lines.
    logged.clear();
    // Turns on the debug categories that are normally off, so a password written to one of those
    // would be noticed as well.
    QLoggingCategory::setFilterRules(QStringLiteral("*=true"));
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &message) {
        const QMutexLocker lock(&logMutex);
        logged << message << QLatin1String(context.category ? context.category : "");
    });
    const auto read = runLoop(localUrl(archive), readingEntry(localUrl(archive), QStringLiteral("docs/notes.txt")));
    // The handler and the rules are put back before the first assertion, which could return early
    // and leave them changed for later tests.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    ASSERT_TRUE(read.has_value()) << read.error().localizedDescription().toStdString() << " after " << asked.size() << " questions";
    // Must stop the test on failure, since the lines below index both questions.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].title, QStringLiteral("“photos.zip” is protected with a password"));
    EXPECT_EQ(asked[0].message, QStringLiteral("Enter its password to see what’s inside."));
    EXPECT_EQ(asked[1].message, QStringLiteral("That password didn’t work. Try again."));
    EXPECT_EQ(asked[0].buttons, (QStringList{QStringLiteral("Open"), QStringLiteral("Cancel")}));
    ASSERT_TRUE(asked[0].textField.has_value());
    EXPECT_TRUE(asked[0].textField->masked);
    EXPECT_EQ(asked[0].textField->width, 260);
    EXPECT_EQ(asked[0].textField->objectName, QStringLiteral("archive.password"));
    // Looks for just the first part of the password, so a copy that was cut short would be found
    // too. The field's initial text must be empty even in the second question, so the failed
    // answer is not offered again.
    for (const platform::Alert &shown : platform::AlertService::shared().shownAlerts()) {
        EXPECT_FALSE(shown.title.contains(QStringLiteral("s3cr3t")));
        EXPECT_FALSE(shown.message.contains(QStringLiteral("s3cr3t")));
        EXPECT_TRUE(!shown.textField || shown.textField->initialText.isEmpty());
    }
    const QMutexLocker lock(&logMutex);
    for (const QString &line : logged)
        EXPECT_FALSE(line.contains(QStringLiteral("s3cr3t"))) << "logged: " << line.toStdString();

    // Open with an empty field counts as Cancel.
    const QString other = zipWithPassword(tree, QStringLiteral("second.zip"), QStringLiteral("x"));
    // Presses the first button but leaves the text empty.
    platform::AlertService::shared().setTestTextAnswerer([](const platform::Alert &) { return platform::AlertAnswer{0, QString()}; });
    const auto empty = runLoop(localUrl(other), readingEntry(localUrl(other), QStringLiteral("docs/notes.txt")));
    ASSERT_FALSE(empty.has_value());
    EXPECT_EQ(empty.error().kind, Failure::Case::cancelled);
}

TEST_F(ArchiveIndex, AnEncryptedRarListsAndItsUnsupportedEncryptionNeverAsks)
{
    const QString rar = tree(QStringLiteral("locked.rar"));
    // Writes the archive byte by byte. A block's length field is 7 plus its body: 13 for the one
    // with six zero bytes, and 7 + 25 + 10 = 42 for the file block, whose fixed fields take 25
    // bytes and whose name takes 10. The checksum covers the header after itself and keeps the low
    // 16 bits. The script's lines must stay unindented, since Python gets them as they stand.
    python(QStringLiteral(R"(
import struct, sys, zlib
def block(kind, flags, body):
    head = struct.pack('<BHH', kind, flags, 7 + len(body)) + body
    return struct.pack('<H', zlib.crc32(head) & 0xffff) + head
data = b'secret'
body = struct.pack('<IIBIIBBHI', len(data), len(data), 3, zlib.crc32(data), 0x4EC16000, 20, 0x30, 10, 0o100644)
out = b'Rar!\x1a\x07\x00' + block(0x73, 0, b'\x00' * 6) + block(0x74, 0x8004, body + b'locked.txt') + data + block(0x7b, 0x4000, b'')
open(sys.argv[1], 'wb').write(out)
)"),
           {rar});
    Prompt prompt;
    // An answer is ready so that a question, if one came, would be recorded and answered and not
    // end in a cancel.
    prompt.answers = {QStringLiteral("anything")};
    prompt.install();
    EXPECT_EQ(names(list(entry(rar))), QStringList{QStringLiteral("locked.txt")});
    // Whatever the library makes of the data, no password is asked for it.
    const auto read = runLoop(localUrl(rar), readingEntry(localUrl(rar), QStringLiteral("locked.txt")));
    // Both outcomes are accepted, but a failure must be `unreadable`; `cancelled` would mean that
    // the password loop had been entered.
    if (!read) {
        EXPECT_EQ(read.error().kind, Failure::Case::unreadable);
    }
    EXPECT_TRUE(prompt.asked.isEmpty());
}

TEST_F(ArchiveIndex, NestedArchivesGoUpAndTraceBackIntoTheOuterArchive)
{
    const QString outer = pythonZip(tree(QStringLiteral("outer.zip")), {QStringLiteral("in/inner.zip")});
    tree.dir(QStringLiteral("copies"));
    // This archive's contents have nothing to do with the entry in `outer`. The registry is all
    // that links the two.
    const QString copy = pythonZip(tree(QStringLiteral("copies/inner.zip")), {QStringLiteral("d/e.txt")});
    const QUrl origin = entry(outer, QStringLiteral("in/inner.zip"));
    // Written on a worker, as extraction will, and read on another.
    QFuture<void> writing = platform::ThreadPools::run(platform::ThreadPools::utility(), [copy, origin] {
        ArchiveBrowser::shared().addNestedArchive(localUrl(copy), origin);
    });
    // The write must have ended before the other worker asks, or the answer would depend on which
    // came first.
    writing.waitForFinished();
    QFuture<std::optional<ArchiveBrowser::RootParent>> asking = platform::ThreadPools::run(
        platform::ThreadPools::utility(), [copy] { return ArchiveBrowser::parent(entry(copy)); });
    asking.waitForFinished();
    // Going up from the copy's root leads to the folder `in` of the outer archive, not to the
    // folder `copies` on disk, and names the entry that was left.
    EXPECT_EQ(asking.result(), (ArchiveBrowser::RootParent{entry(outer, QStringLiteral("in")), origin}));
    EXPECT_EQ(ArchiveBrowser::shared().entryURLForNestedArchive(localUrl(tree(QStringLiteral("copies/./inner.zip")))), origin)
        << "keyed by the canonical path";

    // The outermost archive comes first: from `d` in the copy, the chain steps to `in/inner.zip`
    // in the outer one.
    const QList<ArchiveBrowser::Split> chain = ArchiveBrowser::splitTrail(entry(copy, QStringLiteral("d")));
    EXPECT_EQ(chain, (QList<ArchiveBrowser::Split>{{localUrl(outer), QStringLiteral("in/inner.zip")}, {localUrl(copy), QStringLiteral("d")}}));
    const QList<QUrl> trail = ArchiveBrowser::breadcrumbTrail(entry(copy, QStringLiteral("d")));
    // The trail begins with places that depend on where the temporary folder lies, so only its
    // last five steps are compared. This check keeps the start index below from going negative.
    ASSERT_GE(trail.size(), 5);
    EXPECT_EQ(trail.mid(trail.size() - 5), (QList<QUrl>{entry(outer), entry(outer, QStringLiteral("in")), origin, entry(copy),
                                                         entry(copy, QStringLiteral("d"))}));

    // A registry that loops still ends.
    ArchiveBrowser::shared().addNestedArchive(localUrl(outer), entry(copy, QStringLiteral("d")));
    EXPECT_LE(ArchiveBrowser::splitTrail(entry(copy)).size(), 32);
}

TEST_F(ArchiveIndex, ExtractedCopiesNameTheEntryTheyCameFrom)
{
    // Neither this file nor the archive is created, so the registry has to work from paths alone.
    const QUrl copy = localUrl(tree(QStringLiteral("view/report.pdf")));
    const QUrl from = entry(tree(QStringLiteral("a.zip")), QStringLiteral("docs/report.pdf"));
    EXPECT_FALSE(ArchiveBrowser::archiveEntryURL(copy).has_value());
    QFuture<void> writing = platform::ThreadPools::run(platform::ThreadPools::utility(), [copy, from] {
        ArchiveBrowser::recordExtractedCopy(copy, from);
    });
    writing.waitForFinished();
    EXPECT_EQ(ArchiveBrowser::archiveEntryURL(copy), from);
    // The doubled slash names the same file, so the lookup must not compare paths as raw text.
    EXPECT_EQ(ArchiveBrowser::archiveEntryURL(localUrl(tree(QStringLiteral("view//report.pdf")))), from);
    // A neighbour in the same folder has no origin: the record is for one file, not for its
    // folder.
    EXPECT_FALSE(ArchiveBrowser::archiveEntryURL(localUrl(tree(QStringLiteral("view/other.pdf")))).has_value());
}
