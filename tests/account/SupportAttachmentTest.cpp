#include "account/SupportAttachment.h"

#include "platform/Paths.h"

#include "support/TestSupport.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFuture>

#include <gtest/gtest.h>

#include <chrono>
#include <sys/stat.h>

namespace wf {
namespace {

using Kind = SupportAttachmentError::Kind;

QUrl urlOf(const QString &path)
{
    return platform::fileUrl(path);
}

// Runs `work` on another thread and fails the test, rather than hanging it, when it has not
// ended within a generous deadline: a check that blocks on a pipe must be caught, not waited on.
template<typename Fn>
auto withWatchdog(Fn work)
{
    QFuture<decltype(work())> future = QtConcurrent::run(work);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!future.isFinished() && std::chrono::steady_clock::now() < deadline)
        QThread::msleep(5);
    if (!future.isFinished()) {
        ADD_FAILURE() << "the check blocked";
        std::abort(); // the blocked thread cannot be joined
    }
    return future.result();
}

QByteArray utf8TextWithCharacterAcross(qsizetype cut, qsizetype total)
{
    // "€" is three bytes: put one so that byte `cut` (counted from 1) is its second.
    QByteArray text(cut - 2, 'a');
    text += "\xE2\x82\xAC";
    text += QByteArray(total - text.size(), 'b');
    return text;
}

TEST(SupportAttachmentTest, APickedFileIsJudgedByItsFirstBytes)
{
    struct Case {
        const char *name;
        QString fileName;
        QByteArray contents;
        std::optional<QString> type; // none: unsupported
    };
    const QByteArray png = QByteArray("\x89PNG\r\n\x1A\n", 8) + QByteArray(24, '\0');
    const Case cases[] = {
        {"png", QStringLiteral("shot.dat"), png, QStringLiteral("image/png")},
        {"jpeg", QStringLiteral("photo"), QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(16, '\0'), QStringLiteral("image/jpeg")},
        {"gif87a", QStringLiteral("a.gif"), QByteArray("GIF87a") + QByteArray(10, '\0'), QStringLiteral("image/gif")},
        {"gif89a", QStringLiteral("b.gif"), QByteArray("GIF89a") + QByteArray(10, '\0'), QStringLiteral("image/gif")},
        {"webp", QStringLiteral("c.webp"), QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16) + QByteArray(8, '\0'), QStringLiteral("image/webp")},
        {"riff without webp", QStringLiteral("d.wav"), QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16), std::nullopt},
        {"zip", QStringLiteral("e.zip"), QByteArray("PK\x03\x04", 4) + QByteArray(26, '\0'), QStringLiteral("application/zip")},
        {"empty zip", QStringLiteral("f.zip"), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'), QStringLiteral("application/zip")},
        {"gzip", QStringLiteral("g.log.gz"), QByteArray("\x1F\x8B\x08\0", 4) + QByteArray(16, '\0'), QStringLiteral("application/gzip")},
        {"text cut inside a character at 4096", QStringLiteral("long.log"), utf8TextWithCharacterAcross(4096, 5000), QStringLiteral("text/plain")},
        {"whole file ending in half a character", QStringLiteral("short.log"), QByteArray(99, 'x') + "\xC3", std::nullopt},
        {"json in capitals after spaces", QStringLiteral("DATA.JSON"), "  []", QStringLiteral("application/json")},
        {"json with a byte-order mark", QStringLiteral("bom.json"), "\xEF\xBB\xBF\n{\"a\":1}", QStringLiteral("application/json")},
        {"json content under txt", QStringLiteral("x.txt"), "{}", QStringLiteral("text/plain")},
        {"a word under json", QStringLiteral("x.json"), "hello", QStringLiteral("text/plain")},
        {"only spaces under json", QStringLiteral("blank.json"), "  \n", QStringLiteral("text/plain")},
        {"zero byte", QStringLiteral("bin.log"), QByteArray("ab\0cd", 5), std::nullopt},
        {"latin-1", QStringLiteral("old.txt"), "caf\xE9 au lait", std::nullopt},
    };
    test::TempTree tree;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tree.file(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')) + QLatin1Char('/') + c.fileName, c.contents);
        const auto attachment = SupportAttachment::make(urlOf(path));
        if (!c.type) {
            ASSERT_FALSE(attachment.has_value());
            EXPECT_EQ(attachment.error(), (SupportAttachmentError{Kind::unsupported, c.fileName}));
            continue;
        }
        ASSERT_TRUE(attachment.has_value()) << attachment.error().text().toStdString();
        EXPECT_EQ(attachment->contentType, *c.type);
        EXPECT_EQ(attachment->fileName, c.fileName);
        EXPECT_EQ(attachment->size, c.contents.size());
        // file(1) names the types the service knows; where it names one, ours agrees.
        const QString file = QString::fromUtf8(test::run(QStringLiteral("file"), {QStringLiteral("-b"), QStringLiteral("--mime-type"), path}).out.trimmed());
        if (file == QLatin1String("image/png") || file == QLatin1String("image/jpeg") || file == QLatin1String("image/gif")
            || file == QLatin1String("image/webp") || file == QLatin1String("application/gzip") || file == QLatin1String("application/zip")) {
            EXPECT_EQ(attachment->contentType, file);
        }
    }
}

