#pragma once

#include "model/FileItem.h"
#include "operations/FileOperations.h"
#include "platform/CancelToken.h"
#include "rules/FolderRule.h"
#include "rules/FolderRulesHistory.h"
#include "rules/OrganizeService.h"
#include "rules/RuleLoopGuard.h"
#include "rules/RulesLeftAlone.h"

#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QUrl>
#include <QtCore/QUuid>

#include <QCoro/QCoroTask>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace wf {

class BrowserState;
class RulesLockSet;
struct FileTransferOperation;

namespace platform {
class DefaultsStore;
class TimeSource;
class UndoManager;
} // namespace platform

/// The owner of every folder rule: the rules in the person's order, kept under
/// "Wrenfold.folderRules.v1" (data: a compact JSON array of rules), where each rule's folder is
/// found now, the queries on them, and the state the passes share: the pass waiting for the
/// person, the passes behind it, a request to open the rule editor.
///
/// The app has one (shared()); the background agent makes its own over the same store. Every
/// write is one DefaultsStore::update() by rule id, so that neither process loses the other's
/// changes, and the rules notice follows once the write is on disk. A stored rule that does not
/// read (a newer version's, a damaged one) stays in the stored array as it was, in its place,
/// and is never matched or shown. GUI thread only.
class FolderRulesService : public QObject
{
    Q_OBJECT
public:
    static constexpr char kDefaultsKey[] = "Wrenfold.folderRules.v1";

    /// The items one rule would act on.
    struct Match {
        FolderRule rule;       ///< as it stood when matching ran
        QList<FileItem> items; ///< in the order given
        friend bool operator==(const Match &, const Match &) = default;
    };

    /// A pass of a folder's rules, waiting or running.
    struct Pass {
        QUuid id;
        QUrl folder;
        QPointer<BrowserState> state; ///< the pane whose folder it tidies; none for the agent's
        QList<Match> matches{};         ///< in rule order
        FolderRulesHistory::Trigger trigger = FolderRulesHistory::Trigger::folderOpened;
        QSet<QString> spikes{};         ///< ids of rules matching far more than they usually do
        friend bool operator==(const Pass &, const Pass &) = default;

        /// The URLs of every matched item: what a declined or run pass remembers.
        QSet<QUrl> signature() const;
        /// The matched items, an item matched by two rules counted twice.
        qsizetype itemCount() const;
        /// A new pass (a new id) of `matches` in `folder`, its spikes found.
        static Pass of(const QUrl &folder, QPointer<BrowserState> state, QList<Match> matches, FolderRulesHistory::Trigger trigger);
        /// Whether the person is asked before it runs: a rule asks first, never ran after a
        /// preview, or matches far more than usual (a spike).
        bool asksFirst() const;
    };

    /// What one rule did in a pass.
    struct Outcome {
        FolderRule rule;
        QList<FolderRulesHistory::Entry> entries;
        QHash<QUrl, QUrl> relocated; ///< items it moved or renamed: old URL to new
        QSet<QUrl> removed;          ///< items it took away
        std::optional<qint64> nextCounter;
        QList<FolderRulesHistory::Reversal> reversals;
        std::optional<QString> problem; ///< why it did nothing, for the pass's notice
    };

    /// A request that a window open the rule editor for a folder.
    struct EditorRequest {
        QUuid id;
        QUrl folder;
        QPointer<BrowserState> state; ///< the pane that asked
        std::optional<FolderRule> prefill{};
        std::optional<FolderRule> existing{}; ///< a rule opened for editing, not a new one
        friend bool operator==(const EditorRequest &, const EditorRequest &) = default;
    };

    /// The rules of one folder path found by search().
    struct SearchGroup {
        QString folderPath;
        QList<FolderRule> rules;
        friend bool operator==(const SearchGroup &, const SearchGroup &) = default;
    };

    /// A service over `defaults` and `history` (the agent's, a test's), loaded at once.
    FolderRulesService(platform::DefaultsStore &defaults, FolderRulesHistory &history, QObject *parent = nullptr);
    ~FolderRulesService() override;

