/*
 * Checks the two things read from an iCloud placeholder: the file its name stands for, and the
 * size recorded in the property list inside it. The name test works on paths alone and creates no
 * files, while the size test writes each body into a temporary tree and reads it back. Both run
 * through tables in which nullopt means that there is no answer.
 */
#include "model/cloud/ICloudStatusService.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace wf;

TEST(Placeholder, TargetOfPlaceholderNames)
{
    const QString folder = QStringLiteral("/d/F");
    // The target is what lies between one leading dot and a lower-case ".icloud" at the end. The
    // rows of dots check that remainder: two dots leave nothing, three leave "." and four leave
    // "..", none of which can name a file, while five leave "...", which is a valid name.
    const std::pair<const char *, std::optional<const char *>> cases[] = {
        {".Report.pdf.icloud", "/d/F/Report.pdf"},
        {".x.icloud", "/d/F/x"},
        {".icloud", std::nullopt},
        {"..icloud", std::nullopt},
        {"...icloud", std::nullopt},
        {"....icloud", std::nullopt},
        {".....icloud", "/d/F/..."},
        {"Report.pdf.icloud", std::nullopt},
        {".Report.pdf", std::nullopt},
        {".Report.pdf.ICLOUD", std::nullopt},
        {".ü.icloud", "/d/F/ü"},
        {".Notes 2024.txt.icloud", "/d/F/Notes 2024.txt"},
    };
    for (const auto &[name, target] : cases) {
        const QUrl url = QUrl::fromLocalFile(folder + u'/' + QString::fromUtf8(name));
        const std::optional<QUrl> result = ICloudStatusService::placeholderTarget(url);
        if (target)
            EXPECT_EQ(result, QUrl::fromLocalFile(QString::fromUtf8(*target))) << name;
        else
            EXPECT_EQ(result, std::nullopt) << name;
    }
}

TEST(Placeholder, FileSizeFromThePropertyList)
{
    wf::test::TempTree tree;
    // Wraps a body in the XML header and plist element, so the cases differ only in their content.
    const auto plist = [](const char *body) {
        return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                          "<plist version=\"1.0\">")
            + body + "</plist>\n";
    };
    struct Case {
        const char *name;
        QByteArray contents;
        std::optional<qint64> size;
    };
    // The first size does not fit in 32 bits. The nested dict holds the same key with the value 1,
    // which must not be taken for the outer 42. The truncated case keeps 120 bytes, which end
    // inside the DOCTYPE line, before any dict begins.
    const Case cases[] = {
        {"integer", plist("<dict><key>NSURLNameKey</key><string>Report.pdf</string>"
                          "<key>NSURLFileSizeKey</key><integer>123456789012</integer>"
                          "<key>NSURLFileResourceTypeKey</key><string>NSURLFileResourceTypeRegular</string></dict>"),
         123456789012},
        {"after a nested dict", plist("<dict><key>x</key><dict><key>NSURLFileSizeKey</key><integer>1</integer></dict>"
                                      "<key>NSURLFileSizeKey</key><integer>42</integer></dict>"),
         42},
        {"real", plist("<dict><key>NSURLFileSizeKey</key><real>2048</real></dict>"), 2048},
        {"without the key", plist("<dict><key>NSURLNameKey</key><string>Report.pdf</string></dict>"), std::nullopt},
        {"not a number", plist("<dict><key>NSURLFileSizeKey</key><string>12</string></dict>"), std::nullopt},
        {"not a dict", plist("<array><integer>12</integer></array>"), std::nullopt},
        {"binary form", QByteArray("bplist00\xd1\x01\x02", 11), std::nullopt},
        {"truncated", plist("<dict><key>NSURLFileSizeKey</key><integer>12</integer>").left(120), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
    };
    for (const Case &c : cases) {
        // The case name becomes part of the file name, so it has to be unique and usable as one.
        const QString path = tree.file(QStringLiteral(".%1.icloud").arg(QString::fromUtf8(c.name)), c.contents);
        EXPECT_EQ(ICloudStatusService::placeholderFileSize(QUrl::fromLocalFile(path)), c.size) << c.name;
    }
    // A file that does not exist gives the same empty answer as one that cannot be parsed.
    EXPECT_EQ(ICloudStatusService::placeholderFileSize(QUrl::fromLocalFile(tree(QStringLiteral(".missing.icloud")))), std::nullopt);
}
