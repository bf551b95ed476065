#pragma once

// Real archives for the reader and browser tests, made in each test from one small tree with
// the platform's own tools (bsdtar, Python's zipfile and tarfile, zip -P).

#include "support/ChildTest.h"
#include "support/TestSupport.h"
#include "platform/FileSystemCalls.h"

#include <QtCore/QProcess>

#include <algorithm>
#include <csignal>
#include <functional>

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <gtest/gtest.h>

namespace wf::test {

/// Every item of the source tree carries this date: 2019-06-01 12:00:00 UTC (an even second,
/// which a zip's DOS time can hold).
inline QDateTime fixtureDate()
{
    return QDateTime::fromSecsSinceEpoch(1559390400, Qt::UTC);
}

/// Dates every item below `folder`, links themselves included, with fixtureDate().
inline void dateEverything(const QString &folder)
{
    const ProcessResult touched = run(QStringLiteral("sh"), {QStringLiteral("-c"),
                                                             QStringLiteral("find \"$0\" -exec touch -h -d @%1 {} +")
                                                                 .arg(fixtureDate().toSecsSinceEpoch()),
                                                             folder});
    EXPECT_EQ(touched.exitCode, 0) << touched.err.constData();
}

/// The source tree in `tree("src")`: nested folders, an empty folder, an empty file, a 5 MiB
/// file, names with a space, "#", "%", "é" and a newline, and a symbolic link. Returns its path.
inline QString makeSourceTree(const TempTree &tree)
{
    tree.file(QStringLiteral("src/docs/notes.txt"), "notes");
    tree.file(QStringLiteral("src/docs/deep/inner/leaf.txt"), "leaf");
    tree.dir(QStringLiteral("src/empty"));
    tree.file(QStringLiteral("src/empty.txt"));
    QByteArray big(5 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char('a' + (i * 7919) % 26);
    tree.file(QStringLiteral("src/big.bin"), big);
    tree.file(QStringLiteral("src/with space.txt"), "s");
    tree.file(QStringLiteral("src/hash#.txt"), "h");
    tree.file(QStringLiteral("src/per%cent.txt"), "p");
    tree.file(QStringLiteral("src/café.txt"), "c");
    tree.file(QStringLiteral("src/new\nline.txt"), "n");
    tree.symlink(QStringLiteral("src/link"), QStringLiteral("docs/notes.txt"));
    const QString source = tree(QStringLiteral("src"));
    dateEverything(source);
    return source;
}


/// bsdtar run with `arguments`, its standard input empty so that it never waits for a
/// passphrase.
inline ProcessResult bsdtar(const QStringList &arguments)
{
    return run(QStringLiteral("bsdtar"), arguments, 60000, QByteArray());
}

/// An archive of the source tree made by bsdtar with `options` ("--format", "zip", …).
inline QString bsdtarArchive(const QString &source, const QString &archive, const QStringList &options)
{
    const ProcessResult made = bsdtar(QStringList{QStringLiteral("-C"), source, QStringLiteral("-cf"), archive} + options
                                      + QStringList{QStringLiteral(".")});
    EXPECT_EQ(made.exitCode, 0) << made.err.constData();
    return archive;
}

/// Two zips of the source tree's docs folder, both with the password "secret": one made by
/// zip -P (the traditional cipher), one by bsdtar with AES-256.
inline QStringList encryptedZips(const TempTree &tree, const QString &source)
{
    const QString traditional = tree(QStringLiteral("traditional.zip"));
    const ProcessResult zipped = run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd \"$0\" && zip -q -r -P secret \"$1\" docs"),
                                                            source, traditional});
    EXPECT_EQ(zipped.exitCode, 0) << zipped.err.constData();
    const QString aes = bsdtarArchive(source, tree(QStringLiteral("aes.zip")),
                                      {QStringLiteral("--format"), QStringLiteral("zip"), QStringLiteral("--options"),
                                       QStringLiteral("zip:encryption=aes256"), QStringLiteral("--passphrase"), QStringLiteral("secret")});
    return {traditional, aes};
}

/// Runs a Python script with `arguments` in sys.argv[1:].
inline void python(const QString &script, const QStringList &arguments)
{
    const ProcessResult ran = run(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + arguments);
    ASSERT_EQ(ran.exitCode, 0) << ran.err.constData();
}

/// A zip made by Python's zipfile holding `names` (a name ending in "/" is a folder), each file
/// holding its own name.
inline QString pythonZip(const QString &archive, const QStringList &names)
{
    python(QStringLiteral("import sys, zipfile\n"
                          "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                          "    for n in sys.argv[2:]:\n"
                          "        z.writestr(zipfile.ZipInfo(n, (2019, 6, 1, 12, 0, 0)), b'' if n.endswith('/') else n.encode())\n"),
           QStringList{archive} + names);
    return archive;
}