    /// The app's service over the process's store and FolderRulesHistory::shared(), made on
    /// first use (and again when a test installs another store).
    static FolderRulesService &shared();
    /// Drops the app's service (and FolderRulesHistory::shared()), so that the next shared()
    /// is made afresh over the process's store (tests).
    static void resetSharedForTesting();

    FolderRulesHistory &history() const { return m_history; }
    /// The home folder, taken once: where background passes may run.
    const QString &backgroundHome() const { return m_backgroundHome; }

    // ---- The rules -----------------------------------------------------------------------

    const QList<FolderRule> &rules() const { return m_rules; }
    /// The first rule with that id.
    std::optional<FolderRule> rule(const QString &id) const;
    /// How many stored rules did not read at the last load.
    int unreadableRuleCount() const { return m_unreadable; }
    /// Each rule's folder as last resolved (rule id to canonical path); a rule whose folder is
    /// gone has no entry.
    const QHash<QString, QString> &resolvedPaths() const { return m_resolvedPaths; }

    /// Adds a rule at the end; nothing when an equivalent rule is stored.
    void add(const FolderRule &rule);
    /// Replaces the stored rule with that id in its place; nothing for an unknown id.
    void update(const FolderRule &rule);
    /// Removes every rule with that id; saves (and tells the other process) even when none had it.
    void remove(const QString &id);
    /// Moves the rules of `folder` (rulesIn()) at `fromOffsets` before the one at `toOffset`
    /// (the end when it equals their count); other folders' rules keep their positions.
    void moveRules(const QUrl &folder, const QList<int> &fromOffsets, int toOffset);
    /// Pauses (stamping pausedSince) or resumes every rule of `folder`, each saved by update().
    void pauseAll(const QUrl &folder);
    void resumeAll(const QUrl &folder);
    /// Pauses or resumes one rule; nothing when it is unknown or already so.
    void setRule(const QString &id, bool enabled);
    /// A copy of a rule for another folder, added; none for an unknown rule, a folder that is
    /// not a local one (virtual, remote, in the cloud), a failed bookmark or an equivalent rule.
    std::optional<FolderRule> copyRule(const QString &id, const QUrl &to);
    /// The rules whose headline, or else folder name, contains the trimmed query (letter case
    /// ignored), grouped by stored folder path in order of first appearance; spaces only keep
    /// every candidate. `folder` limits the candidates to rulesIn() of it.
    QList<SearchGroup> search(const QString &query, const std::optional<QUrl> &folder = std::nullopt) const;

    /// Reads the stored rules again (after the other process's notice). Missing or wholly
    /// unreadable data keeps what is in memory.
    void reloadRules();
    /// Keeps each resolved path that still names a folder and resolves the others again.
    /// Reads only the mount table for a folder that may be remote.
    void refreshResolvedPaths();

    /// Whether two rules are the same rule made twice: same folder path, conditions, action
    /// (bookmark bytes included) and scope. Pure.
    static bool areEquivalent(const FolderRule &a, const FolderRule &b);
    /// The list without rules equivalent to an earlier one, order kept. Pure.
    static QList<FolderRule> deduplicated(const QList<FolderRule> &rules);
    /// The first stored rule equivalent to `rule`.
    std::optional<FolderRule> equivalentRule(const FolderRule &rule) const;

    /// The rules that keep an organize plan of `folder` sorted as files arrive: for the kind
    /// and extension rules, one per group whose first item a condition describes (a kind, or
    /// the extension "pdf" for PDFs; the lower-cased extension), in plan order, each a new rule
    /// that moves into the group's subfolder and asks first. None for the other rules, or when
    /// no bookmark of the folder can be made. Stores nothing (add() skips equivalent rules).
    /// Blocks on disk for the bookmark.
    static QList<FolderRule> rulesFromPlan(const QList<OrganizeService::Group> &plan, OrganizeService::Rule rule,
                                           const QUrl &folder);

    // ---- Queries -------------------------------------------------------------------------

