#pragma once

#include "rules/FolderRulesService.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace wf {

/// What the pass sheet says about a pending pass, decided from the copies of the rules the pass
/// holds: its title and subtitle, the spike and one-way notes, each match's section and item
/// rows, the footnote and the buttons offered. A value; every function is pure apart from the
/// translations and the saved servers an upload's texts read (GUI thread), except
/// plannedNames().
class PassSheetModel
{
public:
    using Pass = FolderRulesService::Pass;
    using Match = FolderRulesService::Match;

    /// A piece of a note, in semibold or not; a note is its runs joined.
    struct TextRun {
        QString text;
        bool semibold = false;
        friend bool operator==(const TextRun &, const TextRun &) = default;
    };

    /// One item row of a match.
    struct ItemRow {
        QUrl url;
        QString name;
        std::optional<QString> size; ///< files only
        QString destination;         ///< "→ Old", "→ Trash", "→ …" while a rename's name is unknown
        bool toTrash = false;        ///< the destination is drawn in red
        friend bool operator==(const ItemRow &, const ItemRow &) = default;
    };

    /// The rows a match shows, and how many of its items stay behind "See all".
    struct Rows {
        QList<ItemRow> shown;
        qsizetype hidden = 0;
    };

    /// The item rows a match shows until "See all".
    static constexpr qsizetype kShownItems = 7;

    explicit PassSheetModel(Pass pass);

    const Pass &pass() const { return m_pass; }

    /// Whether what the action does stays done whatever the undo: uploads, openings and the
    /// imports.
    static bool isOneWay(FolderRule::Action::Type type);
    /// How many items the rule tends to touch in a run: its total over its runs (a run count
    /// below 2 counts as 1), at least 1.
    static qint64 usualCount(const FolderRule &rule);

    /// The rule of the first match that spikes; none when none does.
    std::optional<FolderRule> spikeRule() const;
    /// The one match's own headline ("This would move 3 items"), else "This would change %n
    /// items" over every match.
    QString title() const;
    /// What has happened so far and how it is undone.
    QString subtitle() const;
    /// The orange note of a spiking rule; empty without one.
    QList<TextRun> spikeNote() const;
    /// The orange note of what Ctrl+Z cannot undo; empty when every action can be undone.
    QList<TextRun> oneWayCaveat() const;
    /// "You’ll be told when it finishes" when a rule notifies, else "folder · trigger".
    QString footnote() const;
    /// The one match's button title ("Move 3"), else "Run".
    QString confirmTitle() const;
    /// Whether "Pause the rule" is offered: a spike in a pass of one match.
    bool offersPause() const;

    /// Whether the match at `index` sees the same files the rule above it hands on.
    bool followsOn(qsizetype index) const;
    /// Whether the match at `index` offers "Don't ask again for this rule": its rule asks,
    /// has run with a preview, and does not spike.
    bool offersStopAsking(qsizetype index) const;
    /// How many item rows a match shows: all when expanded, else at most kShownItems.
    static qsizetype shownCount(const Match &match, bool expanded);
    /// The rows of the match at `index`; `plannedNames` holds a rename's new names by item URL
    /// (an item missing from it reads "→ …" until they are known).
    Rows rows(qsizetype index, bool expanded, const std::optional<QHash<QUrl, QString>> &plannedNames) const;
    /// "and %n more".
    static QString moreText(qsizetype hidden);
    /// Where a row says `rule` (of the pass's `folder`) sends its item: a folder outside
    /// `folder` by its full path, `home` written "~"; anything else by its name.
    static QString destinationText(const FolderRule &rule, const QUrl &folder, const QString &home);
    /// What a screen reader reads for a section: the rule's sentence and its count.
    QString sectionName(qsizetype index) const;
    /// What a screen reader reads for a row: "name, size, → destination".
    static QString rowName(const ItemRow &row);
    /// A note's runs as one plain text.
    static QString plainText(const QList<TextRun> &runs);

    /// The names a rename rule would give its items now, by item URL: the plan a pass makes
    /// (FolderRulesService::planRenames() from the rule's nextCounter), an item the plan leaves
    /// alone under its present name. Reads the disk: call off the GUI thread.
    static QHash<QUrl, QString> plannedNames(const FolderRule &rule, const QList<FileItem> &items, const QDateTime &now);

private:
    bool hasOneWay() const;

    Pass m_pass;
};

} // namespace wf
