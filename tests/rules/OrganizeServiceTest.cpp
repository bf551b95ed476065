// The organize plan: which bucket each file goes to, the buckets' order, and the rules that
// keep a plan.

#include "rules/OrganizeService.h"

#include "model/FileBookmark.h"
#include "platform/DefaultsStore.h"
#include "platform/Paths.h"
#include "rules/FolderRulesService.h"

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QMimeDatabase>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

#include <ctime>

namespace wf::test {
namespace {

using OrganizeService::Group;
using Rule = OrganizeService::Rule;

/// A file record as a listing makes it: its type guessed from the name.
FileItem file(const QString &name, std::optional<QDateTime> modified = std::nullopt, std::optional<QDateTime> created = std::nullopt)
{
    FileItem item;
    item.name = name;
    item.url = platform::fileUrl(QStringLiteral("/organize/") + name);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (!type.isDefault())
        item.utType = type.name();
    item.modifiedDate = modified;
    item.createdDate = created;
    return item;
}

FileItem folder(const QString &name)
{
    FileItem item = file(name);
    item.isDirectory = true;
    item.utType = QStringLiteral("inode/directory");
    return item;
}

/// The plan as "bucket: name name; bucket: name".
QString described(const QList<Group> &plan)
{
    QStringList groups;
    for (const Group &group : plan) {
        QStringList names;
        for (const FileItem &item : group.items)
            names << platform::displayText(item.name);
        groups << group.bucket + QStringLiteral(": ") + names.join(u' ');
    }
    return groups.join(QStringLiteral("; "));
}

QDateTime utc(int year, int month, int day, int hour = 12, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc());
}

/// Runs the rest of a test in the time zone `zone`, the process's own put back after.
class TimeZoneScope
{
public:
    explicit TimeZoneScope(const QByteArray &zone)
        : m_had(qEnvironmentVariableIsSet("TZ"))
        , m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZoneScope()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

TEST(OrganizePlan, BucketsAndTheirOrder)
{
    // A name whose first byte is not UTF-8, as a listing reads it.
    const QString latin1 = platform::lastPathComponent(platform::pathFromNative(QByteArrayLiteral("/x/\xE9t\xE9.txt")));
    struct Case {
        const char *name;
        QList<FileItem> items;
        Rule rule;
        QString plan;
    };
    const Case cases[] = {
        {"nothing", {}, Rule::kind, QString()},
        {"folders only", {folder(QStringLiteral("Photos")), folder(QStringLiteral("Projects.d"))}, Rule::kind, QString()},
        {"folders take no part", {folder(QStringLiteral("Old.zip")), file(QStringLiteral("a.zip"))}, Rule::fileExtension,
         QStringLiteral("ZIP: a.zip")},
        {"kinds, Other last",
         {file(QStringLiteral("v.mp4")), file(QStringLiteral("x.bin9")), file(QStringLiteral("p.png")), file(QStringLiteral("d.pdf")),
          file(QStringLiteral("m.mp3")), file(QStringLiteral("c.cpp")), file(QStringLiteral("t.txt")), file(QStringLiteral("z.zip")),
          file(QStringLiteral("q.png"))},
         Rule::kind,
         QStringLiteral("Archives: z.zip; Audio: m.mp3; Code: c.cpp; Documents: t.txt; Images: p.png q.png; PDFs: d.pdf; "
                        "Videos: v.mp4; Other: x.bin9")},
        {"extensions",
         {file(QStringLiteral("README")), file(QStringLiteral("photo.JPG")), file(QStringLiteral("photo.jpg")),
          file(QStringLiteral("archive.tar.gz")), file(QStringLiteral(".profile")), file(QStringLiteral("notes.")),
          file(QStringLiteral("clip.jpeg")), file(QStringLiteral("Stra\u00DFe.stra\u00DFe"))},
         Rule::fileExtension,
         QStringLiteral("GZ: archive.tar.gz; JPEG: clip.jpeg; JPG: photo.JPG photo.jpg; STRASSE: Stra\u00DFe.stra\u00DFe; "
                        "No Extension: README .profile notes.")},
        {"years as text, files without the date left out",
         {file(QStringLiteral("a"), utc(2024, 5, 1)), file(QStringLiteral("b"), utc(1999, 1, 1)), file(QStringLiteral("c")),
          file(QStringLiteral("d"), utc(2023, 7, 1)), file(QStringLiteral("e"), utc(2024, 1, 2))},
         Rule::dateModified, QStringLiteral("1999: b; 2023: d; 2024: a e")},
        {"created, none has the date", {file(QStringLiteral("a"), utc(2024, 5, 1)), file(QStringLiteral("b"))}, Rule::dateCreated,
         QString()},
        {"created", {file(QStringLiteral("a"), std::nullopt, utc(2020, 5, 1)), file(QStringLiteral("b"))}, Rule::dateCreated,
         QStringLiteral("2020: a")},
        {"first letters",
         {file(QStringLiteral("  apple.txt")), file(QStringLiteral("42 notes.txt")), file(QStringLiteral("_draft.md")),
          file(QStringLiteral("\u00E9clair.txt")), file(QStringLiteral("Echo.txt")), file(QStringLiteral("Zebra.png")),
          file(QStringLiteral("zebra.png")), file(QStringLiteral("\u00DFtra\u00DFe.txt")), file(QStringLiteral("\u6F22\u5B57.txt")),
          file(QStringLiteral("\U0001F600.png")), file(latin1), file(QStringLiteral("\u00A0\tnbsp.txt")), file(QStringLiteral("   "))},
         Rule::firstLetter,
         QStringLiteral("A:   apple.txt; E: Echo.txt; N: \u00A0\tnbsp.txt; SS: \u00DFtra\u00DFe.txt; Z: Zebra.png zebra.png; "
                        "\u00C9: \u00E9clair.txt; \u6F22: \u6F22\u5B57.txt; "
                        "#: 42 notes.txt _draft.md \U0001F600.png \uFFFDt\uFFFD.txt    ")},
        // A letter with a combining mark is one character; U+FF21 comes before U+1D400,
        // which UTF-16 order would put first.
        {"graphemes and scalar order",
         {file(QStringLiteral("\U0001D400lpha.txt")), file(QStringLiteral("\uFF21wide.txt")), file(QStringLiteral("e\u0301t\u00E9.txt"))},
         Rule::firstLetter, QStringLiteral("E\u0301: e\u0301t\u00E9.txt; \uFF21: \uFF21wide.txt; \U0001D400: \U0001D400lpha.txt")},
    };
    for (const Case &c : cases) {
        const QList<Group> plan = OrganizeService::groups(c.items, c.rule);
        EXPECT_EQ(described(plan), c.plan) << c.name;
        qsizetype files = 0;
        for (const Group &group : plan) {
            EXPECT_FALSE(group.items.isEmpty()) << c.name;
            files += group.items.size();
        }
        EXPECT_EQ(OrganizeService::fileCount(plan), files) << c.name;
    }
    EXPECT_EQ(OrganizeService::fileCount({}), 0);
}

TEST(OrganizePlan, NewYearsEveLandsInTheYearOfTheLocalZone)
{
    const QList<FileItem> items{file(QStringLiteral("late.txt"), utc(2023, 12, 31, 23, 30))};
    {
        const TimeZoneScope zone("UTC");
        EXPECT_EQ(described(OrganizeService::groups(items, Rule::dateModified)), QStringLiteral("2023: late.txt"));
    }
    {
        const TimeZoneScope zone("Europe/Berlin");
        EXPECT_EQ(described(OrganizeService::groups(items, Rule::dateModified)), QStringLiteral("2024: late.txt"));
    }
}

TEST(OrganizePlan, GroupsAreEqualByBucketAndItemURLs)
{
    FileItem a = file(QStringLiteral("a.png"));
    FileItem b = file(QStringLiteral("b.png"));
    FileItem resized = a;
    resized.size = 99;
    EXPECT_EQ((Group{QStringLiteral("Images"), {a, b}}), (Group{QStringLiteral("Images"), {resized, b}}));
    EXPECT_NE((Group{QStringLiteral("Images"), {a, b}}), (Group{QStringLiteral("Images"), {b, a}}));
    EXPECT_NE((Group{QStringLiteral("Images"), {a}}), (Group{QStringLiteral("PNG"), {a}}));
    EXPECT_NE((Group{QStringLiteral("Images"), {a}}), (Group{QStringLiteral("Images"), {a, b}}));
}

TEST(OrganizePlan, RulesRoundTripTheirRawValues)
{
    const QStringList raw{QStringLiteral("kind"), QStringLiteral("fileExtension"), QStringLiteral("dateModified"),
                          QStringLiteral("dateCreated"), QStringLiteral("firstLetter")};
    const QStringList titles{QStringLiteral("Kind"), QStringLiteral("Extension"), QStringLiteral("Modified"),
                             QStringLiteral("Created"), QStringLiteral("Name")};
    qsizetype at = 0;
    for (const Rule rule : allCases<Rule>()) {
        EXPECT_EQ(rawValue(rule), raw.value(at));
        EXPECT_EQ(fromRawValue<Rule>(raw.value(at)), rule);
        EXPECT_EQ(OrganizeService::title(rule), titles.value(at));
        ++at;
    }
    EXPECT_EQ(at, raw.size());
    EXPECT_FALSE(fromRawValue<Rule>(QStringLiteral("size")));
}

// The counts of real files by extension, as `ls | awk` counts them, for names whose extension
// is plain ASCII and neither leads nor ends the name.
TEST(OrganizePlan, ExtensionCountsAgreeWithAwk)
{
    TempTree tree;
    const QStringList names{QStringLiteral("a.txt"), QStringLiteral("b.TXT"), QStringLiteral("c.tar.gz"), QStringLiteral("d.Gz"),
                            QStringLiteral("e.jpeg"), QStringLiteral("f.jpg"), QStringLiteral("g.JPG"), QStringLiteral("h.md"),
                            QStringLiteral("i.x.y.md"), QStringLiteral("j.pdf")};
    QList<FileItem> items;
    for (const QString &name : names) {
        tree.file(name, "x");
        items << file(name);
    }
    QProcess awk;
    awk.setWorkingDirectory(tree.path());
    awk.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("ls | awk -F. 'NF>1{print toupper($NF)}' | sort | uniq -c")});
    ASSERT_TRUE(awk.waitForFinished(30000));
    QMap<QString, qsizetype> expected;
    for (const QString &line : QString::fromUtf8(awk.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.simplified().split(u' ');
        ASSERT_EQ(fields.size(), 2) << qPrintable(line);
        expected.insert(fields.at(1), fields.at(0).toLongLong());
    }
    QMap<QString, qsizetype> counted;
    for (const Group &group : OrganizeService::groups(items, Rule::fileExtension))
        counted.insert(group.bucket, group.items.size());
    EXPECT_EQ(counted, expected);
}

class OrganizeRules : public ::testing::Test
{
protected:
    TempTree tree;
    QUrl folder() const { return platform::fileUrl(platform::canonicalPath(tree.path())); }
};

TEST_F(OrganizeRules, KindPlansGiveKindRulesAndPDFsTheirExtension)
{
    const QList<Group> plan{
        {QStringLiteral("PDFs"), {file(QStringLiteral("a.pdf"))}},
        {QStringLiteral("Images"), {file(QStringLiteral("b.png")), file(QStringLiteral("c.pdf"))}},
        {QStringLiteral("Other"), {file(QStringLiteral("d.odt"))}},
        {QStringLiteral("Empty"), {}},
        {QStringLiteral("Documents"), {file(QStringLiteral("e.txt"))}},
    };
    const QList<FolderRule> rules = FolderRulesService::rulesFromPlan(plan, Rule::kind, folder());
    ASSERT_EQ(rules.size(), 3);
    EXPECT_EQ(rules.at(0).conditions, QList<FolderRule::Condition>{FolderRule::Condition::ofText(FolderRule::Condition::Type::fileExtension, QStringLiteral("pdf"))});
    EXPECT_EQ(rules.at(0).action, FolderRule::Action::moveToSubfolder(QStringLiteral("PDFs")));
    EXPECT_EQ(rules.at(1).conditions, QList<FolderRule::Condition>{FolderRule::Condition::ofKind(KindFilter::images)});
    EXPECT_EQ(rules.at(1).action, FolderRule::Action::moveToSubfolder(QStringLiteral("Images")));
    EXPECT_EQ(rules.at(2).conditions, QList<FolderRule::Condition>{FolderRule::Condition::ofKind(KindFilter::documents)});
    QSet<QString> ids;
    for (const FolderRule &rule : rules) {
        ids.insert(rule.id);
        EXPECT_EQ(rule.folderPath, platform::canonicalPath(tree.path()));
        EXPECT_FALSE(rule.folderBookmark.isEmpty());
        EXPECT_EQ(rule.scope, FolderRule::Scope{});
        EXPECT_TRUE(rule.enabled);
        EXPECT_TRUE(rule.askBeforeRunning);
        EXPECT_FALSE(rule.hasRunWithPreview || rule.continueMatching || rule.notifyWhenDone || rule.runAtLaunch);
        EXPECT_FALSE(rule.lastRun);
        EXPECT_EQ(rule.runCount + rule.lastRunItemCount + rule.totalItemCount, 0);
        EXPECT_EQ(rule.nextCounter, 1);
    }
    EXPECT_EQ(ids.size(), 3) << "each rule its own id";
}

TEST_F(OrganizeRules, ExtensionPlansGiveTheLowerCasedExtensionAndOtherRulesNone)
{
    const QList<FileItem> items{file(QStringLiteral("a.JPG")), file(QStringLiteral("README")), file(QStringLiteral("b.Tar.GZ"))};
    const QList<FolderRule> rules =
        FolderRulesService::rulesFromPlan(OrganizeService::groups(items, Rule::fileExtension), Rule::fileExtension, folder());
    ASSERT_EQ(rules.size(), 2) << "no rule for the files without an extension";
    EXPECT_EQ(rules.at(0).conditions.value(0), FolderRule::Condition::ofText(FolderRule::Condition::Type::fileExtension, QStringLiteral("gz")));
    EXPECT_EQ(rules.at(0).action, FolderRule::Action::moveToSubfolder(QStringLiteral("GZ")));
    EXPECT_EQ(rules.at(1).conditions.value(0), FolderRule::Condition::ofText(FolderRule::Condition::Type::fileExtension, QStringLiteral("jpg")));
    for (const Rule rule : {Rule::firstLetter, Rule::dateModified, Rule::dateCreated})
        EXPECT_TRUE(FolderRulesService::rulesFromPlan(OrganizeService::groups(items, rule), rule, folder()).isEmpty()) << qPrintable(rawValue(rule));
}

TEST_F(OrganizeRules, AddingThemTwiceAddsNothingTheSecondTime)
{
    platform::MemoryDefaultsStore defaults;
    platform::DefaultsStore::setShared(&defaults);
    const auto restore = qScopeGuard([] {
        FolderRulesService::resetSharedForTesting();
        platform::DefaultsStore::setShared(nullptr);
    });
    FolderRulesService::resetSharedForTesting();
    FolderRulesService &service = FolderRulesService::shared();
    const QList<Group> plan = OrganizeService::groups({file(QStringLiteral("a.png")), file(QStringLiteral("b.pdf"))}, Rule::kind);
    for (int round = 0; round < 2; ++round) {
        for (const FolderRule &rule : FolderRulesService::rulesFromPlan(plan, Rule::kind, folder()))
            service.add(rule);
        EXPECT_EQ(service.rulesIn(folder()).size(), 2) << "round " << round;
    }
}

} // namespace
} // namespace wf::test