TEST(SupportAttachmentTest, WhatIsNoSmallRegularFileIsRefusedWithItsName)
{
    test::TempTree tree;
    const QString folder = tree.dir(QStringLiteral("Logs"));
    tree.file(QStringLiteral("Logs/inside.txt"), "x");
    const QString empty = tree.file(QStringLiteral("empty.txt"));
    const QString limit = tree.file(QStringLiteral("limit.log"), QByteArray(SupportAttachment::kMaxSize, 'a'));
    const QString over = tree.file(QStringLiteral("over.log"), QByteArray(SupportAttachment::kMaxSize + 1, 'a'));
    const QString dangling = tree.symlink(QStringLiteral("gone.txt"), tree(QStringLiteral("nothing-here")));
    const QString missing = tree(QStringLiteral("missing.txt"));
    const QString pipe = tree(QStringLiteral("pipe.log"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    struct Case {
        const char *name;
        QString path;
        std::optional<SupportAttachmentError> error;
        QString text;
    };
    const Case cases[] = {
        {"folder", folder, SupportAttachmentError{Kind::notAFile, QStringLiteral("Logs")}, QStringLiteral("“Logs” is a folder. Attach the files inside it, or a zip of it.")},
        {"empty", empty, SupportAttachmentError{Kind::empty, QStringLiteral("empty.txt")}, QStringLiteral("“empty.txt” is empty.")},
        {"exactly the limit", limit, std::nullopt, {}},
        {"one byte over", over, SupportAttachmentError{Kind::tooLarge, QStringLiteral("over.log")}, QStringLiteral("“over.log” is larger than 10 MB.")},
        {"dangling link", dangling, SupportAttachmentError{Kind::unreadable, QStringLiteral("gone.txt")}, QStringLiteral("Wrenfold could not read “gone.txt”.")},
        {"missing", missing, SupportAttachmentError{Kind::unreadable, QStringLiteral("missing.txt")}, QStringLiteral("Wrenfold could not read “missing.txt”.")},
        {"named pipe", pipe, SupportAttachmentError{Kind::unreadable, QStringLiteral("pipe.log")}, QStringLiteral("Wrenfold could not read “pipe.log”.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.path;
        const auto attachment = withWatchdog([path] { return SupportAttachment::make(urlOf(path)); });
        if (!c.error) {
            EXPECT_TRUE(attachment.has_value());
            continue;
        }
        ASSERT_FALSE(attachment.has_value());
        EXPECT_EQ(attachment.error(), *c.error);
        EXPECT_EQ(attachment.error().text(), c.text);
    }
    EXPECT_EQ((SupportAttachmentError{Kind::unsupported, QStringLiteral("a.bin")}.text()),
              QStringLiteral("“a.bin” can’t be attached. Use a screenshot, a text or log file, or a zip."));
    EXPECT_EQ((SupportAttachmentError{Kind::changed, QStringLiteral("a.log")}.text()),
              QStringLiteral("“a.log” changed after you added it. Remove it and add it again."));
    EXPECT_EQ((SupportAttachmentError{Kind::tooMany, {}}.text()), QStringLiteral("A message can carry up to 10 files."));
}

TEST(SupportAttachmentTest, ALinkIsSentAsItsTargetUnderTheLinksName)
{
    test::TempTree tree;
    const QString target = tree.file(QStringLiteral("real/app-2026.log"), "started\n");
    const QString link = tree.symlink(QStringLiteral("latest.log"), target);
    const auto attachment = SupportAttachment::make(urlOf(link));
    ASSERT_TRUE(attachment.has_value());
    EXPECT_EQ(attachment->url, urlOf(QDir(target).canonicalPath()));
    EXPECT_EQ(attachment->fileName, QStringLiteral("latest.log"));
    EXPECT_EQ(attachment->contentType, QStringLiteral("text/plain"));
    EXPECT_EQ(SupportAttachment::fromJson(attachment->toJson()), attachment.value());
}

TEST(SupportAttachmentTest, ALongNameIsCutTo255CharactersKeepingItsExtension)
{
    test::TempTree tree;
    // 300 characters in all; "é" is one character of two bytes, so the cut counts characters.
    const QString base = QString(150, QChar(0xE9)) + QString(146, QLatin1Char('n'));
    const QString picked = base + QStringLiteral(".log");
    const QString cut = SupportAttachment::displayName(urlOf(tree(picked)));
    EXPECT_EQ(cut.size(), 255);
    EXPECT_EQ(cut, base.left(251) + QStringLiteral(".log"));
    const QString fits(255, QLatin1Char('k'));
    EXPECT_EQ(SupportAttachment::displayName(urlOf(tree(fits))), fits);
    EXPECT_EQ(SupportAttachment::displayName(urlOf(tree(QString(300, QLatin1Char('z'))))), QString(255, QLatin1Char('z')));
}

TEST(SupportAttachmentTest, AFileIsReadAgainForTheUploadAndRefusedWhenItChanged)
{
    test::TempTree tree;
    const QString path = tree.file(QStringLiteral("trace.log"), "line one\n");
    const auto attachment = SupportAttachment::make(urlOf(path));
    ASSERT_TRUE(attachment.has_value());
    EXPECT_EQ(attachment->contentsForUpload(), QByteArray("line one\n"));

    const auto after = [&](const std::function<void()> &change) {
        tree.file(QStringLiteral("trace.log"), "line one\n");
        change();
        const SupportAttachment copy = *attachment;
        return withWatchdog([copy] { return copy.contentsForUpload(); });
    };
    const SupportAttachmentError changed{Kind::changed, QStringLiteral("trace.log")};
    const SupportAttachmentError unreadable{Kind::unreadable, QStringLiteral("trace.log")};
    EXPECT_EQ(after([&] { tree.file(QStringLiteral("trace.log"), "line one and more\n"); }), std::unexpected(changed));
    // Same size, now another type.
    EXPECT_EQ(after([&] { tree.file(QStringLiteral("trace.log"), QByteArray("\x89PNG\r\n\x1A\n\0", 9)); }), std::unexpected(changed));
    EXPECT_EQ(after([&] { QFile::remove(path); }), std::unexpected(unreadable));
    EXPECT_EQ(after([&] {
                  QFile::remove(path);
                  ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
              }),
              std::unexpected(unreadable));
}

TEST(SupportAttachmentTest, MergingSkipsWhatIsThereAndStopsAtTen)
{
    const auto file = [](int n) {
        return SupportAttachment{QUrl(QStringLiteral("file:///t/%1.log").arg(n)), QStringLiteral("%1.log").arg(n), QStringLiteral("text/plain"), 1};
    };
    const auto files = [&](int from, int to) {
        QList<SupportAttachment> list;
        for (int n = from; n < to; ++n)
            list.append(file(n));
        return list;
    };
    struct Case {
        const char *name;
        QList<SupportAttachment> held, added, expected;
        bool limited;
    };
    const Case cases[] = {
        {"the same file twice", {}, {file(1), file(1)}, {file(1)}, false},
        {"nine and three more", files(0, 9), files(9, 12), files(0, 10), true},
        {"twelve into none", {}, files(0, 12), files(0, 10), true},
        {"one into ten", files(0, 10), {file(10)}, files(0, 10), true},
        {"only files already there", files(0, 10), files(0, 3), files(0, 10), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SupportAttachment::Merged merged = SupportAttachment::adding(c.added, c.held);
        EXPECT_EQ(merged.list, c.expected);
        EXPECT_EQ(merged.limited, c.limited);
    }
}

} // namespace
} // namespace wf
