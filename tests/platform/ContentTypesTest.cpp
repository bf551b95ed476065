#include "platform/ContentTypes.h"

#include <gtest/gtest.h>

using namespace wf::platform;

TEST(ContentTypes, PathExtensionRule)
{
    struct Case {
        const char *name;
        const char *extension;
        const char *withoutExtension;
    };
    const Case cases[] = {
        {"photo.PNG", "PNG", "photo"},     {"archive.tar.gz", "gz", "archive.tar"}, {".bashrc", "", ".bashrc"},
        {"trailing.", "", "trailing."},    {"README", "", "README"},                {".hidden.txt", "txt", ".hidden"},
        {"..x", "x", "."},                 {"a..", "", "a.."},                      {"", "", ""},
        {"my file.tar.xz", "xz", "my file.tar"},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(ContentTypes::pathExtension(name).toString(), QString::fromUtf8(c.extension)) << c.name;
        EXPECT_EQ(ContentTypes::deletingPathExtension(name).toString(), QString::fromUtf8(c.withoutExtension)) << c.name;
    }
}

TEST(ContentTypes, TypeForFileNameTakesCompoundExtensionsTheDatabaseKnows)
{
    struct Case {
        const char *name;
        std::optional<QString> type;
    };
    const Case cases[] = {
        {"src.tar.gz", QStringLiteral("application/x-compressed-tar")},
        {"SRC.TAR.GZ", QStringLiteral("application/x-compressed-tar")},
        {"notes.gz", QStringLiteral("application/gzip")},
        {"guitar.gz", QStringLiteral("application/gzip")},
        {"notes.txt.gz", QStringLiteral("application/gzip")},
        {"report.2024.pdf", QStringLiteral("application/pdf")},
        {"photo.PNG", QStringLiteral("image/png")},
        {".tar.gz", QStringLiteral("application/gzip")}, // a hidden file named "tar", compressed
        {"README", std::nullopt},
        {"data.unknownext", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ContentTypes::typeForFileName(QString::fromUtf8(c.name)), c.type) << c.name;
}

TEST(ContentTypes, TypeForExtensionNeverGuessesGenericData)
{
    EXPECT_EQ(ContentTypes::typeForFilenameExtension(u"png"), QStringLiteral("image/png"));
    EXPECT_EQ(ContentTypes::typeForFilenameExtension(u"PNG"), QStringLiteral("image/png"));
    EXPECT_EQ(ContentTypes::typeForFilenameExtension(u"zip"), QStringLiteral("application/zip"));
    EXPECT_FALSE(ContentTypes::typeForFilenameExtension(u"unknownext").has_value());
    EXPECT_FALSE(ContentTypes::typeForFilenameExtension(u"").has_value());
    // A few globs are case-sensitive, so answers are kept per exact extension.
    EXPECT_EQ(ContentTypes::typeForFilenameExtension(u"c"), QStringLiteral("text/x-csrc"));
    EXPECT_EQ(ContentTypes::typeForFilenameExtension(u"C"), QStringLiteral("text/x-c++src"));
    // Extensions the database lacks get their type from a small table, in any case.
    EXPECT_EQ(ContentTypes::typeForFilenameExtension(u"swift"), QStringLiteral("text/x-swift"));
    EXPECT_EQ(ContentTypes::typeForFilenameExtension(u"Swift"), QStringLiteral("text/x-swift"));
    // Many distinct unknown extensions (names come from outside) do not change the answers.
    for (int i = 0; i < 5000; ++i)
        ASSERT_FALSE(ContentTypes::typeForFilenameExtension(QStringLiteral("nosuch%1").arg(i)).has_value());
    EXPECT_EQ(ContentTypes::typeForFilenameExtension(u"png"), QStringLiteral("image/png"));
}

TEST(ContentTypes, ConformanceTable)
{
    struct Case {
        const char *type;
        bool image, movie, audio, pdf, code, archive, text;
    };
    const Case cases[] = {
        {"image/png", true, false, false, false, false, false, false},
        {"image/svg+xml", true, false, false, false, false, false, true},
        {"video/mp4", false, true, false, false, false, false, false},
        {"audio/mpeg", false, false, true, false, false, false, false},
        {"application/pdf", false, false, false, true, false, false, false},
        {"text/x-c++src", false, false, false, false, true, false, true},
        {"application/x-shellscript", false, false, false, false, true, false, true},
        {"text/tcl", false, false, false, false, true, false, true},
        {"text/x-tcl", false, false, false, false, true, false, true}, // alias of text/tcl
        {"text/x-swift", false, false, false, false, true, false, false}, // not in the database
        {"text/plain", false, false, false, false, false, false, true},
        {"text/markdown", false, false, false, false, false, false, true},
        {"application/zip", false, false, false, false, false, true, false},
        {"application/x-gzip", false, false, false, false, false, true, false}, // alias of application/gzip
        {"application/x-compressed-tar", false, false, false, false, false, true, false},
        // Office documents inherit application/zip but are not archives.
        {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", false, false, false, false, false, false, false},
        {"application/java-archive", false, false, false, false, false, false, false},
        {"application/x-unknown-to-anyone", false, false, false, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        const QString type = QString::fromUtf8(c.type);
        EXPECT_EQ(ContentTypes::isImage(type), c.image);
        EXPECT_EQ(ContentTypes::isMovie(type), c.movie);
        EXPECT_EQ(ContentTypes::isAudio(type), c.audio);
        EXPECT_EQ(ContentTypes::isPDF(type), c.pdf);
        EXPECT_EQ(ContentTypes::isSourceCode(type), c.code);
        EXPECT_EQ(ContentTypes::isArchive(type), c.archive);
        EXPECT_EQ(ContentTypes::isPlainText(type), c.text);
        EXPECT_FALSE(ContentTypes::isFolder(type));
    }
    EXPECT_TRUE(ContentTypes::isFolder(QString(ContentTypes::folder)));
}
