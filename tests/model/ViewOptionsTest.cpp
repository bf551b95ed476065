/*
 * Pins down the order, raw strings and titles of the ViewMode, SortKey and KindFilter cases. A
 * shared template compares a written table with allCases() and converts each entry both ways.
 * Titles are read first in plain English and then through a translator that marks its answers, so
 * a stored title would show. The last tests cover the one title that depends on the location and
 * the two groups of sort keys.
 */
#include "model/KindFilter.h"
#include "model/SortKey.h"
#include "model/ViewMode.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTranslator>

#include <gtest/gtest.h>

using namespace wf;

namespace {

// Compares by index, so the order of the cases counts as much as their strings. A case that is
// added, removed or moved needs the same change in the tables passed in.
template<typename E>
void expectRawValues(const std::vector<std::pair<E, const char *>> &expected)
{
    const auto cases = allCases<E>();
    // The loop reads cases[i] for each expected index, so a shorter list has to end the function
    // here, before an index runs past its end.
    ASSERT_EQ(cases.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto &[value, raw] = expected[i];
        // Adds the raw string to any failure below, which would otherwise show only the shared
        // line of the loop.
        SCOPED_TRACE(raw);
        EXPECT_EQ(cases[i], value);
        EXPECT_EQ(rawValue(value), QLatin1StringView(raw));
        EXPECT_EQ(fromRawValue<E>(QLatin1StringView(raw)), value);
        // Parsing is exact: another case, padding or a prefix give nothing.
        const QString text = QLatin1StringView(raw);
        // For "dateAdded" the four attempts are "DATEADDED", "DateAdded", "dateAdded " and
        // "dateAdde"; each must give nothing, not a nearest match.
        EXPECT_FALSE(fromRawValue<E>(text.toUpper()).has_value());
        EXPECT_FALSE(fromRawValue<E>(text.left(1).toUpper() + text.mid(1)).has_value());
        EXPECT_FALSE(fromRawValue<E>(text + QLatin1Char(' ')).has_value());
        EXPECT_FALSE(fromRawValue<E>(text.chopped(1)).has_value());
    }
    EXPECT_FALSE(fromRawValue<E>(u"").has_value());
}

/// Answers every lookup with a marked text, to see that titles are looked up on each call.
class MarkingTranslator : public QTranslator
{
public:
    // Puts the context into the answer as well, so a title looked up under the wrong enum's name
    // is noticed: sender gives "[SortKey] From".
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        return QStringLiteral("[%1] %2").arg(QLatin1StringView(context), QString::fromUtf8(sourceText));
    }
    // The base class reports a translator without a loaded catalogue as empty. This one answers
    // from code, so it says that it has content.
    bool isEmpty() const override { return false; }
};

} // namespace

TEST(ViewOptions, RawValuesInCaseOrder)
{
    expectRawValues<ViewMode>({{ViewMode::grid, "grid"}, {ViewMode::list, "list"}, {ViewMode::columns, "columns"},
                               {ViewMode::gallery, "gallery"}});
    expectRawValues<SortKey>({{SortKey::name, "name"}, {SortKey::size, "size"}, {SortKey::modified, "modified"},
                              {SortKey::dateAdded, "dateAdded"}, {SortKey::lastOpened, "lastOpened"},
                              {SortKey::kind, "kind"}, {SortKey::location, "location"}, {SortKey::tags, "tags"},
                              {SortKey::sender, "sender"}, {SortKey::subject, "subject"},
                              {SortKey::account, "account"}, {SortKey::mailbox, "mailbox"}});
    expectRawValues<KindFilter>({{KindFilter::all, "all"}, {KindFilter::folders, "folders"},
                                 {KindFilter::images, "images"}, {KindFilter::documents, "documents"},
                                 {KindFilter::code, "code"}, {KindFilter::videos, "videos"},
                                 {KindFilter::audio, "audio"}, {KindFilter::archives, "archives"}});
    EXPECT_FALSE(fromRawValue<ViewMode>(u"Grid").has_value());
    // An underscore spelling is refused too; the stored form is "dateAdded".
    EXPECT_FALSE(fromRawValue<SortKey>(u"date_added").has_value());
}

