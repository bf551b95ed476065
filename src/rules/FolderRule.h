#pragma once

#include "model/JsonCodec.h"
#include "model/KindFilter.h"
#include "model/RawValue.h"
#include "rules/FolderRuleRenamePattern.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <expected>
#include <optional>

namespace wf {

struct FileItem;

/// One folder rule: the folder it belongs to, the conditions an item there must all meet, the
/// one action taken on the items that meet them, the folders it reaches, whether it is on, how
/// it runs, and its running statistics. A value, equal to another when every field is.
///
/// JSON: one object with the eighteen field names as keys (see toJson()). Dates are seconds
/// since 2001-01-01 UTC, bytes padded Base64, `pausedSince` and `lastRun` left out when empty;
/// each enumeration (condition, action, scope) is an object with one key, the case name,
/// holding the payload ({"trash":{}}, {"moveToSubfolder":{"_0":"Old"}},
/// {"olderThan":{"days":14,"basis":"added"}}). Reading requires `id`, `folderBookmark`,
/// `folderPath`, `conditions` and `action`; any other key that is missing or of the wrong type
/// takes a new rule's value.
///
/// Any thread, except where a function says otherwise.
struct FolderRule {
    /// Which date of an item an age condition reads.
    enum class DateBasis { added, modified, created, opened };
    /// The unit in which a person types an age; never stored (ages are stored in days).
    enum class DateUnit { days, weeks, months };

    struct Condition {
        enum class Type {
            kind,
            fileExtension,
            nameContains,
            olderThan,
            newerThan,
            largerThan,
            hasTag,
            downloadedFrom,
            contentContains,
            commentContains,
        };
        Type type = Type::nameContains;
        KindFilter kind = KindFilter::all;     ///< kind
        QString text;                          ///< the cases with one text
        qint64 days = 0;                       ///< olderThan, newerThan
        DateBasis basis = DateBasis::modified; ///< olderThan, newerThan
        qint64 megabytes = 0;                  ///< largerThan

        static Condition ofKind(KindFilter kind);
        /// One of the six cases whose payload is one text.
        static Condition ofText(Type type, const QString &text);
        static Condition olderThan(qint64 days, DateBasis basis);
        static Condition newerThan(qint64 days, DateBasis basis);
        static Condition largerThan(qint64 megabytes);

        /// The same case with equal payloads (fields of other cases are not looked at).
        friend bool operator==(const Condition &a, const Condition &b);

        /// The condition in a few words ("extension png", "added more than 2 weeks ago"),
        /// translated.
        QString summary() const;

        /// Whether the condition holds for `item` at `now` (taken once per pass). Texts are
        /// trimmed of blanks and an empty one never holds; "contains" ignores letter case.
        /// `tagsRead`: the item's `tagNames` were read with it (a listing), so none means
        /// none; otherwise its tags are read from the disk. May read the disk (sources,
        /// comments, text, last use, tags): off the GUI thread for those. Never fails.
        bool matches(const FileItem &item, const QDateTime &now, bool tagsRead = true) const;
        /// Whether evaluating the condition reads more than the item's record.
        bool needsProbe() const;

        QJsonObject toJson() const;
        static Decoded<Condition> fromJson(const QJsonValue &json, const JsonContext &context = {});
    };

    struct Action {
        enum class Type {
            moveToSubfolder,
            moveToFolder,
            copyToFolder,
            makeAlias,
            rename,
            addTag,
            hideExtension,
            lock,
            compress,
            extract,
            upload,
            importToPhotos,
            importToMusic,
            openWith,
            trash,
        };
        Type type = Type::trash;
        QString text;      ///< moveToSubfolder: the subfolder's name; addTag: the tag
        QByteArray bookmark; ///< moveToFolder, copyToFolder, makeAlias: the folder; openWith: the app
        QString path;      ///< moveToFolder, copyToFolder, makeAlias: the folder's stored path
        FolderRuleRenamePattern pattern; ///< rename
        QString serverID;  ///< upload: RemoteConnection::id() of a saved server
        QString remotePath; ///< upload: the folder on that server
        QString appName;   ///< openWith

        /// One of the cases without payload.
        static Action of(Type type);
        static Action moveToSubfolder(const QString &name);
        /// moveToFolder, copyToFolder or makeAlias.
        static Action toFolder(Type type, const QByteArray &bookmark, const QString &path);
        static Action rename(const FolderRuleRenamePattern &pattern);
        static Action addTag(const QString &tag);
        static Action upload(const QString &serverID, const QString &remotePath);
        static Action openWith(const QByteArray &bookmark, const QString &appName);

