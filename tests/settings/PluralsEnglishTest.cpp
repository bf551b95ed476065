/*
 * Checks English plurals at two levels: the finished texts of five features for counts of 0, 1 and
 * 2, and each counted message of the English translation file asked through Qt's translate(). The
 * expected messages are read from the source tree, while the answers come from the translations
 * loaded in the running program, so a difference between the two fails. This depends on a
 * translator being installed before the tests run, which the last test checks alongside a
 * translator of its own.
 */
#include "operations/FileTransferRecords.h"
#include "operations/TransferText.h"
#include "platform/PluralsTranslator.h"
#include "rules/FolderRulesService.h"
#include "settings/BehaviorFolders.h"
#include "window/StatusBarText.h"

#include "support/TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>

using namespace wf;

namespace {

/// The English file's messages as written: the source, then its singular.
QList<std::pair<QString, QString>> englishMessages()
{
    QFile file(QStringLiteral(WF_SOURCE_DIR "/translations/wrenfold_en.ts"));
    // A file that cannot be opened gives an empty list, which the caller's size check turns into a
    // failure.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<std::pair<QString, QString>> messages;
    QXmlStreamReader xml(&file);
    QString source;
    // True until the current source has given its first plural form. Later forms of the same
    // message are passed over, because only the singular is wanted.
    bool first = true;
    // atEnd() is also true after an XML error, so a damaged file ends the loop with the messages
    // read so far.
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
            first = true;
        } else if (xml.name() == QLatin1String("numerusform") && first) {
            // For example, the source "%n items" with the first form "%n item" becomes one pair. A
            // source without plural forms adds nothing.
            messages.append({source, xml.readElementText()});
            first = false;
        }
    }
    return messages;
}

// Fills in the count as Qt would, for both placeholders: "%n items" with 12 becomes "12 items".
// The digits are plain, without separators, which is enough for the small counts used here.
QString counted(QString text, int n)
{
    return text.replace(QLatin1String("%Ln"), QString::number(n)).replace(QLatin1String("%n"), QString::number(n));
}

} // namespace

// What a person reads for a handful of texts across the app, with none, one and two.
TEST(PluralsEnglishTest, CountedTextsReadInTheSingularForOneAndThePluralOtherwise)
{
    const auto statusItems = [](int n) {
        StatusBarInputs in;
        in.visibleItemCount = n;
        return StatusBarText::statusText(in);
    };
    const auto statusSelection = [](int n) {
        StatusBarInputs in;
        // Fixed at 3, so only the selection varies. With nothing selected the text is just the
        // item count.
        in.visibleItemCount = 3;
        for (int i = 0; i < n; ++i)
            in.selection.insert(QUrl::fromLocalFile(QStringLiteral("/srv/%1.txt").arg(i)));
        return StatusBarText::statusText(in);
    };
    // No item is marked as finished, so the text starts with 0 throughout. The noun must follow
    // the total instead: "0 of 1 item", though the first number is 0.
    const auto deletionProgress = [](int n) {
        FileTransferOperation operation;
        operation.kind = FileTransferKind::delete_;
        operation.status = FileTransferStatus::running;
        for (int i = 0; i < n; ++i) {
            FileTransferItem item;
            item.source = QUrl::fromLocalFile(QStringLiteral("/srv/%1").arg(i));
            operation.items.append(item);
        }
        return TransferText::progress(operation);
    };
    const auto folderRules = [](int n) {
        // The noun follows n, the number of rules, and the 0 after it is the number that are on.
        // The folder /srv/Inbox is shown by its parent, /srv.
        return BehaviorFolders::detail({QStringLiteral("/srv/Inbox"), n, 0, true}, QStringLiteral("/home/al"));
    };
    const auto passSummary = [](int n) { return FolderRulesService::summary(n, FolderRule::Action::of(FolderRule::Action::Type::hideExtension)); };
    struct Case {
        const char *name;
        // A std::function, because each lambda above has a type of its own and they share one
        // column.
        std::function<QString(int)> text;
        const char *none;
        const char *one;
        const char *two;
    };
    const Case cases[] = {
        {"the status bar's item count", statusItems, "0 items", "1 item", "2 items"},
        {"the status bar's selection count", statusSelection, "3 items", "3 items \u00B7 1 selected", "3 items \u00B7 2 selected"},
        {"the transfer island's progress of a deletion", deletionProgress, "0 of 0 items", "0 of 1 item", "0 of 2 items"},
        {"a folder's rules in the settings", folderRules, "0 rules, 0 on \u00B7 /srv", "1 rule, 0 on \u00B7 /srv", "2 rules, 0 on \u00B7 /srv"},
        {"a rules pass's summary", passSummary, "0 extensions hidden", "1 extension hidden", "2 extensions hidden"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.text(0), QString::fromUtf8(c.none)) << c.name;
        EXPECT_EQ(c.text(1), QString::fromUtf8(c.one)) << c.name;
        EXPECT_EQ(c.text(2), QString::fromUtf8(c.two)) << c.name;
    }
}

// Every message of the English file, as built into the app, asked in a context of its own:
// the singular for one, the text itself for none and for many.
TEST(PluralsEnglishTest, EveryCountedTextOfTheEnglishFileIsServedInAnyContext)
{
    const QList<std::pair<QString, QString>> messages = englishMessages();
    // Without this, an empty or badly cut list would let the loop below pass having checked little
    // or nothing.
    ASSERT_GT(messages.size(), 100);
    for (const auto &[source, singular] : messages) {
        // Kept in a variable because translate() takes a plain pointer, and the bytes must live
        // through all the calls.
        const QByteArray key = source.toUtf8();
        // The same answers are expected under each context, the empty one included, so the lookup
        // may not depend on where a text is used.
        for (const char *context : {"StatusBar", "wf::SomewhereElse", ""}) {
            EXPECT_EQ(QCoreApplication::translate(context, key.constData(), nullptr, 1), counted(singular, 1))
                << context << ": " << key.constData();
            // Zero takes the plural, and the plural is the source itself with its number filled
            // in.
            EXPECT_EQ(QCoreApplication::translate(context, key.constData(), nullptr, 0), counted(source, 0)) << key.constData();
            // The disambiguation text must not matter either: the result is the same as without
            // it.
            EXPECT_EQ(QCoreApplication::translate(context, key.constData(), "a comment", 12), counted(source, 12)) << key.constData();
        }
        // Asked without a count, the English file answers nothing.
        EXPECT_EQ(QCoreApplication::translate("StatusBar", key.constData()), source);
    }
}

TEST(PluralsEnglishTest, TheEnglishFileIsBuiltIntoTheAppAndInstalledByTheTestsMain)
{
    platform::PluralsTranslator english;
    ASSERT_TRUE(english.loadEnglish());
    EXPECT_FALSE(english.isEmpty());
    // Asked directly, the translator returns the raw form with %n still in it; filling in the
    // number is the work of QCoreApplication::translate(), as the last line shows with "1 item".
    EXPECT_EQ(english.translate("Anything", "%n items", nullptr, 1), QStringLiteral("%n item"));
    // Null, not just empty: Qt goes on to the next translator, and at last to the source text,
    // only when a result is null.
    EXPECT_TRUE(english.translate("Anything", "%n items").isNull()) << "a text without a count falls through";
    EXPECT_TRUE(english.translate("Anything", "A text no one wrote", nullptr, 1).isNull());
    EXPECT_EQ(QCoreApplication::translate("wf::ShelfService", "%n items", "item count", 1), QStringLiteral("1 item"));
}
