/*
 * Tests the FileItem record: decoding and encoding as JSON, the kind derived from its content
 * type, placeholders, the display name, and equality together with hashing. Most tests start from
 * fullItem(), which sets the optional fields too, or from minimalItem(), which sets just the URL
 * and the name, and then change single fields. Tables of cases list each input beside its expected
 * result, and the name of the case is attached to a failure. The kind test creates real files and
 * folders and takes their types from the shared MIME database.
 */
#include "model/FileItem.h"

#include "platform/ContentTypes.h"
#include "support/TestSupport.h"

#include <QtCore/QFileInfo>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace wf;
namespace ContentTypes = wf::platform::ContentTypes;

namespace {

// The same visible name in two Unicode forms: NFC has one character U+00E9, NFD has an e followed
// by the combining accent U+0301. Their UTF-8 bytes differ (C3 A9 against 65 CC 81), so a test can
// tell whether a name was kept as it was or normalised.
const QString kNameNFC = QStringLiteral("Caf\u00e9.txt");
const QString kNameNFD = QStringLiteral("Cafe\u0301.txt");

// Fixed to UTC, so that the dates do not depend on the time zone of the machine.
QDateTime at(qint64 msecs) { return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC); }

// Sets both optional fields, accountEmail and messageID, so toJson() writes all 11 keys. The tests
// that expect 9 keys or an unequal record reset them.
MailAttachmentInfo fullMail()
{
    MailAttachmentInfo mail;
    mail.senderName = QStringLiteral("Ada Lovelace");
    mail.senderAddress = QStringLiteral("ada@example.org");
    mail.subject = QStringLiteral("Re: Notes");
    mail.received = at(1714566896123);
    mail.accountID = QStringLiteral("ACC-1");
    mail.accountName = QStringLiteral("Work");
    mail.accountEmail = QStringLiteral("me@example.org");
    mail.mailbox = QStringLiteral("Inbox");
    mail.messageID = QStringLiteral("<abc@example.org>");
    mail.isDownloaded = true;
    mail.timesReceived = 3;
    return mail;
}

// Holds values that are easily damaged on the way through JSON: a name in NFD, a path with a
// percent sign, a hash sign, spaces and brackets, a size beyond 32 bits and a date before 1970.
// The optional flags set to false matter as well, because false and empty are different values.
FileItem fullItem()
{
    FileItem item;
    item.url = QUrl::fromLocalFile(QStringLiteral("/home/me/100% #1 [x]/") + kNameNFD);
    item.name = kNameNFD;
    item.isDirectory = false;
    item.size = 5'000'000'000LL;
    item.modifiedDate = at(1714566896789);
    item.createdDate = at(-86400000); // before 2001 and before 1970
    // This is 2001-01-01 00:00 UTC, the zero point of the stored dates, so it is written as 0.0.
    item.dateAdded = at(978307200000);
    // One millisecond after the start of 1970. In stored form that is -978307199.999, so it
    // survives only if the fraction is kept.
    item.lastOpenedDate = at(1);
    item.utType = QStringLiteral("text/plain");
    item.isHidden = true;
    item.isSymlink = true;
    item.tagNames = QStringList{QStringLiteral("Red"), QStringLiteral("Projekt \u00fc")};
    item.hasHiddenExtension = false;
    item.isLocked = true;
    item.isCloudEvicted = false;
    item.cloudSync = CloudSyncState::conflict;
    // Octal: the type bits of a regular file, 0100000, together with the permissions rw-r--r--.
    item.posixMode = 0100644;
    item.owner = QStringLiteral("me");
    item.group = QStringLiteral("staff");
    item.mail = fullMail();
    return item;
}

FileItem minimalItem()
{
    FileItem item;
    item.url = QUrl(QStringLiteral("sftp://me@host:2222/srv/a.txt"));
    item.name = QStringLiteral("a.txt");
    return item;
}

