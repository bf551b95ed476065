// The archive reader against real archives of every format the platform's tools write.

#include "archives/ArchiveReader.h"

#include "archives/ArchiveFixtures.h"
#include "platform/Paths.h"

#include <QtCore/QFile>
#include <QtCore/QSet>

#include <gtest/gtest.h>

using namespace wf;
using namespace wf::test;

namespace {

// Builds archives with bsdtar, Python and fixture helpers, reads them through ArchiveReader, and
// compares the resulting index with bsdtar's own listing or with hand-written tables.
// bsdtarListing turns each printed line into a Listed, passing the name through unescaped and then
// the reader's own normalizedPath so that both sides share their keys. Tests that expect success
// go through readOrFail, and the broad ones then have checkInvariants verify the shape of the
// folder tree. Tests that expect a failure call ArchiveReader::read directly and inspect the
// error.
struct Listed {
    bool isDirectory = false;
    bool isSymlink = false;
    qint64 size = 0;
};

// bsdtar -t writes a newline in a name as "\n", a backslash as "\\" and other bytes as "\ooo".
QByteArray unescaped(const QByteArray &name)
{
    QByteArray out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // A backslash that is the last byte has nothing to escape, so it is copied like an
        // ordinary character.
        if (name[i] != '\\' || i + 1 >= name.size()) {
            out += name[i];
            continue;
        }
        const char next = name[i + 1];
        if (next == 'n') {
            out += '\n';
            ++i;
        } else if (next == '\\') {
            out += '\\';
            ++i;
        } else if (next >= '0' && next <= '7' && i + 3 < name.size()) {
            // Three octal digits give one byte, not one character: "\303\251" becomes the two
            // bytes C3 A9, which are "é" once decoded as UTF-8. That is why this works on
            // QByteArray and leaves decoding to the caller.
            out += char(name.mid(i + 1, 3).toInt(nullptr, 8));
            // Skips the three digits; the loop's own increment then steps past the backslash, four
            // characters in all.
            i += 3;
        } else {
            // An unknown escape keeps its backslash, and the character after it is copied on the
            // next turn.
            out += name[i];
        }
    }
    return out;
}

/// What `bsdtar -tvf` lists, keyed by the reader's normalisation of each name.
QHash<QString, Listed> bsdtarListing(const QString &archive)
{
    const ProcessResult listed = bsdtar({QStringLiteral("-tvf"), archive});
    // A function that returns a value cannot use the ASSERT macros, so a failed listing is
    // recorded here and the caller still gets whatever was parsed.
    EXPECT_EQ(listed.exitCode, 0) << listed.err.constData();
    QHash<QString, Listed> entries;
    // Splitting on newlines is sound because bsdtar escapes a newline inside a name. The output's
    // final newline leaves one empty piece, which is skipped.
    for (const QByteArray &line : listed.out.split('\n')) {
        if (line.isEmpty())
            continue;
        // mode links owner group size month day time-or-year name
        qsizetype at = 0;
        QList<QByteArray> fields;
        // Columns are padded with a varying number of spaces, so each of the eight fields is found
        // by skipping a run of them. The name is left out of this loop because it may contain
        // spaces itself.
        for (int field = 0; field < 8; ++field) {
            while (at < line.size() && line[at] == ' ')
                ++at;
            const qsizetype start = at;
            while (at < line.size() && line[at] != ' ')
                ++at;
            fields.append(line.mid(start, at - start));
        }
        // Steps over exactly one separator, so any further leading space stays part of the name.
        QByteArray name = line.mid(at + 1);
        const bool isSymlink = fields[0].startsWith('l');
        if (isSymlink)
            name = name.left(name.indexOf(" -> "));
        // Unescaping comes after the link target has been cut off, and before decoding, since the
        // escapes stand for raw bytes.
        const QByteArray bytes = unescaped(name);
        // A name the reader would refuse, such as the root's ".", has no path and is left out, so
        // the listing does not demand an entry for it.
        const std::optional<QString> path = ArchiveReader::normalizedPath(platform::pathFromNative(bytes));
        if (!path)
            continue;
        // Inserting replaces an earlier value under the same key, so the last record of a repeated
        // name wins, as it does in the reader.
        entries.insert(*path, Listed{fields[0].startsWith('d'), isSymlink, fields[4].toLongLong()});
    }
    return entries;
}

