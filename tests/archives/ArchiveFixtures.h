#pragma once

// Real archives for the reader and browser tests, made in each test from one small tree with
// the platform's own tools (bsdtar, Python's zipfile and tarfile, zip -P).

#include "support/TestSupport.h"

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
    const ProcessResult touched = run(QStringLiteral("sh"), {QStringLiteral("-c"),
                                                             QStringLiteral("find \"$0\" -exec touch -h -d @%1 {} +")
                                                                 .arg(fixtureDate().toSecsSinceEpoch()),
                                                             source});
    EXPECT_EQ(touched.exitCode, 0) << touched.err.constData();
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

inline QUrl localUrl(const QString &path)
{
    return QUrl::fromLocalFile(path);
}

} // namespace wf::test
