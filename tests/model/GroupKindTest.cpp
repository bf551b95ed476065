/*
 * Checks how file items are sorted into kinds and then gathered into groups. Small builders make
 * the items in memory, so none of the named files has to exist on disk. Tables of cases feed these
 * items to GroupKinds::of and FileGroup::groups, with the expected result beside the input. Other
 * tests tie raw values to positions and titles, and hold the list of extra document types against
 * the predicate that uses such names. Apart from rows that override it, a file's type comes from
 * the platform lookup, so a change there can fail these cases as well.
 */
#include "model/FileGroup.h"
#include "model/GroupKind.h"

#include "platform/ContentTypes.h"

#include <QtCore/QUrl>

#include "support/ItemNames.h"

#include <gtest/gtest.h>

using namespace wf;
using wf::test::itemNames;
namespace ContentTypes = wf::platform::ContentTypes;

namespace {

// A listed file as the folder reader makes it: the type from the name's extension.
FileItem file(const QString &name)
{
    FileItem item;
    item.url = QUrl::fromLocalFile(QStringLiteral("/data/") + name);
    item.name = name;
    // The type is derived rather than passed in, so a row tests the lookup and the classification
    // together. README has no extension and stands for the file without a type.
    item.utType = ContentTypes::typeForFilenameExtension(ContentTypes::pathExtension(name));
    return item;
}

// Sets the directory flag and the folder type whatever the name looks like, so Thesis.odt gets no
// document type from its extension.
FileItem folder(const QString &name)
{
    FileItem item;
    item.url = QUrl::fromLocalFile(QStringLiteral("/data/") + name);
    item.name = name;
    item.isDirectory = true;
    item.utType = QString(ContentTypes::folder);
    return item;
}

// Takes the item by value and returns the changed copy, so it can wrap either builder inside a
// table row. Passing std::nullopt removes the type, which leaves the directory flag as the
// remaining evidence.
FileItem withType(FileItem item, std::optional<QString> type)
{
    item.utType = std::move(type);
    return item;
}


} // namespace

TEST(GroupKind, ClassifiesByDirectoryFlagAndContentType)
{
    struct Case {
        const char *name;
        FileItem item;
        GroupKind kind;
    };
    // Several rows fix the precedence where more than one kind could match. An application type
    // wins over the directory flag, an image type wins over the XML text that SVG is made of, and
    // code wins over plain text. Reordering the checks in the classifier shows up in these rows
    // first.
    const Case cases[] = {
        {"a folder", folder(QStringLiteral("Projects")), GroupKind::folder},
        {"a folder without a type", withType(folder(QStringLiteral("Old")), std::nullopt), GroupKind::folder},
        {"a folder named like a document", folder(QStringLiteral("Thesis.odt")), GroupKind::folder},
        {"a file without a type", file(QStringLiteral("README")), GroupKind::other},
        {"a desktop entry", file(QStringLiteral("editor.desktop")), GroupKind::app},
        {"an AppImage", file(QStringLiteral("Tool-x86_64.AppImage")), GroupKind::app},
        {"a directory whose record says application", withType(folder(QStringLiteral("Tool")), QStringLiteral("application/x-desktop")), GroupKind::app},
        {"an image", file(QStringLiteral("Holiday.JPG")), GroupKind::image},
        {"an SVG image (also XML text)", file(QStringLiteral("logo.svg")), GroupKind::image},
        {"a video", file(QStringLiteral("clip.mp4")), GroupKind::video},
        {"an audio file", file(QStringLiteral("song.mp3")), GroupKind::audio},
        {"a PDF is not a document", file(QStringLiteral("paper.pdf")), GroupKind::pdf},
        {"a zip archive", file(QStringLiteral("bundle.zip")), GroupKind::archive},
        {"a compressed tar", file(QStringLiteral("src.tar.gz")), GroupKind::archive},
        {"Python is code, not text", file(QStringLiteral("tool.py")), GroupKind::code},
        {"a shell script is code", file(QStringLiteral("run.sh")), GroupKind::code},
        {"plain text", file(QStringLiteral("notes.txt")), GroupKind::document},
        {"Markdown (a text/ type)", file(QStringLiteral("notes.md")), GroupKind::document},
        {"CSV", file(QStringLiteral("table.csv")), GroupKind::document},
        {"RTF", file(QStringLiteral("letter.rtf")), GroupKind::document},
        {"legacy Word", file(QStringLiteral("letter.doc")), GroupKind::document},
        {"Word", file(QStringLiteral("letter.docx")), GroupKind::document},
        {"Word with macros (a kind of Word)", file(QStringLiteral("letter.docm")), GroupKind::document},
        {"legacy Excel", file(QStringLiteral("sums.xls")), GroupKind::document},
        {"Excel", file(QStringLiteral("sums.xlsx")), GroupKind::document},
        {"PowerPoint", file(QStringLiteral("talk.pptx")), GroupKind::document},
        {"legacy PowerPoint", file(QStringLiteral("talk.ppt")), GroupKind::document},
        {"OpenDocument text", file(QStringLiteral("essay.odt")), GroupKind::document},
        {"OpenDocument spreadsheet", file(QStringLiteral("sums.ods")), GroupKind::document},
        {"OpenDocument presentation", file(QStringLiteral("talk.odp")), GroupKind::document},
        {"Pages", file(QStringLiteral("essay.pages")), GroupKind::document},
        {"Numbers", file(QStringLiteral("sums.numbers")), GroupKind::document},
        {"Keynote", file(QStringLiteral("talk.key")), GroupKind::document},
        {"EPUB", file(QStringLiteral("novel.epub")), GroupKind::document},
        {"a disk image", file(QStringLiteral("debian.iso")), GroupKind::other},
        {"an unknown MIME name", withType(file(QStringLiteral("x")), QStringLiteral("application/x-wrenfold-nothing")), GroupKind::other},
    };
    // EXPECT keeps the loop going after a mismatch, so one run reports all wrong rows, each with
    // the type that was looked up.
    for (const Case &c : cases)
        EXPECT_EQ(GroupKinds::of(c.item), c.kind) << c.name << " (" << c.item.utType.value_or(QStringLiteral("no type")).toStdString() << ")";
}