        /// The same case with equal payloads, bytes compared byte for byte.
        friend bool operator==(const Action &a, const Action &b);

        /// Whether the action puts items into a folder found through a bookmark.
        bool hasFolderBookmark() const;
        /// Whether the action leaves nothing the file itself shows (a rename, a copy, an alias,
        /// the hand-ons), so that the rule's done mark on the file says it was carried out.
        bool usesDoneMark() const;

        /// Whether the action can be carried out on this system: not for hidden extensions
        /// and the Photos and Music imports (nothing on Linux has them), nor for locking
        /// without the right to change the immutable attribute.
        bool isAvailableHere() const;
        /// Makes isAvailableHere() answer `answer` for one kind of action (tests); none goes
        /// back to the real answer.
        static void setAvailabilityForTesting(Type type, std::optional<bool> answer);

        /// The action in a few words ("move to Old", "add the tag Green"), translated. A rename
        /// shows the pattern's example for now. Reads the saved servers for an upload: GUI
        /// thread.
        QString summary() const;

        QJsonObject toJson() const;
        static Decoded<Action> fromJson(const QJsonValue &json, const JsonContext &context = {});
    };

    struct Scope {
        enum class Type { folder, includingSubfolders, subfolder };
        Type type = Type::folder;
        QString name; ///< subfolder

        static Scope of(Type type);
        static Scope subfolder(const QString &name);

        friend bool operator==(const Scope &a, const Scope &b);

        QJsonObject toJson() const;
        static Decoded<Scope> fromJson(const QJsonValue &json, const JsonContext &context = {});
    };

    /// Why a rule could not be made for a folder.
    struct BookmarkError {
        QString path; ///< the folder no bookmark could be made for
        friend bool operator==(const BookmarkError &, const BookmarkError &) = default;
    };

    QString id;                 ///< upper-case UUID without braces
    QByteArray folderBookmark;  ///< model/FileBookmark.h; may be empty
    QString folderPath;         ///< canonical; the fallback when the bookmark does not resolve
    QList<Condition> conditions; ///< all must hold; none matches nothing
    Action action;
    Scope scope;
    bool enabled = true;        ///< false while paused
    std::optional<QDateTime> pausedSince;
    bool askBeforeRunning = true;
    bool hasRunWithPreview = false;
    bool continueMatching = false;
    bool notifyWhenDone = false;
    bool runAtLaunch = false;
    std::optional<QDateTime> lastRun;
    qint64 runCount = 0;
    qint64 lastRunItemCount = 0;
    qint64 totalItemCount = 0;
    qint64 nextCounter = 1;

    /// An empty rule with a new rule's values and no id; for decoding and tests.
    FolderRule() = default;
    /// A new rule for a folder: a new id, the folder's bookmark (empty when none can be made)
    /// and canonical path, every other field a new rule's. Blocks on disk for a local folder.
    FolderRule(const QUrl &folder, const QList<Condition> &conditions, const Action &action);

    /// A new rule for another folder with this rule's conditions, action, scope and the
    /// three option flags (continueMatching, notifyWhenDone, runAtLaunch); everything else a
    /// new rule's. Fails when no bookmark can be made for `to`. Blocks on disk.
    std::expected<FolderRule, BookmarkError> copied(const QUrl &to) const;

    /// The folder a stored bookmark and path stand for: the bookmark's folder when it names an
    /// existing directory, else the stored path when a directory is there, else none (a file
    /// at either place counts as missing). A path whose file system may be remote (network,
    /// FUSE; by the mount table) resolves to itself without being looked at, so that no call
    /// can hang on a dead share. Blocks on local disks only.
    static std::optional<QUrl> resolvedURL(const QByteArray &bookmark, const QString &path);

    /// Where the action puts the items of `folder`: the subfolder for moveToSubfolder (even
    /// before it exists), the resolved folder for moveToFolder, copyToFolder and makeAlias,
    /// none for the other actions.
    std::optional<QUrl> destination(const QUrl &folder) const;
    /// Whether the action needs a folder that no longer resolves.
    bool isDestinationMissing() const;

    /// Whether the action would change nothing for `item`: the tag is there, the item is
    /// locked, the archive or the extracted folder exists, or (for the actions a file cannot
    /// show: rename, copy, alias, upload, open, imports) the item carries this rule's done
    /// mark. Moves and the Trash are never already applied. May read the disk.
    bool isAlreadyApplied(const FileItem &item, bool tagsRead = true) const;
    /// The token of this rule in a file's done mark: "rule.<id>".
    QString doneToken() const;

