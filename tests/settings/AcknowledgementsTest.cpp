// The components Wrenfold is built with: the records read from the resource (all or nothing),
// the paragraphs of a licence, the sheet that shows them, and the shipped resource, which must
// name every library the built app links with.

#include "settings/Acknowledgement.h"
#include "settings/widgets/AcknowledgementsSheet.h"

#include "platform/UrlOpener.h"
#include "ui/widgets/PillButtonStyle.h"

#include "support/ControlNames.h"
#include "support/TestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QTextStream>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTextEdit>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

QString record(const QString &name, const QString &extra = {}, const QString &url = QStringLiteral("https://example.org/c"))
{
    return QStringLiteral(R"({"name": "%1", "version": "1.0", "url": "%2", "license": "MIT", "text": "Text of %1"%3})")
        .arg(name, url, extra);
}

class Acknowledgements : public ::testing::Test
{
protected:
    TempTree tree;
    void TearDown() override
    {
        Acknowledgement::setResourcePathForTesting(std::nullopt);
        platform::UrlOpener::setOpenerForTesting({});
    }
    /// Makes all() read `json` from a file of the test's own.
    void useResource(const QString &json)
    {
        Acknowledgement::setResourcePathForTesting(tree.file(QStringLiteral("Acknowledgements.json"), json.toUtf8()));
    }
};