/// A stored RAR 4 archive holding `open.txt` ("plain") and `locked.txt` ("secret"), whose file
/// header carries the encrypted flag (unless `encrypted` is false) though its bytes are stored
/// as they are. No tool of the platform writes RAR, so the blocks are put together here.
inline QString storedRarWithEncryptedEntry(const QString &archive, bool encrypted = true)
{
    python(QStringLiteral(R"(
import struct, sys, zlib
def block(kind, flags, body):
    head = struct.pack('<BHH', kind, flags, 7 + len(body)) + body
    return struct.pack('<H', zlib.crc32(head) & 0xffff) + head
def file_header(name, data, flags):
    body = struct.pack('<IIBIIBBHI', len(data), len(data), 3, zlib.crc32(data), 0x4EC16000, 20, 0x30, len(name), 0o100644)
    return block(0x74, 0x8000 | flags, body + name) + data
out = b'Rar!\x1a\x07\x00' + block(0x73, 0, b'\x00' * 6)
out += file_header(b'open.txt', b'plain', 0)
out += file_header(b'locked.txt', b'secret', int(sys.argv[2]))
out += block(0x7b, 0x4000, b'')
open(sys.argv[1], 'wb').write(out)
)"),
           {archive, encrypted ? QStringLiteral("4") : QStringLiteral("0")});
    return archive;
}

/// Every path below `root` with its type, mode, date, bytes, link text and which earlier path
/// shares its inode, one line each, names as bytes; the same script reads both trees.
inline QByteArray treeDump(const QString &root)
{
    const ProcessResult dumped = run(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import hashlib, os, stat, sys
root = os.fsencode(sys.argv[1]); inodes = {}; out = []
for folder, dirs, files in os.walk(root):
    dirs.sort()
    for name in sorted(dirs + files):
        path = os.path.join(folder, name); rel = os.path.relpath(path, root); st = os.lstat(path)
        line = [repr(rel), oct(stat.S_IMODE(st.st_mode))]
        if stat.S_ISLNK(st.st_mode):
            line = [repr(rel), 'link', repr(os.readlink(path))]
        elif stat.S_ISDIR(st.st_mode):
            line += ['dir', str(int(st.st_mtime))]
        elif stat.S_ISREG(st.st_mode):
            line += ['file', str(int(st.st_mtime)), hashlib.sha256(open(path, 'rb').read()).hexdigest()]
            if st.st_nlink > 1:
                line.append('same-as ' + repr(inodes.setdefault(st.st_ino, rel)))
        else:
            line.append('special')
        out.append(' '.join(line))
print('\n'.join(out))
)"),
                                                                    root});
    EXPECT_EQ(dumped.exitCode, 0) << dumped.err.constData();
    return dumped.out;
}

/// Runs the disabled test `test` of this program with the environment variable `variable` set
/// to `value` until it prints "halfway", then kills it with SIGKILL and waits for its end.
/// False, with what it printed, when it ended before.
inline ::testing::AssertionResult killChildTestHalfway(const QString &test, const QString &variable, const QString &value,
                                                       int timeoutMs = 300000)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(variable, value);
    child.setProcessEnvironment(environment);
    startChildTest(child, test);
    const bool halfway = waitUntil([&] {
        child.waitForReadyRead(50);
        return child.peek(4096).contains("halfway") || child.state() == QProcess::NotRunning;
    }, timeoutMs);
    if (!halfway || child.state() != QProcess::Running) {
        child.kill();
        child.waitForFinished(30000);
        return ::testing::AssertionFailure() << "the child never got halfway: " << child.readAll().constData();
    }
    signalChild(child, SIGKILL);
    child.waitForFinished(30000);
    return ::testing::AssertionSuccess();
}

/// The system's calls, but with the free space a test decides.
class SpaceCalls : public platform::FileSystemCalls
{
public:
    std::function<qint64()> freeBytes;
    std::expected<struct statvfs, int> statvfs(const QByteArray &path) override
    {
        auto real = platform::FileSystemCalls::statvfs(path);
        if (real && freeBytes) {
            real->f_frsize = 4096;
            real->f_bavail = fsblkcnt_t(std::max<qint64>(freeBytes(), 0) / 4096);
        }
        return real;
    }
};

struct InstalledCalls {
    explicit InstalledCalls(platform::FileSystemCalls *calls) { platform::FileSystemCalls::setShared(calls); }
    ~InstalledCalls() { platform::FileSystemCalls::setShared(nullptr); }
};

inline QUrl localUrl(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

} // namespace wf::test