    /// The rules whose resolved folder is `folder`, in stored order.
    QList<FolderRule> rulesIn(const QUrl &folder) const;
    /// The rules that act on `folder`, paused ones included, in stored order: its own, those of
    /// an enclosing folder that reach into subfolders (except inside a destination of that
    /// folder's rules), and those naming it as their subfolder. A subfolder name that is not one
    /// child's name applies nowhere.
    QList<FolderRule> rulesApplyingTo(const QUrl &folder) const;
    /// The folders the background agent may watch and tidy, ascending by path, each once.
    QList<QUrl> backgroundFolders();
    /// The watched folders, in the given order, that the changed paths concern (isAffected()).
    QList<QUrl> folders(const QStringList &changedPaths, const QList<QUrl> &among) const;

    /// Whether `path` lies inside `home` and outside its app-data area. Pure apart from the XDG
    /// variables.
    static bool isBackgroundEligible(const QString &path, const QString &home);
    /// The first enabled rule acting on `folder` whose action needs the app (copies, uploads,
    /// openings, archives, imports, moves and aliases to a folder outside home or in its
    /// app-data area).
    std::optional<FolderRule> ruleKeepingOutOfBackground(const QUrl &folder) const;
    /// Whether the background agent may tidy `folder`: a local folder in home, outside the app-
    /// data area, not virtual, remote or in the cloud, with an enabled rule and none that needs
    /// the app.
    bool runsInBackground(const QUrl &folder) const;
    /// Whether changed paths concern `folder`: one is the folder itself, or it has an enabled
    /// rule reaching into subfolders and one lies inside it, in home and outside the app-data area.
    bool isAffected(const QUrl &folder, const QStringList &changedPaths) const;
    /// Whether `path` is, or lies inside, a destination of the rules of the folder `folderPath`
    /// (a rule counts when its stored or its resolved folder path is `folderPath`).
    bool isInsideRuleDestination(const QString &path, const QString &folderPath, const QList<FolderRule> &rules) const;

    // ---- Matching --------------------------------------------------------------------------

    /// What matches() read of the items of one folder, for several calls over the same list
    /// at the same time (the preview's blocker search). Forgotten when the list or the time
    /// changes. One thread at a time.
    class MatchFacts
    {
    public:
        MatchFacts();
        ~MatchFacts();
        MatchFacts(const MatchFacts &) = delete;
        MatchFacts &operator=(const MatchFacts &) = delete;

        struct Data;
        std::unique_ptr<Data> d;
    };

    /// Which items each rule would act on, in rule order, one match per rule that takes at
    /// least one item. Rules are taken in order: a paused rule, one without conditions, one
    /// whose action is not available here, a move into a subfolder whose name is no single
    /// child's name, and a move, copy or alias whose folder does not resolve take nothing.
    /// Hidden items and cloud items not downloaded are never taken; a symbolic link is taken
    /// only by a move or the Trash, which act on the link itself; a move into a subfolder
    /// never takes that subfolder. An item taken by a rule is left to later rules only when
    /// that rule continues matching. `tagsRead` as for FolderRule::Condition::matches().
    ///
    /// Conditions are substring and exact tests only: no text a person typed or a rules file
    /// holds is ever compiled as a pattern.
    ///
    /// Pure apart from the probes the conditions need (see Condition::needsProbe()); any
    /// thread. `token` is looked at before each item: once it is cancelled the matching stops
    /// and answers what it took so far (a caller that cancels drops it).
    ///
    /// Each item's facts (its name as on the disk, its last use, tags, done marks, download
    /// sources, comment and what its text was searched for) are read at most once per call;
    /// `facts`, when given, keeps them across calls over the same items at the same `now`.
    static QList<Match> matches(const QList<FolderRule> &rules, const QList<FileItem> &items, const QDateTime &now,
                                bool tagsRead = true, const platform::CancelToken &token = {}, MatchFacts *facts = nullptr);

    /// Deepest level of subfolders a walk lists, and the count of items after which it lists
    /// no further folder (the last folder listed may go beyond it).
    static constexpr int kSubfolderLevels = 6;
    static constexpr qsizetype kMostSubfolderItems = 20'000;

