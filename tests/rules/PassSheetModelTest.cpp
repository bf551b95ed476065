// What the pass sheet says about hand-made passes, and the names its rename rows announce.

#include "rules/PassSheetModel.h"

#include "model/FileItemReader.h"
#include "platform/Paths.h"

#include "support/TestSupport.h"

#include <QtCore/QLocale>

#include <gtest/gtest.h>

namespace wf::test {
namespace {

using Action = FolderRule::Action;
using AT = FolderRule::Action::Type;
using Match = FolderRulesService::Match;
using Pass = FolderRulesService::Pass;
using Piece = FolderRuleRenamePattern::Piece;
using Trigger = FolderRulesHistory::Trigger;

// Url and name come from the same string, and nothing is created on disk. Calling this again with
// the same name yields an equal url, which the rename test relies on to build a key for its table
// of names.
FileItem item(const QString &name, std::optional<qint64> size = 2048)
{
    FileItem made;
    made.url = QUrl::fromLocalFile(QStringLiteral("/home/ann/Downloads/") + name);
    made.name = name;
    made.size = size;
    return made;
}

/// A match of a rule `id` with `count` items "f0.pdf" …
Match match(const QString &id, const Action &action, qsizetype count, std::function<void(FolderRule &)> adjust = {})
{
    Match made;
    made.rule.id = id;
    made.rule.conditions = {FolderRule::Condition::ofText(FolderRule::Condition::Type::fileExtension, QStringLiteral("pdf"))};
    made.rule.action = action;
    // Set before `adjust` runs, so asking is the default and an adjuster such as `spiking` can
    // still switch it off.
    made.rule.askBeforeRunning = true;
    // The default argument is an empty function, and calling an empty std::function throws, so it
    // is tested first.
    if (adjust)
        adjust(made.rule);
    // Names start over at f0.pdf for each match, so two matches in one pass overlap in their urls.
    // The totals expected below add up the matches regardless: 3 items and 2 items make "5 items",
    // although f0.pdf and f1.pdf are in both.
    for (qsizetype at = 0; at < count; ++at)
        made.items.append(item(QStringLiteral("f%1.pdf").arg(at)));
    return made;
}

// `spikes` holds the ids of rules, so an entry has to equal the id given to `match` for the spike
// to concern that rule. The default trigger is the one that `kFootnote` words as "when the folder
// opened".
Pass passOf(QList<Match> matches, QSet<QString> spikes = {}, Trigger trigger = Trigger::folderOpened)
{
    Pass pass;
    pass.id = QUuid::createUuid();
    pass.folder = QUrl::fromLocalFile(QStringLiteral("/home/ann/Downloads"));
    pass.matches = std::move(matches);
    pass.spikes = std::move(spikes);
    pass.trigger = trigger;
    return pass;
}

// The arguments of these actions resurface in the expected texts: "Okular" in the caveat, the host
// of the upload address in the title, and its path in the subtitle.
const Action kMove = Action::moveToSubfolder(QStringLiteral("PDFs"));
const Action kOpen = Action::openWith({}, QStringLiteral("Okular"));
const Action kUpload = Action::upload(QStringLiteral("sftp://files.example.org"), QStringLiteral("/srv/drop"));

// Gives the rule a past to be compared with: 10 items over 3 runs is about 3 a run, the figure
// quoted in the spike note. Asking is turned off because the note says the rule is set to "Without
// asking".
void spiking(FolderRule &rule)
{
    rule.askBeforeRunning = false;
    rule.hasRunWithPreview = true;
    rule.runCount = 3;
    rule.totalItemCount = 10;
}
// Leaves `askBeforeRunning` on, as `match` set it. A rule that still asks and has already run with
// a preview is the one combination for which the table expects the offer to stop asking.
void previewed(FolderRule &rule)
{
    rule.hasRunWithPreview = true;
}

// Expected when everything in the pass can be undone. With an action that can't be, the subtitle
// is shorter or different and the caveat carries the warning.
const QString kUndoAll = QStringLiteral("Nothing has changed yet. If you run it, a single Ctrl+Z undoes all of it.");
const QString kFootnote = QStringLiteral("Downloads · when the folder opened");

} // namespace

TEST(PassSheetModel, Texts)
{
    struct Case {
        const char *name;
        Pass pass;
        QString title;
        QString confirm;
        QString subtitle;
        QString spike;  ///< empty: no spike note
        QString caveat; ///< empty: no caveat
        QString footnote;
        bool pause = false;
        // One entry per match, in the order of the pass.
        QList<bool> followsOn;
        QList<bool> stopAsking;
    };
    // Rows differ from their neighbours in one respect at a time. A single match names its action
    // in title and button, while two matches fall back to "change" and "Run". Pausing is offered
    // for a spike alone but not when another match shares the pass. `continueMatching` on A marks
    // B, at index 1, as following on, not A itself. One notifying rule, even the second, is enough
    // to replace the footnote, trigger wording included.
    const Case cases[] = {
        {"one match", passOf({match("A", kMove, 3)}), "This would move 3 items", "Move 3", kUndoAll, {}, {}, kFootnote, false,
         {false}, {false}},
        {"one item", passOf({match("A", Action::of(AT::trash), 1)}), "This would move 1 item to the Trash",
         "Move 1 to the Trash", kUndoAll, {}, {}, kFootnote, false, {false}, {false}},
        {"two matches", passOf({match("A", kMove, 3), match("B", Action::of(AT::trash), 2)}), "This would change 5 items", "Run",
         kUndoAll, {}, {}, kFootnote, false, {false, false}, {false, false}},
        {"a spike alone", passOf({match("A", kMove, 30, spiking)}, {"A"}), "This would move 30 items", "Move 30", kUndoAll,
         "That is far more than usual: this rule tends to touch about 3. So this time it asks, even though it is set to "
         "Without asking.",
         {}, kFootnote, true, {false}, {false}},
        {"a spike shared", passOf({match("A", kMove, 30, spiking), match("B", Action::of(AT::trash), 1)}, {"A"}),
         "This would change 31 items", "Run", kUndoAll,
         "That is far more than usual: this rule tends to touch about 3. So this time it asks, even though it is set to "
         "Without asking.",
         {}, kFootnote, false, {false, false}, {false, false}},
        {"asks and ran with a preview", passOf({match("A", kMove, 2, previewed), match("B", kMove, 2)}), "This would change 4 items",
         "Run", kUndoAll, {}, {}, kFootnote, false, {false, false}, {true, false}},
        {"a single upload", passOf({match("A", kUpload, 2)}), "This would upload 2 items to files.example.org", "Upload 2",
         "Nothing has left this computer yet. Copies go to /srv/drop; your files stay here.", {},
         "This cannot be undone with Ctrl+Z: what leaves stays where it went.", kFootnote, false, {false}, {false}},
        {"move and open with", passOf({match("A", kMove, 2), match("B", kOpen, 1)}), "This would change 3 items", "Run",
         "Nothing has changed yet.", {},
         "Ctrl+Z will undo the rest, but open with Okular cannot be undone: what leaves stays where it went.", kFootnote, false,
         {false, false}, {false, false}},
        {"and then", passOf({match("A", kMove, 1, [](FolderRule &rule) { rule.continueMatching = true; }), match("B", kMove, 1)}),
         "This would change 2 items", "Run", kUndoAll, {}, {}, kFootnote, false, {false, true}, {false, false}},
        {"a rule that notifies", passOf({match("A", kMove, 1), match("B", kMove, 1, [](FolderRule &rule) { rule.notifyWhenDone = true; })}, {}, Trigger::manual),
         "This would change 2 items", "Run", kUndoAll, {}, {}, "You’ll be told when it finishes", false, {false, false}, {false, false}},
        {"by hand", passOf({match("A", kMove, 1)}, {}, Trigger::manual), "This would move 1 item", "Move 1", kUndoAll, {}, {},
         "Downloads · run by hand", false, {false}, {false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PassSheetModel model(c.pass);
        EXPECT_EQ(model.title(), c.title);
        EXPECT_EQ(model.confirmTitle(), c.confirm);
        EXPECT_EQ(model.subtitle(), c.subtitle);
        // The note is a list of text runs, so it is flattened before comparing. An absent note has
        // to flatten to an empty string, which is how the table writes "none".
        EXPECT_EQ(PassSheetModel::plainText(model.spikeNote()), c.spike);
        // The note and the rule it speaks of must come and go together.
        EXPECT_EQ(model.spikeRule().has_value(), !c.spike.isEmpty());
        EXPECT_EQ(PassSheetModel::plainText(model.oneWayCaveat()), c.caveat);
        EXPECT_EQ(model.footnote(), c.footnote);
        EXPECT_EQ(model.offersPause(), c.pause);
        for (qsizetype index = 0; index < c.pass.matches.size(); ++index) {
            // `value(index)` gives false past the end of the list, so a row with too few entries
            // is read as expecting false for the remaining matches.
            EXPECT_EQ(model.followsOn(index), c.followsOn.value(index)) << index;
            EXPECT_EQ(model.offersStopAsking(index), c.stopAsking.value(index)) << index;
        }
    }

    // The emphasised parts: the setting the spike overrides and the action that stays done.
    const PassSheetModel spike(passOf({match("A", kMove, 30, spiking)}, {"A"}));
    // Three runs: the text before the setting, the setting itself, and the closing full stop. The
    // size is asserted first because `at(1)` on a shorter list would abort the test program
    // instead of failing this test.
    ASSERT_EQ(spike.spikeNote().size(), 3);
    EXPECT_EQ(spike.spikeNote().at(1), (PassSheetModel::TextRun{QStringLiteral("Without asking"), true}));
    const PassSheetModel mixed(passOf({match("A", kMove, 2), match("B", kOpen, 1)}));
    const QList<PassSheetModel::TextRun> caveat = mixed.oneWayCaveat();
    ASSERT_EQ(caveat.size(), 3);
    EXPECT_EQ(caveat.at(1), (PassSheetModel::TextRun{QStringLiteral("open with Okular"), true}));
    EXPECT_FALSE(caveat.at(0).semibold);
}

// The usual count is the average per run, rounded down and never below 1, and no recorded runs
// must not lead to a division by zero.
TEST(PassSheetModel, UsualCount)
{
    struct Case {
        qint64 runCount;
        qint64 total;
        qint64 usual;
    };
    // Worked through: 10 / 3 gives 3; 10 / 4 is 2.5 and gives 2; 0 / 4 and 10 / 20 would both give
    // 0 and are raised to 1; with 0 runs the total of 7 stands as if it came from a single run.
    const Case cases[] = {{3, 10, 3}, {4, 10, 2}, {4, 0, 1}, {0, 7, 7}, {1, 7, 7}, {20, 10, 1}};
    for (const Case &c : cases) {
        FolderRule rule;
        rule.runCount = c.runCount;
        rule.totalItemCount = c.total;
        EXPECT_EQ(PassSheetModel::usualCount(rule), c.usual) << c.runCount << " runs of " << c.total;
    }
}

TEST(PassSheetModel, RowsAndTheMoreRow)
{
    struct Case {
        const char *name;
        qsizetype items;
        bool expanded;
        qsizetype shown;
        qsizetype hidden;
    };
    // The limit is seven rows while collapsed. Eight items is the tightest case: the eighth is
    // hidden behind "and 1 more" even though that line takes up a row as well. Shown and hidden
    // always add up to the number of items.
    const Case cases[] = {
        {"7 items", 7, false, 7, 0},
        {"8 items", 8, false, 7, 1},
        {"8 items, all seen", 8, true, 8, 0},
        {"20 items", 20, false, 7, 13},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PassSheetModel model(passOf({match("A", kMove, c.items)}));
        // The last argument is the table of planned names. A move doesn't need one, so none is
        // passed.
        const PassSheetModel::Rows rows = model.rows(0, c.expanded, std::nullopt);
        EXPECT_EQ(rows.shown.size(), c.shown);
        EXPECT_EQ(rows.hidden, c.hidden);
        // `shownCount` works from the match alone and has to agree with the number of rows that
        // `rows` really returns.
        EXPECT_EQ(PassSheetModel::shownCount(model.pass().matches.front(), c.expanded), c.shown);
    }
    EXPECT_EQ(PassSheetModel::moreText(1), QStringLiteral("and 1 more"));
    EXPECT_EQ(PassSheetModel::moreText(13), QStringLiteral("and 13 more"));

    // Destinations, sizes only for files, and what a screen reader reads.
    Match folders = match("T", Action::of(AT::trash), 0);
    // Replaces the item list of a match made with none, since these two need their own names and
    // sizes.
    folders.items = {item(QStringLiteral("a.pdf"), 1'500'000), item(QStringLiteral("Old stuff"), std::nullopt)};
    folders.items[1].isDirectory = true;
    const PassSheetModel trash(passOf({folders, match("M", kMove, 1)}));
    const QList<PassSheetModel::ItemRow> rows = trash.rows(0, false, std::nullopt).shown;
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].destination, QStringLiteral("→ Trash"));
    EXPECT_TRUE(rows[0].toTrash);
    // Has to stop the test on failure, because the next check dereferences the size. That check
    // takes the size text from the row itself, so it doesn't depend on how 1'500'000 is written
    // out.
    ASSERT_TRUE(rows[0].size);
    EXPECT_EQ(PassSheetModel::rowName(rows[0]), QStringLiteral("a.pdf, %1, → Trash").arg(*rows[0].size));
    EXPECT_FALSE(rows[1].size);
    // Without a size its comma goes too, leaving no gap in what is read aloud.
    EXPECT_EQ(PassSheetModel::rowName(rows[1]), QStringLiteral("Old stuff, → Trash"));
    const PassSheetModel::ItemRow moved = trash.rows(1, false, std::nullopt).shown.front();
    EXPECT_EQ(moved.destination, QStringLiteral("→ PDFs"));
    EXPECT_FALSE(moved.toTrash);
    EXPECT_TRUE(trash.sectionName(1).endsWith(QStringLiteral(", 1"))) << trash.sectionName(1).toStdString();

    // A rename's rows wait for its names.
    const Action rename = Action::rename({{Piece::ofText(QStringLiteral("Scan")), Piece::ofCounter(3, {})}});
    // No names are passed at first, which stands for the time before they are known: the row shows
    // a placeholder and not a guess.
    const PassSheetModel renaming(passOf({match("R", rename, 2)}));
    EXPECT_EQ(renaming.rows(0, false, std::nullopt).shown.front().destination, QStringLiteral("→ …"));
    // Names are looked up by item url. Only f0.pdf gets one, so the second row shows that a name
    // missing from the table leaves just that row on the placeholder.
    const QHash<QUrl, QString> names{{item(QStringLiteral("f0.pdf")).url, QStringLiteral("Scan005.pdf")}};
    const QList<PassSheetModel::ItemRow> renamed = renaming.rows(0, false, names).shown;
    EXPECT_EQ(renamed[0].destination, QStringLiteral("→ Scan005.pdf"));
    EXPECT_EQ(renamed[1].destination, QStringLiteral("→ …"));
}

// The rows announce the names the pass will really give: counters from where the rule left
// off, and the " copy" name where the plain one is taken on disk.
TEST(PassSheetModel, RenameRowsShowThePlannedNames)
{
    TempTree tree;
    const QString folder = tree.dir(QStringLiteral("Photos"));
    QList<FileItem> items;
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"}) {
        const QString path = tree.file(QStringLiteral("Photos/") + QLatin1StringView(name), "x");
        std::optional<FileItem> read = FileItemReader::fromUrl(platform::fileUrl(path));
        // Ends the test before the empty optional would be dereferenced.
        ASSERT_TRUE(read);
        items.append(*read);
    }
    FolderRule rule;
    rule.id = QStringLiteral("R");
    // The first name takes this number itself, so with three digits the items get 005, 006 and 007
    // in list order.
    rule.nextCounter = 5;
    rule.action = Action::rename({{Piece::ofDate(FolderRuleRenamePattern::DateSource::added, FolderRuleRenamePattern::DateFormat::iso),
                                   Piece::ofText(QStringLiteral(" ")), Piece::ofCounter(3, FolderRuleRenamePattern::CounterMode::increment)}});
    // Read once and handed to both the planning and the expected names, so that the two can't
    // disagree about the moment.
    const QDateTime now = QDateTime::currentDateTime();
    const QHash<QUrl, QString> names = PassSheetModel::plannedNames(rule, items, now);
    // Renders the same pattern with counter 1 and cuts the last four characters, the space and
    // "001". What remains is the date part for that item, which spares the test from spelling out
    // a date.
    const auto stem = [&](const FileItem &one) { return rule.action.pattern.stem(one, 1, now).chopped(4); };
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names.value(items[0].url), stem(items[0]) + QStringLiteral(" 005.jpg"));
    EXPECT_EQ(names.value(items[1].url), stem(items[1]) + QStringLiteral(" 006.jpg"));
    EXPECT_EQ(names.value(items[2].url), stem(items[2]) + QStringLiteral(" 007.jpg"));

    // A name taken on disk: the pass gives the " copy" name, and so do the rows.
    const QString taken = names.value(items[0].url);
    // Occupies the name planned for the first item, the one ending in " 005.jpg".
    tree.file(QStringLiteral("Photos/") + taken, "y");
    // Same rule, items and moment as before. The counter starts from 5 again, so the new file on
    // disk is the only thing that can change the result.
    const QHash<QUrl, QString> again = PassSheetModel::plannedNames(rule, items, now);
    // Here the four characters cut are ".jpg": " copy" goes between the stem and the extension,
    // after the counter, and the counter doesn't skip ahead to a free number.
    EXPECT_EQ(again.value(items[0].url), taken.chopped(4) + QStringLiteral(" copy.jpg"));
    const PassSheetModel model(passOf({Match{rule, items}}));
    EXPECT_EQ(model.rows(0, false, again).shown.front().destination, QStringLiteral("→ ") + taken.chopped(4) + QStringLiteral(" copy.jpg"));
    Q_UNUSED(folder);
}

} // namespace wf::test