// Every field compared exactly (operator== treats canonically equivalent text as equal).
void expectIdentical(const FileItem &a, const FileItem &b)
{
    EXPECT_EQ(a, b);
    // Encoded URLs and UTF-8 are compared byte by byte, so a name that changed from NFD to NFC
    // fails here even though the comparison above accepts it.
    EXPECT_EQ(a.url.toEncoded(), b.url.toEncoded());
    EXPECT_EQ(a.name.toUtf8(), b.name.toUtf8());
    EXPECT_EQ(a.tagNames, b.tagNames);
    EXPECT_EQ(a.toJson(), b.toJson());
}

} // namespace

TEST(FileItemJson, DecodingTable)
{
    // The five required keys without the surrounding braces, so that a case can append further
    // keys before it closes the object.
    const QByteArray minimal = R"("url":"file:///a/b.txt","name":"b.txt","isDirectory":false,"isHidden":false,"isSymlink":false)";
    const QByteArray mailNoOptionals =
        R"({"senderName":"A","senderAddress":"a@x","subject":"S","received":10.5,"accountID":"1",)"
        R"("accountName":"W","mailbox":"Inbox","isDownloaded":false,"timesReceived":1})";
    // Differs from the record above only in lacking timesReceived, which is required, whereas
    // accountEmail and messageID may be absent.
    const QByteArray mailNoTimes =
        R"({"senderName":"A","senderAddress":"a@x","subject":"S","received":10.5,"accountID":"1",)"
        R"("accountName":"W","mailbox":"Inbox","isDownloaded":false})";
    using Kind = DecodingError::Kind;
    struct Case {
        const char *name;
        QByteArray json;
        std::optional<Kind> error; // nothing: decodes
        // The place of the error as written by codingPathString(): a dot before a nested key and
        // an index in brackets, as in mail.timesReceived and tagNames[1]. It is empty when the
        // document as a whole is wrong.
        const char *path = "";
    };
    // Null counts as absent for an optional key but as a wrong type for a required one. A wrong
    // JSON type gives typeMismatch, while a right type with an unusable value gives dataCorrupted:
    // an unknown word for cloudSync, 1.5 as a size, an empty URL. Unknown keys are ignored.
    const Case cases[] = {
        {"minimal", "{" + minimal + "}", {}},
        {"no url", R"({"name":"b","isDirectory":false,"isHidden":false,"isSymlink":false})", Kind::keyNotFound, "url"},
        {"no name", R"({"url":"file:///b","isDirectory":false,"isHidden":false,"isSymlink":false})", Kind::keyNotFound, "name"},
        {"no isDirectory", R"({"url":"file:///b","name":"b","isHidden":false,"isSymlink":false})", Kind::keyNotFound, "isDirectory"},
        {"no isHidden", R"({"url":"file:///b","name":"b","isDirectory":false,"isSymlink":false})", Kind::keyNotFound, "isHidden"},
        {"no isSymlink", R"({"url":"file:///b","name":"b","isDirectory":false,"isHidden":false})", Kind::keyNotFound, "isSymlink"},
        {"null optional", "{" + minimal + R"(,"isLocked":null,"size":null})", {}},
        {"null required", R"({"url":"file:///b","name":null,"isDirectory":false,"isHidden":false,"isSymlink":false})", Kind::typeMismatch, "name"},
        {"flag as string", R"({"url":"file:///b","name":"b","isDirectory":"true","isHidden":false,"isSymlink":false})", Kind::typeMismatch, "isDirectory"},
        {"flag as number", "{" + minimal + R"(,"isLocked":1})", Kind::typeMismatch, "isLocked"},
        {"known cloudSync", "{" + minimal + R"(,"cloudSync":"uploading"})", {}},
        {"unknown cloudSync", "{" + minimal + R"(,"cloudSync":"syncing"})", Kind::dataCorrupted, "cloudSync"},
        {"cloudSync in capitals", "{" + minimal + R"(,"cloudSync":"Error"})", Kind::dataCorrupted, "cloudSync"},
        {"extra keys", "{" + minimal + R"(,"colour":"red","future":{"x":[1,2]}})", {}},
        {"fractional size", "{" + minimal + R"(,"size":1.5})", Kind::dataCorrupted, "size"},
        {"date as text", "{" + minimal + R"(,"modifiedDate":"2024-05-01T12:34:56Z"})", Kind::typeMismatch, "modifiedDate"},
        {"empty url", R"({"url":"","name":"b","isDirectory":false,"isHidden":false,"isSymlink":false})", Kind::dataCorrupted, "url"},
        {"tag not a string", "{" + minimal + R"(,"tagNames":["Red",7]})", Kind::typeMismatch, "tagNames[1]"},
        {"mail without optionals", "{" + minimal + R"(,"mail":)" + mailNoOptionals + "}", {}},
        {"mail without timesReceived", "{" + minimal + R"(,"mail":)" + mailNoTimes + "}", Kind::keyNotFound, "mail.timesReceived"},
        {"not an object", "[1]", Kind::typeMismatch, ""},
        {"not JSON", "{\"url\":", Kind::dataCorrupted, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded<FileItem> item = JsonDecoder::standard().decode<FileItem>(c.json);
        if (!c.error) {
            EXPECT_TRUE(item.has_value()) << qPrintable(item ? QString() : item.error().description);
            continue;
        }
        // An ASSERT leaves the whole test, so the cases after this one are not run. Going on would
        // read the error of a result that holds a value.
        ASSERT_FALSE(item.has_value());
        EXPECT_EQ(item.error().kind, *c.error) << qPrintable(item.error().description);
        EXPECT_EQ(item.error().codingPathString(), QLatin1StringView(c.path));
    }
}

TEST(FileItemJson, MissingOptionalsStayEmptyNotFalse)
{
    // isLocked is null here while the other optional keys are absent. Both must decode to an empty
    // optional, because a false would claim knowledge that the record does not have.
    const Decoded<FileItem> item = JsonDecoder::standard().decode<FileItem>(
        R"({"url":"file:///a","name":"a","isDirectory":true,"isHidden":true,"isSymlink":false,"isLocked":null,
            "mail":{"senderName":"A","senderAddress":"","subject":"","received":0,"accountID":"1",
                    "accountName":"W","mailbox":"Inbox","isDownloaded":true,"timesReceived":2}})");
    ASSERT_TRUE(item.has_value());
    EXPECT_FALSE(item->isLocked.has_value());
    EXPECT_FALSE(item->hasHiddenExtension.has_value());
    EXPECT_FALSE(item->isCloudEvicted.has_value());
    EXPECT_FALSE(item->tagNames.has_value());
    ASSERT_TRUE(item->mail.has_value());
    EXPECT_FALSE(item->mail->accountEmail.has_value());
    EXPECT_FALSE(item->mail->messageID.has_value());
    // Received is stored as 0, meaning 2001-01-01 UTC, which is 978307200 seconds after 1970.
    EXPECT_EQ(item->mail->received, at(978307200000));
    EXPECT_EQ(item->mail->timesReceived, 2);
}

TEST(FileItemJson, RoundTripsFullAndMinimalRecords)
{
    for (const FileItem &original : {fullItem(), minimalItem()}) {
        SCOPED_TRACE(original.name.toStdString());
        const QByteArray bytes = encodeJson(original);
        const Decoded<FileItem> back = JsonDecoder::standard().decode<FileItem>(bytes);
        ASSERT_TRUE(back.has_value()) << qPrintable(back.error().description) << bytes.constData();
        expectIdentical(*back, original);
    }
    // Lists are stored as such too (the Recents cache keeps one).
    const QList<FileItem> list{fullItem(), minimalItem()};
    const Decoded<QList<FileItem>> back = JsonDecoder::standard().decode<QList<FileItem>>(encodeJson(list));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, list);
}

TEST(FileItemJson, StoredFormOfDatesUrlsAndEnums)
{
    const QJsonObject json = fullItem().toJson();
    EXPECT_EQ(json.value(QStringLiteral("dateAdded")), QJsonValue(0.0));
    // Stored dates count seconds from 2001 with the milliseconds as a fraction, here
    // 736259696.789. The comparison allows for the last bits, since the subtraction rounds in
    // binary.
    EXPECT_DOUBLE_EQ(json.value(QStringLiteral("modifiedDate")).toDouble(), 1714566896.789 - 978307200.0);
    // The percent sign, the space and the hash sign are escaped as %25, %20 and %23, and the
    // brackets stay as they are. The combining accent appears as its UTF-8 bytes CC 81, so the URL
    // keeps the NFD form.
    EXPECT_EQ(json.value(QStringLiteral("url")).toString(),
              QStringLiteral("file:///home/me/100%25%20%231%20[x]/Cafe%CC%81.txt"));
    EXPECT_EQ(json.value(QStringLiteral("cloudSync")).toString(), QStringLiteral("conflict"));
    EXPECT_EQ(json.value(QStringLiteral("size")).toInteger(), 5'000'000'000LL);
    EXPECT_EQ(json.value(QStringLiteral("mail")).toObject().keys().size(), 11);
    // Has to be a real JSON boolean: the decoder rejects a number in place of a flag, as the "flag
    // as number" case shows.
    EXPECT_TRUE(json.value(QStringLiteral("mail"))[QStringLiteral("isDownloaded")].isBool());
}

TEST(FileItemJson, EmptyOptionalsAreLeftOut)
{
    const QByteArray bytes = encodeJson(minimalItem());
    EXPECT_FALSE(bytes.contains("null"));
    const QStringList keys = QJsonDocument::fromJson(bytes).object().keys();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical and says nothing
    // about the order of writing.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("isDirectory"), QStringLiteral("isHidden"), QStringLiteral("isSymlink"),
                                 QStringLiteral("name"), QStringLiteral("url")}));

    MailAttachmentInfo mail = fullMail();
    mail.accountEmail.reset();
    mail.messageID.reset();
    EXPECT_EQ(mail.toJson().keys().size(), 9);
}

TEST(FileItemKind, ByContentTypeOverRealSharedMimeInfo)
{
    wf::test::TempTree tree;
    struct Case {
        const char *name;
        bool directory;
        FileItem::Kind kind;
    };
    // Case does not matter in an extension, as photo.PNG and Main.SWIFT show. README has no
    // extension and .bashrc only a leading dot, so both end as other. Office documents are other
    // too, not text. The folder pics.png shows that being a directory outweighs the extension.
    const Case cases[] = {
        {"photo.PNG", false, FileItem::Kind::image},    {"clip.mp4", false, FileItem::Kind::video},
        {"song.mp3", false, FileItem::Kind::audio},     {"doc.pdf", false, FileItem::Kind::pdf},
        {"main.cpp", false, FileItem::Kind::code},      {"run.py", false, FileItem::Kind::code},
        {"notes.txt", false, FileItem::Kind::text},     {"report.docx", false, FileItem::Kind::other},
        {"a.zip", false, FileItem::Kind::archive},      {"b.tar.gz", false, FileItem::Kind::archive},
        {"x.unknownext", false, FileItem::Kind::other}, {".bashrc", false, FileItem::Kind::other},
        {"README", false, FileItem::Kind::other},       {"pics.png", true, FileItem::Kind::folder},
        {"vector.svg", false, FileItem::Kind::image},   {"book.odt", false, FileItem::Kind::other},
        {"main.swift", false, FileItem::Kind::code},    {"run.tcl", false, FileItem::Kind::code},
        {"gui.tk", false, FileItem::Kind::code},        {"Main.SWIFT", false, FileItem::Kind::code},
        // Also camera video: left to the database, which reads no content here.
        {"clip.mts", false, FileItem::Kind::video},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QLatin1StringView(c.name);
        const QString path = c.directory ? tree.dir(name) : tree.file(name);
        FileItem item;
        item.url = QUrl::fromLocalFile(path);
        item.name = name;
        item.isDirectory = QFileInfo(path).isDir();
        // A directory gets the folder type directly, since a lookup by extension would give
        // pics.png the type of an image.
        item.utType = item.isDirectory ? std::optional<QString>(ContentTypes::folder)
                                       : ContentTypes::typeForFilenameExtension(ContentTypes::pathExtension(name));
        EXPECT_EQ(item.kind(), c.kind) << (item.utType ? qPrintable(*item.utType) : "no type");
    }
    // A directory is a folder whatever its type says; a file without a type is other.
    FileItem folder = minimalItem();
    folder.isDirectory = true;
    folder.utType = QStringLiteral("image/png");
    EXPECT_EQ(folder.kind(), FileItem::Kind::folder);
    EXPECT_EQ(minimalItem().kind(), FileItem::Kind::other);
}

TEST(FileItemPlaceholder, FieldsFollowTheExtension)
{
    struct Case {
        const char *url;
        const char *name;
        bool directory;
        std::optional<QString> type;
    };
    // The test creates none of these paths, so the name has to decide: with an extension it is a
    // file, without one a folder. The leading dot of .config does not start an extension, while
    // x.unknownext has one and is a file even though no type is known for it. A trailing slash
    // stays in the URL but not in the name.
    const Case cases[] = {
        {"file:///tmp/out/Folder", "Folder", true, QStringLiteral("inode/directory")},
        {"file:///tmp/out/Folder/", "Folder", true, QStringLiteral("inode/directory")},
        {"file:///tmp/out/a.zip", "a.zip", false, QStringLiteral("application/zip")},
        {"file:///tmp/out/x.unknownext", "x.unknownext", false, std::nullopt},
        {"file:///tmp/out/.config", ".config", true, QStringLiteral("inode/directory")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        // The placeholder is dated with the current time, which cannot be predicted exactly, so
        // two readings of the clock enclose it.
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const FileItem item = FileItem::placeholderFor(QUrl(QLatin1StringView(c.url)));
        const QDateTime after = QDateTime::currentDateTimeUtc();
        EXPECT_EQ(item.url, QUrl(QLatin1StringView(c.url)));
        EXPECT_EQ(item.name, QLatin1StringView(c.name));
        EXPECT_EQ(item.isDirectory, c.directory);
        EXPECT_EQ(item.utType, c.type);
        ASSERT_TRUE(item.modifiedDate.has_value());
        EXPECT_LE(before, *item.modifiedDate);
        EXPECT_LE(*item.modifiedDate, after);
        // The three dates must be equal to each other, not merely close, so they have to come from
        // a single reading of the clock.
        EXPECT_EQ(item.createdDate, item.modifiedDate);
        EXPECT_EQ(item.dateAdded, item.modifiedDate);
        // An optional counts as true here when it holds anything, so even a stored false would
        // fail: these fields must be empty.
        EXPECT_FALSE(item.lastOpenedDate || item.size || item.tagNames || item.isLocked || item.isCloudEvicted
                     || item.cloudSync || item.mail || item.owner || item.hasHiddenExtension);
        EXPECT_FALSE(item.isHidden || item.isSymlink);
    }
}

TEST(FileItem, DisplayNameDropsTheExtensionOnlyWhenHidden)
{
    struct Case {
        const char *name;
        std::optional<bool> hidden;
        const char *shown;
    };
    // Only the last extension is dropped, so archive.tar.gz becomes archive.tar. An empty flag
    // works like false and shows the full name. The last three names have no extension to drop: a
    // leading dot, a trailing dot and no dot at all leave the name whole even when the flag is
    // true.
    const Case cases[] = {
        {"archive.tar.gz", true, "archive.tar"}, {"archive.tar.gz", false, "archive.tar.gz"},
        {"archive.tar.gz", std::nullopt, "archive.tar.gz"}, {".bashrc", true, ".bashrc"},
        {"trailing.", true, "trailing."}, {"README", true, "README"},
    };
    for (const Case &c : cases) {
        FileItem item = minimalItem();
        item.name = QLatin1StringView(c.name);
        item.hasHiddenExtension = c.hidden;
        EXPECT_EQ(item.displayName(), QLatin1StringView(c.shown)) << c.name;
    }
}

TEST(FileItem, EqualityAndHashing)
{
    struct Case {
        const char *name;
        // Applied to a copy of fullItem(), so each case differs from the base by this one change.
        std::function<void(FileItem &)> change;
        bool equal;
    };
    // Names and tags compare by canonical equivalence, so their NFC and NFD forms are equal, but
    // URLs compare exactly and the same two forms differ there. An empty optional is not the same
    // as false, nor an empty tag list the same as none, and the order of tags counts.
    const Case cases[] = {
        {"identical", [](FileItem &) {}, true},
        {"name NFD vs NFC", [](FileItem &i) { i.name = kNameNFC; }, true},
        {"tag NFD vs NFC", [](FileItem &i) { i.tagNames = QStringList{QStringLiteral("Red"), QStringLiteral("Projekt u\u0308")}; }, true},
        {"isCloudEvicted empty vs false", [](FileItem &i) { i.isCloudEvicted.reset(); }, false},
        {"timesReceived", [](FileItem &i) { i.mail->timesReceived = 4; }, false},
        {"mail account e-mail absent", [](FileItem &i) { i.mail->accountEmail.reset(); }, false},
        {"url", [](FileItem &i) { i.url = QUrl::fromLocalFile(QStringLiteral("/elsewhere/") + kNameNFD); }, false},
        {"url NFC vs NFD", [](FileItem &i) { i.url = QUrl::fromLocalFile(QStringLiteral("/home/me/100% #1 [x]/") + kNameNFC); }, false},
        {"tags empty vs none", [](FileItem &i) { i.tagNames = QStringList(); }, false},
        {"tag order", [](FileItem &i) { std::swap((*i.tagNames)[0], (*i.tagNames)[1]); }, false},
        {"size", [](FileItem &i) { i.size = 0; }, false},
        {"date", [](FileItem &i) { i.dateAdded = i.dateAdded->addMSecs(1); }, false},
        {"cloudSync", [](FileItem &i) { i.cloudSync = CloudSyncState::error; }, false},
    };
    const FileItem base = fullItem();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FileItem other = base;
        c.change(other);
        EXPECT_EQ(base == other, c.equal);
        // Equal items must hash alike under one seed, or a hash container would not find them; the
        // hash therefore has to treat NFC and NFD names as the same, just as equality does.
        // Different hashes for unequal items are not guaranteed in general and are expected here
        // just for these cases with seed 7.
        EXPECT_EQ(qHash(base, 7) == qHash(other, 7), c.equal);
        // The id follows the URL alone: a changed size makes the items unequal but leaves the id
        // the same.
        EXPECT_EQ(base.id() == other.id(), base.url == other.url);
    }
}

TEST(FileItem, CopiesShareTheMailRecordButAChangeThroughOneIsItsOwn)
{
    const FileItem original = fullItem();
    FileItem copy = original;
    FileItem cleared = original;
    // Writing through the copy has to separate its mail record first. If the record were still
    // shared, the new count and subject would show up in the original as well.
    copy.mail->timesReceived = 9;
    copy.mail->subject = QStringLiteral("Changed");
    cleared.mail.reset();

    // Compared with a newly built item, because a change that leaked through a shared record could
    // not be noticed by comparing the copies with each other.
    EXPECT_EQ(original, fullItem());
    EXPECT_EQ(original.mail->subject, fullItem().mail->subject);
    EXPECT_EQ(copy.mail->timesReceived, 9);
    EXPECT_NE(copy, original);
    EXPECT_FALSE(cleared.mail);
    EXPECT_TRUE(original.mail);
    // Equal records held apart compare equal, as values.
    FileItem rebuilt = fullItem();
    // Assigning the value gives rebuilt a record of its own, so equality and hash have to look at
    // the contents and not at whether the record is shared.
    rebuilt.mail = *original.mail;
    EXPECT_EQ(rebuilt, original);
    EXPECT_EQ(qHash(rebuilt, 3), qHash(original, 3));
}