    /// The items of the subfolders below `items` (a folder's listing), breadth first: from the
    /// folders among them that are neither hidden nor links, at most kSubfolderLevels deep,
    /// stopping before a folder once kMostSubfolderItems are found. Excluded folders
    /// (canonical paths) are not entered, nor folders on another file system than the first
    /// one's or on one that may be remote (both by the mount table, without a look at the
    /// disk); a folder that cannot be listed is passed over. Each listing runs on the
    /// user-initiated pool, without hidden items and cloud keys. Cancelled, it returns what it
    /// found. GUI thread between listings.
    static QCoro::Task<QList<FileItem>> subfolderItems(QList<FileItem> items, QSet<QString> excluding,
                                                       platform::CancelToken token = {});

    // ---- Carrying a rule out -----------------------------------------------------------

    /// The new names of a rename rule's items, decided all at once.
    struct RenamePlanning {
        QList<FileOperations::RenamePlan> plans; ///< in item order; none for an unchanged name
        qint64 nextCounter = 1;                  ///< the counter after the last value handed out
    };
    /// Plans the renames of `items` by `pattern`: counter values from `startingAt` (at least 1;
    /// from 1 for a lowestFree counter, probing past names on disk and names already promised),
    /// each value consumed by its item whether or not it is renamed; equal candidates get the
    /// free " copy" names; an unchanged name, and a candidate whose stem is empty (it would
    /// name the file ".jpg", hiding it), get no plan. Reads the disk (existence only).
    static RenamePlanning planRenames(const FolderRuleRenamePattern &pattern, const QList<FileItem> &items, qint64 startingAt,
                                      const QDateTime &now);

    /// Carries one rule's action out on `items` (matched in `folder`) and says what it did.
    /// Everything runs in one activity grouping with the rule's conditions as reason; undo
    /// steps go to `undoManager` (none: nothing is registered). Never replaces an item and
    /// never acts through a link: a destination is checked (without following links) just
    /// before the move, and a missing subfolder is made only as a real folder directly in
    /// `folder`. Actions that leave files where they are (copy, alias, rename, the hand-ons)
    /// mark each item they handled with the rule's done mark. GUI thread; never fails.
    static QCoro::Task<Outcome> apply(FolderRule rule, QList<FileItem> items, QUrl folder, QPointer<BrowserState> pane,
                                      QPointer<platform::UndoManager> undoManager);
    /// Runs just before each alias is made, with the path chosen for it (tests); an empty
    /// function removes it.
    static void setBeforeAliasForTesting(std::function<void(const QString &path)> hook);

    /// The line a pass reports for one rule: the count and what was done ("3 moved to Photos",
    /// "1 renamed"), translated with plural forms. Folder names come from the stored path,
    /// never a resolved bookmark. Reads the saved servers for an upload: GUI thread.
    static QString summary(qint64 count, const FolderRule::Action &action);

    // ---- Passes ----------------------------------------------------------------------------

    /// What a pass of the background agent came to.
    struct BackgroundOutcome {
        enum class Kind { skipped, ran, busy, waiting };
        Kind kind = Kind::skipped;
        qsizetype count = 0; ///< waiting: the items that need the person's review
        friend bool operator==(const BackgroundOutcome &, const BackgroundOutcome &) = default;
    };

    /// How long after a pane's load its pass runs.
    static constexpr std::chrono::milliseconds kPassDelay{1500};