// Reads an archive that is expected to open. On failure it records a test failure and returns
// empty contents, so the caller runs on and its own checks may fail as well.
ArchiveContents readOrFail(const QString &archive, const std::optional<QString> &password = std::nullopt)
{
    const ArchiveReader::Result read = ArchiveReader::read(localUrl(archive), password);
    // The error may be asked for only when there is no value, hence the condition inside the
    // message.
    EXPECT_TRUE(read.has_value()) << archive.toStdString() << ": " << (read ? "" : read.error().message.toStdString());
    return read.value_or(ArchiveContents());
}

/// The index's own rules: every parent present and a folder, every path listed once in its
/// parent's children, no empty, "." or ".." component.
void checkInvariants(const ArchiveContents &contents)
{
    // Counts how often each path turns up across all the children lists, for the exactly-once
    // check below.
    QHash<QString, int> listedIn;
    for (auto list = contents.children.cbegin(); list != contents.children.cend(); ++list)
        for (const QString &child : *list) {
            ++listedIn[child];
            const qsizetype slash = child.lastIndexOf(QLatin1Char('/'));
            // A child must be filed under the path before its last slash: "a/b/c.txt" under "a/b",
            // and a top-level "a" under the empty key.
            EXPECT_EQ(slash < 0 ? QString() : child.left(slash), list.key()) << child.toStdString();
        }
    for (auto entry = contents.entries.cbegin(); entry != contents.entries.cend(); ++entry) {
        const QString &path = entry.key();
        EXPECT_EQ(entry->path, path);
        // A path missing from the lists counts 0 and a repeated one 2 or more, so this one
        // comparison catches both.
        EXPECT_EQ(listedIn.value(path), 1) << path.toStdString();
        for (const QString &component : path.split(QLatin1Char('/')))
            EXPECT_TRUE(!component.isEmpty() && component != QLatin1String(".") && component != QLatin1String("..")) << path.toStdString();
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        if (slash > 0) {
            const auto parent = contents.entries.constFind(path.left(slash));
            // This has to be an ASSERT: the next line dereferences the iterator, which must not be
            // the end one.
            ASSERT_NE(parent, contents.entries.cend()) << path.toStdString();
            EXPECT_TRUE(parent->isDirectory) << path.toStdString();
        }
    }
}

} // namespace