TEST_F(Acknowledgements, TheResourceGivesEveryRecordOrNone)
{
    struct Case {
        const char *name;
        std::optional<QString> json; ///< none: no file at all
        QStringList names;
        QList<std::optional<QString>> notices;
    };
    const Case cases[] = {
        {"no file", std::nullopt, {}, {}},
        {"an empty array", QStringLiteral("[]"), {}, {}},
        {"not an array", QStringLiteral("{\"name\": \"A\"}"), {}, {}},
        {"not JSON", QStringLiteral("[{"), {}, {}},
        {"without a notice and with a null one",
         QStringLiteral("[%1, %2]").arg(record(QStringLiteral("A")), record(QStringLiteral("B"), QStringLiteral(", \"notice\": null"))),
         {"A", "B"}, {std::nullopt, std::nullopt}},
        {"with a notice", QStringLiteral("[%1]").arg(record(QStringLiteral("A"), QStringLiteral(", \"notice\": \"N\""))), {"A"}, {QStringLiteral("N")}},
        {"one record without a licence",
         QStringLiteral("[%1, {\"name\": \"B\", \"version\": \"1\", \"url\": \"https://b.org\", \"text\": \"t\"}]").arg(record(QStringLiteral("A"))),
         {}, {}},
        {"a version that is a number",
         QStringLiteral("[{\"name\": \"B\", \"version\": 1, \"url\": \"https://b.org\", \"license\": \"MIT\", \"text\": \"t\"}]"), {}, {}},
        {"a notice that is a number", QStringLiteral("[%1]").arg(record(QStringLiteral("A"), QStringLiteral(", \"notice\": 3"))), {}, {}},
        {"a url that does not parse", QStringLiteral("[%1]").arg(record(QStringLiteral("A"), {}, QStringLiteral("http://exa mple.org"))), {}, {}},
        {"an element that is no object", QStringLiteral("[%1, 3]").arg(record(QStringLiteral("A"))), {}, {}},
        {"two records of one name", QStringLiteral("[%1, %2]").arg(record(QStringLiteral("A")), record(QStringLiteral("A"))), {"A", "A"},
         {std::nullopt, std::nullopt}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.json)
            useResource(*c.json);
        else
            Acknowledgement::setResourcePathForTesting(tree(QStringLiteral("missing.json")));
        const QList<Acknowledgement> all = Acknowledgement::all();
        QStringList names;
        QList<std::optional<QString>> notices;
        for (const Acknowledgement &a : all) {
            names << a.name;
            notices << a.notice;
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(notices, c.notices);
    }
}

TEST_F(Acknowledgements, TheListIsReadOnceAndKept)
{
    useResource(QStringLiteral("[%1]").arg(record(QStringLiteral("A"))));
    ASSERT_EQ(Acknowledgement::all().size(), 1);
    tree.file(QStringLiteral("Acknowledgements.json"), "[]");
    EXPECT_EQ(Acknowledgement::all().size(), 1) << "a change of the file while the app runs is not seen";
}

TEST_F(Acknowledgements, ALicenceTextBecomesOneParagraphPerBlock)
{
    struct Case {
        const char *name;
        QString text;
        std::optional<QString> notice;
        QStringList paragraphs;
    };
    const Case cases[] = {
        {"two lines, a blank line and a third", QStringLiteral("one\ntwo\n\nthree"), std::nullopt, {"one two", "three"}},
        {"a one-line notice", QStringLiteral("one\ntwo\n\nthree"), QStringLiteral("notice"), {"one two", "three", "notice"}},
        {"spaces and tabs around lines", QStringLiteral("  \tone \t\n\t two  \n\n   \n\n\t"), std::nullopt, {"one two"}},
        {"three line feeds in a row", QStringLiteral("one\n\n\ntwo"), std::nullopt, {"one", "two"}},
        {"five line feeds in a row", QStringLiteral("one\n\n\n\n\ntwo"), std::nullopt, {"one", "two"}},
        {"an empty notice", QStringLiteral("one"), QString(), {"one"}},
        {"a no-break space kept inside a line", QStringLiteral("a\u00a0b\u00a0"), std::nullopt, {"a\u00a0b"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Acknowledgement::paragraphs({QStringLiteral("A"), QStringLiteral("1"), QUrl(QStringLiteral("https://a.org")),
                                               QStringLiteral("MIT"), c.text, c.notice}),
                  c.paragraphs);
    }
}

TEST_F(Acknowledgements, TheSheetShowsTheFirstRecordAndFollowsTheChoice)
{
    useResource(QStringLiteral("[%1, %2, %3]")
                    .arg(record(QStringLiteral("A"), QStringLiteral(", \"notice\": \"Notice of A\"")),
                         record(QStringLiteral("B"), {}, QStringLiteral("ftp://files.example.org/b")), record(QStringLiteral("A"))));
    QWidget window;
    window.show();
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        AcknowledgementsSheet sheet(Acknowledgement::all(), &window);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        EXPECT_EQ(sheet.width(), AcknowledgementsSheet::kWidth);
        EXPECT_EQ(sheet.selection(), std::nullopt);
        ASSERT_EQ(sheet.rows().size(), 3);
        EXPECT_EQ(sheet.shownParagraphs(), QStringList({"Text of A", "Notice of A"}));
        EXPECT_EQ(sheet.link()->text(), QStringLiteral("example.org/c"));
        // Both rows of the name are highlighted; the first of them is shown.
        EXPECT_TRUE(sheet.rows()[0]->isChecked());
        EXPECT_FALSE(sheet.rows()[1]->isChecked());
        EXPECT_TRUE(sheet.rows()[2]->isChecked());
        const auto tabStops = [&] {
            const QList<QAbstractButton *> rows = sheet.rows();
            return std::count_if(rows.begin(), rows.end(), [](QAbstractButton *row) { return bool(row->focusPolicy() & Qt::TabFocus); });
        };
        EXPECT_EQ(tabStops(), 1) << "Tab stops once in the list, at the row shown";
        EXPECT_TRUE(sheet.rows()[0]->focusPolicy() & Qt::TabFocus);
        EXPECT_EQ(expectEveryControlNamed(&sheet), 4) << "the row, the text, the link and Done";

        QTest::mouseClick(sheet.rows()[1], Qt::LeftButton);
        EXPECT_EQ(sheet.selection(), QStringLiteral("B"));
        EXPECT_EQ(sheet.shownParagraphs(), QStringList({"Text of B"}));
        EXPECT_EQ(sheet.link()->text(), QStringLiteral("ftp://files.example.org/b")) << "another scheme is shown whole";
        EXPECT_EQ(QList<bool>({sheet.rows()[0]->isChecked(), sheet.rows()[1]->isChecked(), sheet.rows()[2]->isChecked()}),
                  QList<bool>({false, true, false}));
        // Up goes back to the row above and shows it.
        sheet.rows()[1]->setFocus();
        QTest::keyClick(sheet.rows()[1], Qt::Key_Up);
        EXPECT_EQ(sheet.selection(), QStringLiteral("A"));
        EXPECT_TRUE(sheet.rows()[0]->hasFocus());
    }
}

TEST_F(Acknowledgements, TheLinkOpensTheHomePageInTheBrowser)
{
    useResource(QStringLiteral("[%1, %2]").arg(record(QStringLiteral("A")), record(QStringLiteral("B"), {}, QStringLiteral("ftp://b.org/x"))));
    QList<QUrl> opened;
    platform::UrlOpener::setOpenerForTesting([&](const QUrl &url) {
        opened << url;
        return true;
    });
    QWidget window;
    window.show();
    AcknowledgementsSheet sheet(Acknowledgement::all(), &window);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QTest::mouseClick(sheet.link(), Qt::LeftButton);
    EXPECT_EQ(opened, QList<QUrl>({QUrl(QStringLiteral("https://example.org/c"))}));
    sheet.select(QStringLiteral("B"));
    QTest::mouseClick(sheet.link(), Qt::LeftButton);
    EXPECT_EQ(opened.size(), 1) << "only web pages are handed to the browser";
}

TEST_F(Acknowledgements, WithoutRecordsTheSheetSaysSoAndOffersOnlyDone)
{
    useResource(QStringLiteral("[]"));
    QWidget window;
    window.show();
    for (const int key : {Qt::Key_Return, Qt::Key_Escape}) {
        AcknowledgementsSheet sheet(Acknowledgement::all(), &window);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        ASSERT_NE(sheet.failureMessage(), nullptr);
        EXPECT_EQ(sheet.failureMessage()->text(), QStringLiteral("The licenses could not be loaded. Update Wrenfold to see them."));
        EXPECT_EQ(sheet.link(), nullptr);
        EXPECT_TRUE(sheet.rows().isEmpty());
        EXPECT_TRUE(sheet.doneButton()->pillStyle().prominent);
        expectEveryControlNamed(&sheet);
        QTest::keyClick(&sheet, Qt::Key(key));
        EXPECT_TRUE(waitUntil([&] { return !sheet.isVisible(); })) << "Return and Escape close it";
    }
}

/// The Debian package holding `path`, as dpkg knows it (under /usr or not).
QString packageOf(const QString &path)
{
    for (const QString &candidate : {path, QFileInfo(path).canonicalFilePath(),
                                     path.startsWith(u"/usr/") ? path.mid(4) : QStringLiteral("/usr") + path}) {
        QProcess dpkg;
        dpkg.start(QStringLiteral("dpkg"), {QStringLiteral("-S"), candidate});
        if (!dpkg.waitForFinished(60000) || dpkg.exitCode() != 0)
            continue;
        const QString line = QString::fromUtf8(dpkg.readAllStandardOutput()).section(u'\n', 0, 0);
        if (!line.isEmpty())
            return line.section(u':', 0, 0).section(u',', 0, 0).trimmed();
    }
    return {};
}

TEST(AcknowledgementsResource, EveryLinkedLibraryIsAcknowledged)
{
    if (!hasProgram(QStringLiteral("objdump")) || !hasProgram(QStringLiteral("dpkg")) || !hasProgram(QStringLiteral("ldd")))
        GTEST_SKIP() << "objdump, ldd or dpkg is missing";
    const QList<Acknowledgement> shipped = Acknowledgement::all();
    ASSERT_FALSE(shipped.isEmpty()) << "the shipped resource decodes";
    for (const Acknowledgement &a : shipped) {
        EXPECT_FALSE(a.text.trimmed().isEmpty()) << a.name.toStdString();
        EXPECT_FALSE(a.license.trimmed().isEmpty()) << a.name.toStdString();
    }

    QFile list(QStringLiteral(WF_SOURCE_DIR "/data/acknowledged-packages.txt"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly | QIODevice::Text));
    QSet<QString> acknowledged;
    QSet<QString> names;
    while (!list.atEnd()) {
        const QString line = QString::fromUtf8(list.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList columns = line.split(QRegularExpression(QStringLiteral("\\s{2,}|\\t+")));
        ASSERT_GE(columns.size(), 3) << line.toStdString();
        acknowledged << columns[0];
        names << columns[1];
    }
    // Data that no Debian package installs has its records written out in a file of its own.
    QFile data(QStringLiteral(WF_SOURCE_DIR "/data/acknowledged-data.json"));
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    for (const QJsonValue record : QJsonDocument::fromJson(data.readAll()).array())
        names << record.toObject().value(QStringLiteral("name")).toString();
    for (const Acknowledgement &a : shipped)
        EXPECT_TRUE(names.contains(a.name)) << a.name.toStdString() << " is in the resource but not in the list";
    for (const QString &name : names) {
        EXPECT_TRUE(std::any_of(shipped.begin(), shipped.end(), [&](const Acknowledgement &a) { return a.name == name; }))
            << name.toStdString() << " is listed but the resource lacks it: run scripts/make-acknowledgements";
    }

    QProcess objdump;
    objdump.start(QStringLiteral("objdump"), {QStringLiteral("-p"), QStringLiteral(WF_APP_PATH)});
    ASSERT_TRUE(objdump.waitForFinished(60000));
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QStringLiteral(WF_APP_PATH)});
    ASSERT_TRUE(ldd.waitForFinished(60000));
    QHash<QString, QString> pathOf;
    for (const QString &line : QString::fromUtf8(ldd.readAllStandardOutput()).split(u'\n')) {
        const QStringList parts = line.trimmed().split(u' ', Qt::SkipEmptyParts);
        if (parts.size() >= 3 && parts[1] == u"=>")
            pathOf.insert(parts[0], parts[2]);
        else if (!parts.isEmpty() && parts[0].startsWith(u'/'))
            pathOf.insert(QFileInfo(parts[0]).fileName(), parts[0]);
    }
    const QSet<QString> runtime{QStringLiteral("libc6"), QStringLiteral("libstdc++6"), QStringLiteral("libgcc-s1")};
    int needed = 0;
    for (const QString &line : QString::fromUtf8(objdump.readAllStandardOutput()).split(u'\n')) {
        const QStringList parts = line.trimmed().split(u' ', Qt::SkipEmptyParts);
        if (parts.size() != 2 || parts[0] != u"NEEDED")
            continue;
        ++needed;
        const QString library = parts[1];
        ASSERT_TRUE(pathOf.contains(library)) << library.toStdString() << " is not found by ldd";
        const QString package = packageOf(pathOf.value(library));
        ASSERT_FALSE(package.isEmpty()) << library.toStdString() << " belongs to no package";
        if (runtime.contains(package))
            continue;
        EXPECT_TRUE(acknowledged.contains(package))
            << library.toStdString() << " (" << package.toStdString() << ") is linked but not in data/acknowledged-packages.txt";
    }
    EXPECT_GT(needed, 5);
}

} // namespace
} // namespace wf::test