    /// Asks for a pass of the rules of the folder `pane` lists, 1.5 s from now on the service's
    /// clock, replacing a pass already waiting for that pane. Returns at once; never fails.
    void schedulePass(BrowserState *pane);
    /// The clock of the scheduled passes and of the loop guard (tests: a ManualTimeSource).
    void setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> time);

    /// Plans a pass of the folder `pane` shows: nothing while a pass waits for the person
    /// (unless its pane has left every window: that pass is declined) or the pane searches or
    /// loads; the undo manager is that of the window holding the pane, else the front window's.
    /// Matching runs off the GUI thread when a rule reads more than the listing. A pass that
    /// finds nothing, or whose folder is not a local one (virtual, remote, in the cloud) or is
    /// written by a running transfer, goes no further (an automatic one offers the island
    /// suggestion); an automatic pass whose items are those of the last one is dropped, as is
    /// one whose pane moved on or that found a pass pending meanwhile. A pass that asks (by hand,
    /// a rule that asks or never ran with a preview, a spike) becomes pendingPass; the others run
    /// at once under the shared locks of the folder and of every rule's folder that applies, and
    /// are dropped when those are busy. GUI thread.
    QCoro::Task<> runPass(QPointer<BrowserState> pane, bool manual);
    /// Runs at the start of every runPass() with its pane and flag (tests); empty removes it.
    static void setPassStartedForTesting(std::function<void(BrowserState *pane, bool manual)> hook);
    /// Runs `pass`: each match on its items as they are now (read again, tested again; gone or
    /// no longer matching: left out), following what earlier rules moved or took away, with the
    /// rule as activity actor; then the rules' statistics, one history record, and the person
    /// told (the agent: notifyTidied(); the app: the pane reloaded, a notice, a notification for
    /// rules that ask for one). Its undo is one step "Folder Rules" committed at the end on
    /// `undoManager` (a DeferredUndoStep: nothing the person does meanwhile joins it). Without
    /// `locks` it takes the folders' shared locks itself (the pass sheet's confirmation): busy,
    /// nothing runs, the pass stays pending and a notice says so. A folder that a pass of this
    /// process is running gets no second one. While it acts, the pass keeps a journal
    /// (RulesPassJournal). `background`: the agent's pass, where nobody is asked and the Trash
    /// keeps a journal whose moves become reversals. GUI thread.
    QCoro::Task<> run(Pass pass, QPointer<platform::UndoManager> undoManager, bool previewed, bool background,
                      std::shared_ptr<RulesLockSet> locks = {});
    /// The agent's pass of `folder`: skipped (not eligible, listing failed, nothing matched, a
    /// transfer writes there, the same items as when the person was last asked), busy (another
    /// process holds a lock, or a lock file cannot be opened: the agent never runs unlocked),
    /// waiting(count) (a rule asks first; nothing runs) or ran. GUI thread.
    QCoro::Task<BackgroundOutcome> runBackgroundPass(QUrl folder);

    /// Lets the rules take the items of an undone pass again (the history's Redo): their marks
    /// go, and every pane showing its folder passes it anew.
    void takeAgain(const FolderRulesHistory::Record &record);

    /// The items a pass of `folder` considers: `listed`, followed by the subfolders' items when
    /// an enabled rule of this very folder covers subfolders (the applying rules' destinations
    /// are not entered).
    QCoro::Task<QList<FileItem>> passItems(QUrl folder, QList<FileItem> listed);
    /// matches() of `rules` over `items` now, on the pool (the items are shared with it, not
    /// copied), without the items an undone pass left alone for the rule (rulesLeftAlone).
    QCoro::Task<QList<Match>> gatherMatches(QList<FolderRule> rules, QList<FileItem> items);
    /// Whether matching `rules` reads more than the items' records: sources, content, comments,
    /// the last-used date, or done marks (copies, aliases, renames and the hand-ons).
    static bool isHeavy(const QList<FolderRule> &rules);
    /// The ids of the rules whose match is far above their usual size: a rule that does not ask,
    /// with runCount at least 3, matching n ≥ max(20, 5 × totalItemCount / runCount) items.
    static QSet<QString> spikes(const QList<Match> &matches);
    /// Whether a queued, running or paused transfer writes into `folder` or takes items from it.
    static bool hasActiveTransfer(const QUrl &folder, const QList<FileTransferOperation> &operations);
    /// The folders whose locks a pass of `folder` takes: it and every applying rule's folder.
    QList<QUrl> lockFolders(const QUrl &folder) const;

    /// Turns the journals of passes that were cut short into history records of the steps they
    /// took (those their outcome lines, or else the disk, say were taken; they can be reversed
    /// from the history), then removes them. A journal whose pass's record is stored already
    /// (its process ended just after storing it) only goes. Done when a service is made; GUI
    /// thread.
    void recoverInterruptedPasses();

    // ---- Launch passes (FolderRuleLaunch.cpp) -----------------------------------------------

    /// The passes of the rules that run when the app starts, once per process: every later
    /// call returns at once. The folders are those of the enabled runAtLaunch rules (resolved,
    /// each once, ascending by path), local ones only; each is listed on the pool and matched
    /// against its runAtLaunch rules alone, one folder after another. A pass that asks goes to
    /// pendingPass, or behind it into queuedPasses, when a pane was given, and is dropped
    /// without one; the others run at once under the shared locks (busy: dropped) with the
    /// undo manager of the pane's window. Every pass belongs to `pane`, none when there is no
    /// window (such a pass reloads nothing). Cancelled, no further folder is visited. GUI
    /// thread.
    QCoro::Task<> runLaunchPasses(QPointer<BrowserState> pane, platform::CancelToken token = {});

    // ---- Samples and the island suggestion (FolderRuleSuggestion.cpp) -----------------------

    /// A ready-made rule offered on the samples page.
    struct Sample {
        QString id;
        QString title; ///< translated
        QString symbol;
        /// A new rule for the folder, asking first; fails when no bookmark of it can be made.
        /// Blocks on disk.
        std::function<std::expected<FolderRule, FolderRule::BookmarkError>(const QUrl &folder)> make;
    };
    /// The sample rules whose action can be carried out here, in their order ("Take photos to
    /// Photos" needs a photo library, which Linux has not).
    static QList<Sample> samples();

    static constexpr char kSuggestionsDismissedKey[] = "Wrenfold.folderRules.suggestionsDismissed.v1";
    /// How long a file must have gone unchanged to count as stale: 90 days.
    static constexpr std::chrono::seconds kStaleAge{7'776'000};
    /// How many of `items` are stale at `now`: not folders, not hidden, not evicted to the
    /// cloud, modified before now − 90 days (an item without a date never is). Pure, any
    /// thread; it reads the items in place.
    static qsizetype staleCount(const QList<FileItem> &items, const QDateTime &now);
    /// Whether `folder` may get the island suggestion, its stale files aside: a local folder
    /// (not virtual, remote or in the cloud) that no rule reaches, paused ones included; not
    /// the home folder, its app-data area or a system folder; not offered in this run nor
    /// declined ever. GUI thread.
    bool maySuggest(const QUrl &folder) const;
    /// Shows the island suggestion for `folder` in `pane` when the pane still shows it, the
    /// folder maySuggest() and at least three of its files are stale: "See how" asks for the
    /// rule editor with a rule that moves the stale files into "Archive", "No, thanks"
    /// declines the folder for good. The items are counted here, once. GUI thread.
    void offerSuggestion(BrowserState *pane, const QUrl &folder, const QList<FileItem> &items);
    /// The same with the stale files counted already (`stale` of them).
    void offerSuggestion(BrowserState *pane, const QUrl &folder, qsizetype stale);
    /// The suggestion after a pane's pass that found nothing: `items` (shared with the pass,
    /// not copied) are counted on the pool, and only when the folder may get it; the GUI
    /// thread only shows the answer.
    QCoro::Task<> suggestAfterPass(QPointer<BrowserState> pane, QUrl folder, QList<FileItem> items);
    /// Remembers the folder as declined (kSuggestionsDismissedKey).
    void dismissSuggestion(const QUrl &folder);
    /// The rule the suggestion offers for `folder`; fails like Sample::make.
    static std::expected<FolderRule, FolderRule::BookmarkError> suggestedRule(const QUrl &folder);
    /// The service's clock as a date: the wall clock; under a test's clock, the wall clock when
    /// it was installed plus the time it moved since.
    QDateTime currentDate() const;

    // ---- Rules files (FolderRulesFile.cpp) ------------------------------------------------

    /// A rules file: the rules of a folder, or one rule, to take to another folder.
    ///
    /// JSON: {"folderName":…, "rules":[…], "version":1}, each rule as FolderRule writes itself.
    /// Reading requires the three keys with their types and ignores any other; a rule that does
    /// not read (a newer version's action) is skipped and counted in `unreadableRules`.
    struct Document {
        qint64 version = 1;
        QString folderName; ///< the last path component of the folder the rules came from
        QList<FolderRule> rules;
        int unreadableRules = 0; ///< read only; never written

        /// A document of `rules` of `folder`, version 1.
        static Document of(const QUrl &folder, const QList<FolderRule> &rules);
        /// The file's bytes: indented, keys sorted.
        QByteArray fileData() const;

        QJsonObject toJson() const;
        static Decoded<Document> fromJson(const QJsonValue &json, const JsonContext &context = {});
    };
    /// The file type of rules files, for the file dialogs: "application/x-wrenfold-rules".
    static QString rulesFileMimeType();
    /// The name suffix of rules files, "wfrules".
    static QString rulesFileSuffix();
    /// The most bytes of a rules file the import reads (8 MiB); a caller reads one more to
    /// tell a file that is larger.
    static constexpr qsizetype kMostRulesFileBytes = 8 * 1024 * 1024;

    /// What an import added.
    struct ImportResult {
        QList<FolderRule> added; ///< in file order; empty when every rule was there already
        int unreadable = 0;      ///< rules that did not read or named a folder outside their own
        /// Rules that send items outside home (destinationOutsideHome()), made for the folder
        /// but not added: only the person's yes adds them (addImported()). In file order.
        QList<FolderRule> held;
    };
    /// Where `rule` (of `folder`) moves, copies, links or uploads items when that is outside
    /// `home`, in its app-data area or on another volume than the folder: the full destination,
    /// home written "~" (an upload: the server's name). None for any other rule. Reads the disk.
    static std::optional<QString> destinationOutsideHome(const FolderRule &rule, const QUrl &folder, const QString &home);
    /// Adds rules an import held back, skipping any equivalent to a stored one; answers how
    /// many it added.
    qsizetype addImported(const QList<FolderRule> &rules);
    /// Adds the rules of a rules file to `folder`, each made new for it (FolderRule::copied():
    /// a new id and bookmark, asking first, no runs; its three options kept). A rule equivalent
    /// to a stored one, or to one earlier in the file, is skipped, as is one whose bookmark
    /// cannot be made; a rule that does not read, or whose subfolder names are not one child's
    /// name, is skipped and counted; one that sends items outside home is held back for the
    /// person's answer. Fails, adding nothing, with the text to show: for more than
    /// kMostRulesFileBytes, for a folder that is not a local one (virtual, remote, in the cloud),
    /// and for data that is not a rules document (the decoder's text). GUI thread; blocks on
    /// disk for the bookmarks.
    std::expected<ImportResult, QString> importRules(const QByteArray &data, const QUrl &folder);

    /// Whether rules may belong to `folder`: a local file URL that is not a virtual page, not
    /// remote or on a network or FUSE mount (by the mount table), and not in the cloud.
    static bool isLocalRulesFolder(const QUrl &folder);

    /// The panes with a pass waiting, one entry per pane, the latest asked last (a pane freed
    /// since reads null until the next request drops it).
    const QList<QPointer<QObject>> &scheduledPasses() const { return m_scheduled; }
    /// How many times a pass was asked for since the last clear.
    int passRequests() const { return m_requests; }
    void clearScheduledPasses()
    {
        m_scheduled.clear();
        m_requests = 0;
    }

    /// The pass waiting for the person; one at a time. Setting none promotes the oldest queued
    /// pass.
    const std::optional<Pass> &pendingPass() const { return m_pendingPass; }
    void setPendingPass(const std::optional<Pass> &pass);
    /// Passes waiting behind the pending one, oldest first.
    const QList<Pass> &queuedPasses() const { return m_queuedPasses; }
    void queuePass(const Pass &pass);
    /// Moves the oldest queued pass into pendingPass when none is pending.
    void promoteQueuedPass();
    const std::optional<EditorRequest> &pendingEditor() const { return m_pendingEditor; }
    void setPendingEditor(const std::optional<EditorRequest> &request);
    /// Sets `pass` aside without running it, so that its unchanged folder does not ask again,
    /// and clears it when it is the pending pass.
    void declinePass(const Pass &pass);
    /// The passes declined since the last clear, oldest first.
    const QList<QUuid> &declinedPasses() const { return m_declined; }
    void clearDeclinedPasses() { m_declined.clear(); }

    /// Folders offered the island suggestion in this run (canonical paths).
    QSet<QString> &suggestedThisSession() { return m_suggestedThisSession; }
    /// Per canonical folder path, the items of the last pass that ran or was declined there.
    const QHash<QString, QSet<QUrl>> &lastSignatures() const { return m_lastSignatures; }
    bool didRunAtLaunch() const { return m_didRunAtLaunch; }