    /// "If <conditions>, then <action>", translated. GUI thread (see Action::summary()).
    QString headline() const;
    /// The conditions' summaries joined by " and "; empty without conditions.
    QString conditionsSummary() const;
    /// Where the action puts items in a word or a name ("Old", "Trash", a server's name).
    /// GUI thread.
    QString destinationName() const;
    /// The symbol name that stands for the rule (platform/SymbolNames.h).
    QString symbol() const;

    /// An age in words: "1 day", "2 weeks", "3 months", "45 days".
    static QString dateAmount(qint64 days);
    /// A typed extension as compared and shown: blanks trimmed, lower case, leading dots
    /// removed (" .JPG" gives "jpg").
    static QString normalizedExtension(const QString &text);
    static QString title(DateBasis basis);  ///< "Date added", …
    static QString phrase(DateBasis basis); ///< "added", …, "last opened"
    static QString title(DateUnit unit);    ///< "days", "weeks", "months"
    static qint64 daysPer(DateUnit unit);   ///< 1, 7, 30

    friend bool operator==(const FolderRule &, const FolderRule &) = default;

    QJsonObject toJson() const;
    static Decoded<FolderRule> fromJson(const QJsonValue &json, const JsonContext &context = {});
};

/// How a server of an upload action is shown: its saved name, else the host of the id
/// (an IPv6 host in brackets), else the id itself. GUI thread (reads the saved servers).
QString serverDisplayName(const QString &serverID);

template<>
inline constexpr auto rawValueTable<FolderRule::DateBasis> = std::to_array<RawValueEntry<FolderRule::DateBasis>>({
    {FolderRule::DateBasis::added, "added"},
    {FolderRule::DateBasis::modified, "modified"},
    {FolderRule::DateBasis::created, "created"},
    {FolderRule::DateBasis::opened, "opened"},
});

template<>
inline constexpr auto rawValueTable<FolderRule::DateUnit> = std::to_array<RawValueEntry<FolderRule::DateUnit>>({
    {FolderRule::DateUnit::days, "days"},
    {FolderRule::DateUnit::weeks, "weeks"},
    {FolderRule::DateUnit::months, "months"},
});

template<>
inline constexpr auto rawValueTable<FolderRule::Condition::Type> = std::to_array<RawValueEntry<FolderRule::Condition::Type>>({
    {FolderRule::Condition::Type::kind, "kind"},
    {FolderRule::Condition::Type::fileExtension, "fileExtension"},
    {FolderRule::Condition::Type::nameContains, "nameContains"},
    {FolderRule::Condition::Type::olderThan, "olderThan"},
    {FolderRule::Condition::Type::newerThan, "newerThan"},
    {FolderRule::Condition::Type::largerThan, "largerThan"},
    {FolderRule::Condition::Type::hasTag, "hasTag"},
    {FolderRule::Condition::Type::downloadedFrom, "downloadedFrom"},
    {FolderRule::Condition::Type::contentContains, "contentContains"},
    {FolderRule::Condition::Type::commentContains, "commentContains"},
});

template<>
inline constexpr auto rawValueTable<FolderRule::Action::Type> = std::to_array<RawValueEntry<FolderRule::Action::Type>>({
    {FolderRule::Action::Type::moveToSubfolder, "moveToSubfolder"},
    {FolderRule::Action::Type::moveToFolder, "moveToFolder"},
    {FolderRule::Action::Type::copyToFolder, "copyToFolder"},
    {FolderRule::Action::Type::makeAlias, "makeAlias"},
    {FolderRule::Action::Type::rename, "rename"},
    {FolderRule::Action::Type::addTag, "addTag"},
    {FolderRule::Action::Type::hideExtension, "hideExtension"},
    {FolderRule::Action::Type::lock, "lock"},
    {FolderRule::Action::Type::compress, "compress"},
    {FolderRule::Action::Type::extract, "extract"},
    {FolderRule::Action::Type::upload, "upload"},
    {FolderRule::Action::Type::importToPhotos, "importToPhotos"},
    {FolderRule::Action::Type::importToMusic, "importToMusic"},
    {FolderRule::Action::Type::openWith, "openWith"},
    {FolderRule::Action::Type::trash, "trash"},
});

template<>
inline constexpr auto rawValueTable<FolderRule::Scope::Type> = std::to_array<RawValueEntry<FolderRule::Scope::Type>>({
    {FolderRule::Scope::Type::folder, "folder"},
    {FolderRule::Scope::Type::includingSubfolders, "includingSubfolders"},
    {FolderRule::Scope::Type::subfolder, "subfolder"},
});

} // namespace wf