// Compares in both directions: whatever bsdtar lists must be in the index, and whatever else the
// index holds must be a folder.
TEST(ArchiveReaderFormats, EachFormatIndexesWhatBsdtarListsWithItsImplicitFolders)
{
    const TempTree tree;
    const QString source = makeSourceTree(tree);
    struct Case {
        const char *name;
        QStringList options;
    };
    // The name doubles as the fixture's file suffix, and the options choose the container and, for
    // the compressed tars, the filter.
    const Case cases[] = {
        {"zip", {QStringLiteral("--format"), QStringLiteral("zip")}},
        {"7z", {QStringLiteral("--format"), QStringLiteral("7zip")}},
        {"cpio", {QStringLiteral("--format"), QStringLiteral("cpio")}},
        {"iso", {QStringLiteral("--format"), QStringLiteral("iso9660")}},
        {"xar", {QStringLiteral("--format"), QStringLiteral("xar")}},
        {"tar", {QStringLiteral("--format"), QStringLiteral("pax")}},
        {"tar.gz", {QStringLiteral("--format"), QStringLiteral("pax"), QStringLiteral("-z")}},
        {"tar.bz2", {QStringLiteral("--format"), QStringLiteral("pax"), QStringLiteral("-j")}},
        {"tar.xz", {QStringLiteral("--format"), QStringLiteral("pax"), QStringLiteral("-J")}},
        {"tar.zst", {QStringLiteral("--format"), QStringLiteral("pax"), QStringLiteral("--zstd")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = bsdtarArchive(source, tree(QStringLiteral("fixture.") + QLatin1String(c.name)), c.options);
        const ArchiveContents contents = readOrFail(archive);
        checkInvariants(contents);
        const QHash<QString, Listed> listed = bsdtarListing(archive);
        // An empty listing would let the loop below pass without checking anything.
        ASSERT_FALSE(listed.isEmpty());
        for (auto want = listed.cbegin(); want != listed.cend(); ++want) {
            const auto got = contents.entries.constFind(want.key());
            ASSERT_NE(got, contents.entries.cend()) << want.key().toStdString();
            EXPECT_EQ(got->isDirectory, want->isDirectory) << want.key().toStdString();
            EXPECT_EQ(got->isSymlink, want->isSymlink) << want.key().toStdString();
            if (!want->isDirectory && !want->isSymlink) {
                EXPECT_EQ(got->size, want->size) << want.key().toStdString();
            }
            // The listing carries no dates into Listed, so files and links are held to the
            // fixture's fixed date. Folders are exempt.
            if (!want->isDirectory) {
                EXPECT_EQ(got->modified, fixtureDate()) << want.key().toStdString();
            }
        }
        // Whatever the index holds beyond bsdtar's list is a folder bsdtar's names imply.
        for (auto entry = contents.entries.cbegin(); entry != contents.entries.cend(); ++entry) {
            if (!listed.contains(entry.key())) {
                EXPECT_TRUE(entry->isDirectory) << entry.key().toStdString();
            }
        }
        // These names are spelled out because the listing and the reader share normalizedPath: a
        // name refused there would vanish from both sides and the comparison above would not
        // notice.
        for (const char *path : {"docs", "docs/deep", "docs/deep/inner", "docs/deep/inner/leaf.txt", "empty", "big.bin",
                                 "with space.txt", "hash#.txt", "per%cent.txt", "café.txt", "new\nline.txt"})
            EXPECT_TRUE(contents.entries.contains(QString::fromUtf8(path))) << path;
        EXPECT_EQ(contents.entries.value(QStringLiteral("big.bin")).size, 5 * 1024 * 1024);
    }
}

TEST(ArchiveReaderNames, OddAndHostileEntriesIndexByTheRules)
{
    const TempTree tree;
    const QString archive = tree(QStringLiteral("odd.tar"));
    // The raw string hands the backslashes to Python untouched. With the latin-1 encoding, '\xe9'
    // is then stored as the single byte E9, which is not valid UTF-8 at that place. The second
    // archive overrides its entry's name through a pax header that contains a NUL.
    python(QStringLiteral(R"(
import io, sys, tarfile
def add(t, name, data=b'', kind=tarfile.REGTYPE, mtime=1559390400, link='', pax=None):
    info = tarfile.TarInfo(name)
    info.type = kind
    info.mtime = mtime
    info.linkname = link
    if pax:
        info.pax_headers = pax
    if kind == tarfile.REGTYPE:
        info.size = len(data)
    t.addfile(info, io.BytesIO(data) if kind == tarfile.REGTYPE else None)
with tarfile.open(sys.argv[1], 'w', format=tarfile.GNU_FORMAT, encoding='latin-1') as t:
    add(t, './a.txt', b'a')
    add(t, '/b.txt', b'bb')
    add(t, 'c//d/', kind=tarfile.DIRTYPE)
    add(t, 'dir\\file.txt', b'f')
    add(t, 'x/../y', b'escape')
    add(t, '.', kind=tarfile.DIRTYPE)
    add(t, '/', kind=tarfile.DIRTYPE)
    add(t, '__MACOSX/._a.txt', b'r')
    add(t, '._a.txt', b'r')
    add(t, 'later/x.txt', b'x', mtime=1559390400)
    add(t, 'later/', kind=tarfile.DIRTYPE, mtime=1262304000)
    add(t, 'f.txt', b'abc')
    add(t, 'f.txt', b'abcdefg')
    add(t, 'caf\xe9.txt', b'c')
    add(t, 'big.bin', b'z' * (5 * 1024 * 1024))
    add(t, 'second-name.bin', kind=tarfile.LNKTYPE, link='big.bin')
with tarfile.open(sys.argv[2], 'w', format=tarfile.PAX_FORMAT) as t:
    add(t, 'placeholder', b'ok', pax={'path': 'ok\x00/../../evil'})
)"),
           {archive, tree(QStringLiteral("nul.tar"))});

    const ArchiveContents contents = readOrFail(archive);
    checkInvariants(contents);
    // The expected key takes the same route from native bytes as the product's paths do, so it
    // need not spell out how an undecodable byte is represented.
    const QString latin1Name = platform::pathFromNative(QByteArray("caf\xe9.txt"));
    struct Case {
        const char *name;
        QString path;
        bool present;
        bool isDirectory = false;
        // A present row without a size expects the entry to have none, which is the rule for the
        // folders here.
        std::optional<qint64> size = std::nullopt;
    };
    const Case cases[] = {
        {"leading ./", QStringLiteral("a.txt"), true, false, 1},
        {"absolute", QStringLiteral("b.txt"), true, false, 2},
        {"doubled slash, trailing slash", QStringLiteral("c/d"), true, true},
        {"implicit parent", QStringLiteral("c"), true, true},
        {"backslash as separator", QStringLiteral("dir/file.txt"), true, false, 1},
        {"backslash's implicit folder", QStringLiteral("dir"), true, true},
        {"a .. refuses the whole entry", QStringLiteral("y"), false},
        {"nor its first part", QStringLiteral("x"), false},
        {"resource folder", QStringLiteral("__MACOSX"), false},
        {"resource companion", QStringLiteral("._a.txt"), false},
        {"the later copy of a file", QStringLiteral("f.txt"), true, false, 7},
        {"a name that is not UTF-8 keeps its byte", latin1Name, true, false, 1},
        {"a hard link has its target's size", QStringLiteral("second-name.bin"), true, false, 5 * 1024 * 1024},
    };
    for (const Case &c : cases) {
        const auto entry = contents.entries.constFind(c.path);
        // Rows that must be absent end with this check; for the others it guards the dereferences
        // that follow.
        ASSERT_EQ(entry != contents.entries.cend(), c.present) << c.name;
        if (!c.present)
            continue;
        EXPECT_EQ(entry->isDirectory, c.isDirectory) << c.name;
        EXPECT_EQ(entry->size, c.size) << c.name;
    }
    // The "." and "/" records name the root itself, which must not become an entry.
    EXPECT_FALSE(contents.entries.contains(QString()));
    EXPECT_FALSE(contents.entries.contains(QStringLiteral("caf\uFFFD.txt")));

    // The folder's own record took the implicit one's place: its own date, listed once.
    EXPECT_EQ(contents.entries.value(QStringLiteral("later")).modified, QDateTime::fromSecsSinceEpoch(1262304000, Qt::UTC));
    // The file later/x.txt comes first and implies the folder, so the folder's own record must
    // update that entry and not add a second child.
    EXPECT_EQ(contents.children.value(QString()).count(QStringLiteral("later")), 1);
    // The later f.txt sits where the first one was.
    const QStringList top = contents.children.value(QString());
    EXPECT_LT(top.indexOf(QStringLiteral("f.txt")), top.indexOf(latin1Name));

    // The library ends a name at its NUL, as bsdtar lists it.
    const ArchiveContents nul = readOrFail(tree(QStringLiteral("nul.tar")));
    // Comparing the full key list also shows that neither "placeholder" nor anything from behind
    // the NUL was indexed.
    EXPECT_EQ(QStringList(nul.entries.keys()), QStringList{QStringLiteral("ok")});
}

TEST(ArchiveReaderNames, NormalisationTable)
{
    struct Case {
        const char *name;
        std::optional<QString> in;
        std::optional<QString> out;
    };
    // An empty result means the name is refused, which differs from an empty path. Backslashes
    // count as separators before the ".." test, so "a\..\..\b" is refused, while "..." is an
    // ordinary name because only a component of exactly two dots is special.
    const Case cases[] = {
        {"none", std::nullopt, std::nullopt},
        {"plain", QStringLiteral("a/b"), QStringLiteral("a/b")},
        {"dots and slashes", QStringLiteral("./a//b/"), QStringLiteral("a/b")},
        {"backslashes", QStringLiteral("\\a\\b"), QStringLiteral("a/b")},
        {"root", QStringLiteral("/"), std::nullopt},
        {"dot slash", QStringLiteral("./"), std::nullopt},
        {"dot dot inside", QStringLiteral("a/../b"), std::nullopt},
        {"dot dot by backslash", QStringLiteral("a\\..\\..\\b"), std::nullopt},
        {"dot dot at the end", QStringLiteral("a/.."), std::nullopt},
        {"three dots are a name", QStringLiteral("a/.../b"), QStringLiteral("a/.../b")},
        {"a newline is kept", QStringLiteral("new\nline"), QStringLiteral("new\nline")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ArchiveReader::normalizedPath(c.in), c.out) << c.name;
}

TEST(ArchiveReaderDates, FoldersAreDatedFromTheDeepestEntriesUp)
{
    const TempTree tree;
    const QString onlyFile = tree(QStringLiteral("deep.zip"));
    pythonZip(onlyFile, {QStringLiteral("a/b/c.txt")});
    const ArchiveContents contents = readOrFail(onlyFile);
    // Zip's basic timestamp is a wall-clock time without a zone, so the expected moment is built
    // in local time and then converted. The tar dates further down are seconds since the epoch and
    // need no such step.
    const QDateTime date = QDateTime(QDate(2019, 6, 1), QTime(12, 0), Qt::LocalTime).toUTC();
    EXPECT_EQ(contents.entries.value(QStringLiteral("a/b/c.txt")).modified, date);
    EXPECT_EQ(contents.entries.value(QStringLiteral("a/b")).modified, date);
    // The zip has no folder records, so "a" can get this date only through "a/b", which must have
    // taken it from c.txt first.
    EXPECT_EQ(contents.entries.value(QStringLiteral("a")).modified, date);
    // Children are stored as full paths, not bare names, and implied folders are listed like
    // recorded ones.
    EXPECT_EQ(contents.children.value(QString()), QStringList{QStringLiteral("a")});
    EXPECT_EQ(contents.children.value(QStringLiteral("a")), QStringList{QStringLiteral("a/b")});

    // A folder with a date of its own keeps it, even under a newer child.
    const QString dated = tree(QStringLiteral("dated.tar"));
    python(QStringLiteral(R"(
import io, sys, tarfile
with tarfile.open(sys.argv[1], 'w') as t:
    d = tarfile.TarInfo('old'); d.type = tarfile.DIRTYPE; d.mtime = 1262304000; t.addfile(d)
    f = tarfile.TarInfo('old/new.txt'); f.size = 1; f.mtime = 1559390400; t.addfile(f, io.BytesIO(b'n'))
)"),
           {dated});
    // The folder is dated 2010 and its child 2019, so a date copied upwards would show.
    const ArchiveContents own = readOrFail(dated);
    EXPECT_EQ(own.entries.value(QStringLiteral("old")).modified, QDateTime::fromSecsSinceEpoch(1262304000, Qt::UTC));
}

TEST(ArchiveReaderErrors, DamagedZipsAreUnreadableWithTheLibrarysText)
{
    const TempTree tree;
    const QString source = makeSourceTree(tree);
    const QString whole = bsdtarArchive(source, tree(QStringLiteral("whole.zip")), {QStringLiteral("--format"), QStringLiteral("zip")});
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();

    // The QFile closes when the lambda returns, which flushes the bytes before the archive is
    // read.
    const auto write = [&tree](const char *name, const QByteArray &contents) {
        QFile out(tree(QLatin1String(name)));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(contents);
        return out.fileName();
    };
    QByteArray smashed = bytes;
    // The first central directory record's fields, trampled behind its intact signature.
    const qsizetype directory = smashed.indexOf("PK\x01\x02");
    // Local file records come before the directory, so it cannot start at 0, and a failed search
    // gives -1, which would send the overwrite to the wrong place.
    ASSERT_GT(directory, 0);
    // The 4 signature bytes and these 42 make up the 46-byte fixed part of a directory record.
    // Replacing like for like keeps the file's length, so every later offset still holds.
    smashed.replace(directory + 4, 42, QByteArray(42, '\xff'));
    // The first case loses its second half, and with it the directory at the end; the last is one
    // repeated byte with no structure.
    const QString cases[] = {write("truncated.zip", bytes.left(bytes.size() / 2)), write("smashed.zip", smashed),
                             write("noise.zip", QByteArray(4096, '\x5a'))};
    for (const QString &archive : cases) {
        SCOPED_TRACE(archive.toStdString());
        const ArchiveReader::Result read = ArchiveReader::read(localUrl(archive), std::nullopt);
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error().kind, ArchiveReaderError::Case::unreadable);
        EXPECT_FALSE(read.error().message.isEmpty());
        // bsdtar, on the same library, says the same.
        const ProcessResult listed = bsdtar({QStringLiteral("-tf"), archive});
        EXPECT_NE(listed.exitCode, 0);
        // bsdtar prints more than the bare message, so the text has to be contained in its output,
        // not equal to it.
        EXPECT_TRUE(QString::fromUtf8(listed.err).contains(read.error().message)) << listed.err.constData() << " / "
                                                                                  << read.error().message.toStdString();
    }
    // A file that does not exist is reported as unreadable too, not as a kind of its own.
    const ArchiveReader::Result missing = ArchiveReader::read(localUrl(tree(QStringLiteral("gone.zip"))), std::nullopt);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, ArchiveReaderError::Case::unreadable);
}

TEST(ArchiveReaderErrors, PasswordTextsAskAndUnsupportedEncryptionDoesNot)
{
    struct Case {
        const char *text;
        bool hadPassword;
        ArchiveReaderError::Case kind;
    };
    // Wording decides first: a text saying encryption is unsupported stays unreadable even with a
    // password given. Whether a password was given then picks between asking for one and calling
    // it wrong. The same bad CRC text counts as a wrong password with one and as plain damage
    // without.
    const Case cases[] = {
        {"Passphrase required for this entry", false, ArchiveReaderError::Case::needsPassword},
        {"Incorrect passphrase", true, ArchiveReaderError::Case::wrongPassword},
        {"PASSWORD wrong", true, ArchiveReaderError::Case::wrongPassword},
        {"Decryption failed", false, ArchiveReaderError::Case::needsPassword},
        {"RAR encryption support unavailable.", false, ArchiveReaderError::Case::unreadable},
        {"Encryption is not supported", true, ArchiveReaderError::Case::unreadable},
        {"The file content is encrypted, but currently not supported", false, ArchiveReaderError::Case::unreadable},
        {"Decryption is unsupported due to lack of crypto library", false, ArchiveReaderError::Case::unreadable},
        {"Truncated ZIP file header", false, ArchiveReaderError::Case::unreadable},
        {"ZIP bad CRC: 0xa749bfbd should be 0x11ba68c", true, ArchiveReaderError::Case::wrongPassword},
        {"ZIP bad CRC: 0xa749bfbd should be 0x11ba68c", false, ArchiveReaderError::Case::unreadable},
        {"", false, ArchiveReaderError::Case::unreadable},
    };
    for (const Case &c : cases) {
        const ArchiveReaderError error = ArchiveReader::errorForText(QLatin1String(c.text), c.hadPassword);
        EXPECT_EQ(error.kind, c.kind) << c.text;
        // Only this kind has its message pinned, including the empty text, which must stay empty.
        if (c.kind == ArchiveReaderError::Case::unreadable) {
            EXPECT_EQ(error.message, QLatin1String(c.text)) << "the text stays as the library gave it";
        }
    }
}

TEST(ArchiveReaderEncryption, EncryptedZipsAndRarListWithoutAPassword)
{
    const TempTree tree;
    const QString source = makeSourceTree(tree);
    for (const QString &archive : encryptedZips(tree, source)) {
        SCOPED_TRACE(archive.toStdString());
        const ArchiveContents contents = readOrFail(archive);
        // Size and flag must both be available without a password, since readOrFail passes none.
        const ArchiveEntry notes = contents.entries.value(QStringLiteral("docs/notes.txt"));
        EXPECT_EQ(notes.size, 5);
        EXPECT_TRUE(notes.isEncrypted);
    }

    // A stored RAR 4 whose file header carries the encrypted flag: listed, flagged, and its
    // library text is one no password mends.
    const QString rar = storedRarWithEncryptedEntry(tree(QStringLiteral("locked.rar")));
    const ProcessResult listed = bsdtar({QStringLiteral("-tvf"), rar});
    EXPECT_TRUE(listed.out.contains("locked.txt")) << listed.out.constData() << listed.err.constData();
    const ArchiveContents contents = readOrFail(rar);
    // Encryption is recorded for each entry, so the open file beside the locked one must stay
    // unflagged.
    EXPECT_FALSE(contents.entries.value(QStringLiteral("open.txt")).isEncrypted);
    EXPECT_TRUE(contents.entries.value(QStringLiteral("locked.txt")).isEncrypted);
    EXPECT_EQ(contents.entries.value(QStringLiteral("locked.txt")).size, 6);
}