Q_SIGNALS:
    /// The list of rules changed (never for a load that gave an equal list).
    void rulesChanged();
    void pendingPassChanged();
    void pendingEditorChanged();

private:
    /// A change of the stored array of rules, applied to what is on disk when written.
    using StoreChange = std::function<QJsonArray(QJsonArray stored)>;

    void load(bool starting);
    /// summary()'s text with the count as Qt writes it, and what goes in for "%1", if anything.
    static std::pair<QString, std::optional<QString>> summaryText(qint64 count, const FolderRule::Action &action);
    /// The folders declined for the suggestion; none for a stored value that is not an array
    /// of strings.
    QStringList dismissedSuggestions() const;
    /// The undo manager a pass of `pane` uses: its window's, else the front window's.
    platform::UndoManager *undoManagerFor(const BrowserState *pane) const;
    /// Whether a window holds `pane`.
    static bool isShownInAWindow(const BrowserState *pane);
    void showPassNotice(const Pass &pass, const QList<Outcome> &outcomes, QPointer<platform::UndoManager> undoManager,
                        quint64 undoStep);
    void showFolderNotice(const QUrl &folder, BrowserState *pane, const QString &title, const QString &subtitle);
    void stopLoopingRules(const Pass &pass, const QStringList &ruleIDs, bool background);
    /// What a pass's undo step does first: undone, it leaves `marks` alone (stored before any
    /// item goes back) and marks the record undone; redone, it lets the rules take them again.
    std::function<QFuture<void>(bool undoing)> leaveAloneWhenUndone(const QList<rulesLeftAlone::Mark> &marks, const QString &record);
    void setRules(QList<FolderRule> rules);
    void write(StoreChange change);
    void resolve(const FolderRule &rule);
    void tellUnreadable(int count, bool wholeValue);

    platform::DefaultsStore &m_defaults;
    FolderRulesHistory &m_history;
    QString m_backgroundHome;
    QList<FolderRule> m_rules;
    int m_unreadable = 0;
    bool m_toldUnreadable = false;
    QHash<QString, QString> m_resolvedPaths;
    QHash<QString, QSet<QUrl>> m_lastSignatures;
    QSet<QString> m_suggestedThisSession;
    bool m_didRunAtLaunch = false;

    std::shared_ptr<platform::TimeSource> m_time;
    /// Under a test's clock: the wall clock and the clock's instant when it was installed.
    std::optional<std::pair<QDateTime, std::chrono::nanoseconds>> m_dateAnchor;
    QHash<const QObject *, platform::CancelToken> m_scheduledTokens;
    QSet<QString> m_runningFolders;
    RuleLoopGuard m_loops;
    QList<QPointer<QObject>> m_scheduled;
    int m_requests = 0;
    std::optional<Pass> m_pendingPass;
    QList<Pass> m_queuedPasses;
    std::optional<EditorRequest> m_pendingEditor;
    QList<QUuid> m_declined;
};

} // namespace wf