TEST(GroupKind, RawValuesAreThePositionsAndTitlesAreTheGroupNames)
{
    // The ten kinds use the raw values 0 to 9 without gaps, and a kind's raw value is also its
    // index in allCases. Adding a kind means raising this bound and the first rejected value
    // below.
    for (int raw = 0; raw < 10; ++raw) {
        const std::optional<GroupKind> kind = GroupKinds::fromRawValue(raw);
        // Has to be an ASSERT, because the next lines dereference the optional.
        ASSERT_TRUE(kind) << raw;
        EXPECT_EQ(rawValue(*kind), raw);
        EXPECT_EQ(GroupKinds::allCases[std::size_t(raw)], *kind);
    }
    // The nearest values outside the range, 10 above and -1 below, must give an empty optional
    // instead of a kind.
    EXPECT_FALSE(GroupKinds::fromRawValue(10));
    EXPECT_FALSE(GroupKinds::fromRawValue(-1));
    EXPECT_EQ(title(GroupKind::folder), QStringLiteral("Folders"));
    EXPECT_EQ(title(GroupKind::pdf), QStringLiteral("PDF"));
    EXPECT_EQ(title(GroupKind::app), QStringLiteral("Applications"));
    EXPECT_EQ(title(GroupKind::other), QStringLiteral("Other"));
}

TEST(GroupKind, ExtraDocumentTypesAreKnownCanonicalNames)
{
    const QStringList &types = GroupKinds::extraDocumentTypes();
    EXPECT_TRUE(types.contains(QStringLiteral("application/msword")));
    EXPECT_TRUE(types.contains(QStringLiteral("application/epub+zip")));
    // Walks the whole list, so an entry that the predicate does not recognise, for example a
    // misspelt name, fails with that name in the message.
    for (const QString &type : types)
        EXPECT_TRUE(GroupKinds::isDocumentType(type)) << type.toStdString();
    // If the check ran in the other direction, bundle.zip would turn into a document just because
    // office files are zip containers.
    EXPECT_FALSE(GroupKinds::isDocumentType(QStringLiteral("application/zip"))) << "office files inherit zip, not the reverse";
    EXPECT_FALSE(GroupKinds::isDocumentType(QStringLiteral("image/png")));
}

TEST(FileGroup, GroupsComeInKindOrderAndKeepTheListingOrder)
{
    struct Case {
        const char *name;
        QList<FileItem> items;
        // The two expected lists run in parallel: members[i] holds the names in the group whose
        // kind is kinds[i].
        QList<GroupKind> kinds;
        QList<QStringList> members;
    };
    // In the mixed listing z.txt comes before a.txt, and the document group must keep that order:
    // grouping does not sort by name. The folder F is third in the input, yet its group comes
    // first. Kinds without items produce no group, so the empty listing gives an empty result.
    const Case cases[] = {
        {"empty", {}, {}, {}},
        {"folders only", {folder(QStringLiteral("b")), folder(QStringLiteral("a"))}, {GroupKind::folder}, {{QStringLiteral("b"), QStringLiteral("a")}}},
        {"a listing in date order, newest first",
         {file(QStringLiteral("z.txt")), file(QStringLiteral("p.png")), folder(QStringLiteral("F")), file(QStringLiteral("a.txt")),
          file(QStringLiteral("x.pdf")), file(QStringLiteral("q.png")), file(QStringLiteral("README"))},
         {GroupKind::folder, GroupKind::image, GroupKind::document, GroupKind::pdf, GroupKind::other},
         {{QStringLiteral("F")}, {QStringLiteral("p.png"), QStringLiteral("q.png")}, {QStringLiteral("z.txt"), QStringLiteral("a.txt")},
          {QStringLiteral("x.pdf")}, {QStringLiteral("README")}}},
    };
    for (const Case &c : cases) {
        const QList<FileGroup> groups = FileGroup::groups(c.items);
        QList<GroupKind> kinds;
        QList<QStringList> members;
        for (const FileGroup &group : groups) {
            kinds << group.kind;
            members << itemNames(group.items);
            // A group is identified by its kind's raw value, which works because a kind occurs at
            // most once in the result.
            EXPECT_EQ(group.id(), rawValue(group.kind)) << c.name;
        }
        EXPECT_EQ(kinds, c.kinds) << c.name;
        EXPECT_EQ(members, c.members) << c.name;
    }
}