namespace wf::test {

// A destination outside the pass's folder is named by its full path: a folder of the same last
// name could be anywhere.
TEST(PassSheetModel, ADestinationOutsideTheFolderIsNamedByItsPath)
{
    // Passed in explicitly, so the "~" results don't depend on who runs the test.
    const QString home = QStringLiteral("/home/ann");
    const QUrl folder = platform::fileUrl(QStringLiteral("/home/ann/Downloads"));
    struct Case {
        const char *name;
        FolderRule::Action action;
        QString shown;
    };
    // Three forms are expected: relative to the pass's folder when inside it, "~" plus the rest
    // when elsewhere in home, and the full path otherwise. "/home/ann/Downloads2" begins with the
    // text "/home/ann/Downloads" without lying inside it, so a bare prefix comparison would
    // wrongly treat it as inside.
    const Case cases[] = {
        {"outside home", FolderRule::Action::toFolder(AT::moveToFolder, {}, QStringLiteral("/tmp/x/wf-rules-evil")),
         QStringLiteral("/tmp/x/wf-rules-evil")},
        {"elsewhere in home", FolderRule::Action::toFolder(AT::copyToFolder, {}, QStringLiteral("/home/ann/Archive/Old")),
         QStringLiteral("~/Archive/Old")},
        {"a folder beside it whose name starts the same", FolderRule::Action::toFolder(AT::makeAlias, {}, QStringLiteral("/home/ann/Downloads2")),
         QStringLiteral("~/Downloads2")},
        {"inside the folder", FolderRule::Action::toFolder(AT::moveToFolder, {}, QStringLiteral("/home/ann/Downloads/Old")),
         QStringLiteral("Old")},
        {"a subfolder of its own", Action::moveToSubfolder(QStringLiteral("PDFs")), QStringLiteral("PDFs")},
    };
    for (const Case &c : cases) {
        FolderRule rule;
        rule.action = c.action;
        // Only the rule's action is filled in, as the text depends on that, the folder and home.
        // The case name is streamed because this loop has no trace to tell which row failed.
        EXPECT_EQ(PassSheetModel::destinationText(rule, folder, home), c.shown) << c.name;
    }
}

} // namespace wf::test
