#include "share/widgets/ShareTermsSheet.h"

#include "account/AccountFixture.h"
#include "share/ShareTerms.h"
#include "support/TestSupport.h"
#include "ui/widgets/PillButtonStyle.h"
#include "ui/widgets/PlainTextButton.h"

#include <QtCore/QPointer>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

#include <gtest/gtest.h>

namespace wf {
namespace {

using test::waitUntil;

/// A document of `words` words in one paragraph.
ShareTermsDocument wordsDocument(int words)
{
    ShareTermsDocument document;
    document.version = QString::fromLatin1(ShareTerms::kCurrentVersion);
    document.wordCount = words;
    return document;
}

/// Terms of many paragraphs, with a title `shareTitle` before paragraph `at` (none: no title).
ShareTermsDocument longTerms(std::optional<int> at, const QString &shareTitle = QStringLiteral("Part B: Wrenfold Share"))
{
    QString text = QStringLiteral("version: 2026-09-29\n## General terms\n");
    for (int i = 0; i < 60; ++i) {
        if (at && *at == i)
            text += QStringLiteral("## ") + shareTitle + QLatin1Char('\n');
        text += QStringLiteral("Paragraph %1 of the terms, long enough to take a line.\n\n").arg(i);
    }
    return *ShareTermsDocument::parse(text);
}

class ShareTermsSheetTest : public test::AccountFixture
{
protected:
    void SetUp() override
    {
        AccountFixture::SetUp();
        host.resize(700, 600);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    void TearDown() override
    {
        for (const QPointer<ShareTermsSheet> &sheet : std::as_const(sheets))
            delete sheet.data();
        AccountFixture::TearDown();
    }
    ShareTermsSheet *open(std::optional<ShareTermsDocument> document)
    {
        auto *sheet = new ShareTermsSheet(std::move(document), terms, &host);
        sheets.append(sheet);
        sheet->open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
        return sheet;
    }
    static int scrolled(ShareTermsSheet *sheet) { return sheet->termsArea()->verticalScrollBar()->value(); }

    QWidget host;
    ShareTerms terms{client, bridge};
    QList<QPointer<ShareTermsSheet>> sheets;
};

TEST_F(ShareTermsSheetTest, TheReadingTimeIsTheWordsAt230AMinute)
{
    const std::pair<int, int> cases[] = {{0, 1}, {114, 1}, {115, 1}, {345, 2}, {2300, 10}};
    for (const auto &[words, minutes] : cases) {
        SCOPED_TRACE(words);
        EXPECT_EQ(ShareTermsSheet::readingMinutes(wordsDocument(words)), minutes);
    }
    EXPECT_EQ(ShareTermsSheet::readingMinutes(std::nullopt), 10);
    ShareTermsSheet *sheet = open(std::nullopt);
    EXPECT_EQ(sheet->subtitleLabel()->text(), QStringLiteral("Updated %1 · About 10 minutes to read").arg(ShareTerms::currentVersionTitle()));
    // One minute is one.
    EXPECT_EQ(open(wordsDocument(200))->subtitleLabel()->text(),
              QStringLiteral("Updated %1 · About 1 minute to read").arg(ShareTerms::currentVersionTitle()));
}

TEST_F(ShareTermsSheetTest, WithoutTheTermsNothingCanBeAcceptedAndEscapeCloses)
{
    ShareTermsSheet *sheet = open(std::nullopt);
    EXPECT_FALSE(sheet->termsArea());
    ASSERT_TRUE(sheet->unavailableLabel());
    EXPECT_TRUE(sheet->unavailableLabel()->isVisible());
    EXPECT_EQ(sheet->unavailableLabel()->text(), QStringLiteral("The terms could not be loaded. Update Wrenfold, or read them in the browser."));
    EXPECT_FALSE(sheet->agreeBox()->isEnabled());
    EXPECT_FALSE(sheet->acceptButton()->isEnabled());
    EXPECT_TRUE(sheet->browserLink()->isEnabled());

    sheet->agreeBox()->click();
    EXPECT_FALSE(sheet->agreeBox()->isChecked());
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(terms.acceptedVersion());

    sheet->browserLink()->click();
    EXPECT_EQ(opened, QList<QUrl>{ShareTerms::termsPageURL()});

    QSignalSpy finished(sheet, &QDialog::finished);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(terms.acceptedVersion());
}

TEST_F(ShareTermsSheetTest, AcceptWaitsForTheTickAndRecordsTheCurrentVersion)
{
    ShareTermsSheet *sheet = open(longTerms(std::nullopt));
    EXPECT_FALSE(sheet->unavailableLabel());
    EXPECT_TRUE(sheet->agreeBox()->isEnabled());
    EXPECT_FALSE(sheet->acceptButton()->isEnabled());
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_TRUE(sheet->isVisible()) << "Return does nothing while Accept is off";

    sheet->agreeBox()->click();
    EXPECT_TRUE(sheet->acceptButton()->isEnabled());
    sheet->agreeBox()->click();
    EXPECT_FALSE(sheet->acceptButton()->isEnabled());
    EXPECT_FALSE(terms.acceptedVersion());

    sheet->agreeBox()->click();
    QSignalSpy finished(sheet, &QDialog::finished);
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_EQ(terms.acceptedVersion(), std::optional<QString>(QString::fromLatin1(ShareTerms::kCurrentVersion)));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(ShareTermsSheetTest, NotNowClosesAndRecordsNothing)
{
    ShareTermsSheet *sheet = open(longTerms(std::nullopt));
    sheet->agreeBox()->click();
    QSignalSpy finished(sheet, &QDialog::finished);
    sheet->notNowButton()->click();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(terms.acceptedVersion());
}

TEST_F(ShareTermsSheetTest, TheTermsOpenAtTheFirstShareTitle)
{
    EXPECT_EQ(ShareTermsSheet::shareSectionIndex(longTerms(30).blocks), std::optional<int>(31));
    EXPECT_EQ(ShareTermsSheet::shareSectionIndex(longTerms(std::nullopt).blocks), std::nullopt);

    // Named only in a heading, or nowhere: the terms stay at their top.
    std::optional<ShareTermsDocument> inHeading =
        ShareTermsDocument::parse(QStringLiteral("version: 2026-09-29\n## General\n### About Wrenfold Share\ntext\n"));
    ASSERT_TRUE(inHeading);
    EXPECT_EQ(ShareTermsSheet::shareSectionIndex(inHeading->blocks), std::nullopt);
    for (std::optional<ShareTermsDocument> document : {longTerms(std::nullopt), longTerms(30, QStringLiteral("Wrenfold Sharing")), *inHeading}) {
        ShareTermsSheet *sheet = open(document);
        EXPECT_EQ(sheet->scrollsLeft(), 0);
        EXPECT_EQ(scrolled(sheet), 0);
        sheet->reject();
    }

    ShareTermsSheet *deep = open(longTerms(30));
    ASSERT_TRUE(waitUntil([&] { return deep->scrollsLeft() == 0; }));
    QScrollBar *bar = deep->termsArea()->verticalScrollBar();
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(bar->value(), std::min(deep->blockViews().at(31)->y(), bar->maximum()));
    deep->reject();

    ShareTermsSheet *first = open(*ShareTermsDocument::parse(QStringLiteral("version: 2026-09-29\n## Wrenfold Share\ntext\n")));
    ASSERT_TRUE(waitUntil([&] { return first->scrollsLeft() == 0; }));
    EXPECT_EQ(scrolled(first), std::min(first->blockViews().at(0)->y(), first->termsArea()->verticalScrollBar()->maximum()));
}

TEST_F(ShareTermsSheetTest, ClosingWhileTheScrollWaitsScrollsNoLaterSheet)
{
    QPointer<ShareTermsSheet> closed = open(longTerms(30));
    ASSERT_GT(closed->scrollsLeft(), 0);
    closed->reject();
    delete closed.data();
    EXPECT_FALSE(closed);

    ShareTermsSheet *next = open(longTerms(std::nullopt));
    // A third sheet's scrolls take longer than the closed sheet's would have.
    ShareTermsSheet *third = open(longTerms(30));
    ASSERT_TRUE(waitUntil([&] { return third->scrollsLeft() == 0; }));
    EXPECT_EQ(scrolled(next), 0);
}

TEST_F(ShareTermsSheetTest, BlocksDrawTheirKindsAndTableRows)
{
    const std::optional<ShareTermsDocument> document = ShareTermsDocument::parse(
        QStringLiteral("version: 2026-09-29\n## Title\n### Heading\nSome **bold** text.\n- item\n| Head | Other |\n|---|---|\n| a |\n"));
    ASSERT_TRUE(document);
    ShareTermsSheet *sheet = open(document);
    const QList<ShareTermsBlockView *> views = sheet->blockViews();
    ASSERT_EQ(views.size(), 5);
    EXPECT_GT(views.at(0)->labels().first()->font().weight(), views.at(2)->labels().first()->font().weight());
    EXPECT_TRUE(views.at(2)->labels().first()->text().contains(QStringLiteral("<b>bold</b>")));
    ASSERT_EQ(views.at(3)->labels().size(), 2);
    EXPECT_EQ(views.at(3)->labels().first()->text(), QStringLiteral("•"));
    const QList<QLabel *> cells = views.at(4)->labels();
    ASSERT_EQ(cells.size(), 3);
    EXPECT_EQ(cells.at(0)->font().weight(), QFont::DemiBold);
    EXPECT_EQ(cells.at(1)->font().weight(), QFont::DemiBold);
    EXPECT_EQ(cells.at(2)->font().weight(), QFont::Normal);
    EXPECT_TRUE(cells.at(0)->textInteractionFlags() & Qt::TextSelectableByMouse);
}

} // namespace
} // namespace wf