TEST(ViewOptions, EnglishTitles)
{
    // The lists follow the case order, not the alphabet. Some titles differ from the raw value:
    // grid is "Icons", location is "Where" and sender is "From".
    const QStringList viewTitles{QStringLiteral("Icons"), QStringLiteral("List"), QStringLiteral("Columns"), QStringLiteral("Gallery")};
    const QStringList sortTitles{QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Modified"),
                                 QStringLiteral("Date Added"), QStringLiteral("Date Last Opened"), QStringLiteral("Kind"),
                                 QStringLiteral("Where"), QStringLiteral("Tags"), QStringLiteral("From"),
                                 QStringLiteral("Subject"), QStringLiteral("Account"), QStringLiteral("Mailbox")};
    const QStringList filterTitles{QStringLiteral("All"), QStringLiteral("Folders"), QStringLiteral("Images"),
                                   QStringLiteral("Documents"), QStringLiteral("Code"), QStringLiteral("Videos"),
                                   QStringLiteral("Audio"), QStringLiteral("Archives")};
    // Collecting the titles before comparing makes a wrong order or a missing case fail along with
    // a wrong text.
    QStringList titles;
    for (ViewMode mode : allCases<ViewMode>())
        titles << title(mode);
    EXPECT_EQ(titles, viewTitles);
    titles.clear();
    for (SortKey key : allCases<SortKey>())
        titles << title(key);
    EXPECT_EQ(titles, sortTitles);
    titles.clear();
    for (KindFilter filter : allCases<KindFilter>())
        titles << title(filter);
    EXPECT_EQ(titles, filterTitles);
}

TEST(ViewOptions, TitlesAreLookedUpOnEveryCall)
{
    // Looked up once before the translator is installed: a title kept from this call would still
    // read "From" in the next check.
    EXPECT_EQ(title(SortKey::sender), QStringLiteral("From"));
    MarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    EXPECT_EQ(title(SortKey::sender), QStringLiteral("[SortKey] From"));
    EXPECT_EQ(title(ViewMode::grid), QStringLiteral("[ViewMode] Icons"));
    EXPECT_EQ(title(KindFilter::code), QStringLiteral("[KindFilter] Code"));
    // The translator is a local object and the application is shared with other tests, so it is
    // taken out here; the last check shows that titles turn back to English.
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(title(SortKey::sender), QStringLiteral("From"));
}

TEST(ViewOptions, DateAddedIsDateOnTheMailAttachmentsPage)
{
    struct Case {
        const char *location;
        SortKey key;
        const char *title;
    };
    // An encoded space, a trailing slash and a dot segment still name the page. An entry below it,
    // other letter case or another scheme do not, and on the page itself only dateAdded changes
    // its title: modified stays "Modified".
    const Case cases[] = {
        {"file:///__wrenfold__/Mail Attachments", SortKey::dateAdded, "Date"},
        {"file:///__wrenfold__/Mail%20Attachments/", SortKey::dateAdded, "Date"},
        {"file:///__wrenfold__/./Mail Attachments", SortKey::dateAdded, "Date"},
        {"file:///__wrenfold__/Mail Attachments", SortKey::modified, "Modified"},
        {"file:///__wrenfold__/Mail Attachments/x", SortKey::dateAdded, "Date Added"},
        {"file:///__wrenfold__/mail attachments", SortKey::dateAdded, "Date Added"},
        {"sftp://host/__wrenfold__/Mail Attachments", SortKey::dateAdded, "Date Added"},
        {"file:///home/me", SortKey::dateAdded, "Date Added"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(title(c.key, QUrl(QString::fromUtf8(c.location))), QLatin1StringView(c.title)) << c.location;
}

TEST(ViewOptions, MailAndFolderCases)
{
    // The mail keys are compared as a set, so their order is free, while the folder keys are a
    // list whose order counts. The location and tags keys belong to neither group.
    EXPECT_EQ(SortKeys::mailCases(), (QSet<SortKey>{SortKey::sender, SortKey::subject, SortKey::account, SortKey::mailbox}));
    EXPECT_EQ(SortKeys::folderCases(), (QList<SortKey>{SortKey::name, SortKey::size, SortKey::modified,
                                                       SortKey::dateAdded, SortKey::lastOpened, SortKey::kind}));
}
