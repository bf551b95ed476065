#include "activity/ActivityInspectorValues.h"

#include "activity/ActivityDayName.h"
#include "activity/ActivityEntryTexts.h"
#include "activity/ActivityPlaceTexts.h"
#include "model/SystemColors.h"
#include "platform/ByteCountFormatter.h"
#include "platform/CountedText.h"
#include "platform/Paths.h"
#include "platform/RelativeDate.h"
#include "ui/ControlColors.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>

#include <algorithm>

namespace wf {

namespace {

class InspectorTexts
{
    Q_DECLARE_TR_FUNCTIONS(ActivityInspector)
};

constexpr char kContext[] = "ActivityInspector";

bool isRename(ActivityKind kind) { return kind == ActivityKind::rename || kind == ActivityKind::batchRename; }

/// The path a location URL stands for: a local file's path, else the URL's text.
QString locationPath(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.toString();
}

ActivityInspectorStatus chipStatus(const ActivityChip &chip)
{
    QString symbol;
    switch (chip.kind) {
    case ActivityChip::Kind::renamed: symbol = QStringLiteral("pencil"); break;
    case ActivityChip::Kind::undone: symbol = QStringLiteral("arrow.uturn.backward"); break;
    case ActivityChip::Kind::moved: symbol = QStringLiteral("folder"); break;
    case ActivityChip::Kind::gone: symbol = QStringLiteral("questionmark.folder"); break;
    case ActivityChip::Kind::changed: symbol = QStringLiteral("arrow.triangle.2.circlepath"); break;
    case ActivityChip::Kind::cancelled: symbol = QStringLiteral("stop.circle"); break;
    case ActivityChip::Kind::interrupted: symbol = QStringLiteral("exclamationmark.circle.fill"); break;
    case ActivityChip::Kind::partlyPutBack: symbol = QStringLiteral("arrow.uturn.backward"); break;
    case ActivityChip::Kind::failed:
    case ActivityChip::Kind::problems: symbol = QStringLiteral("exclamationmark.triangle.fill"); break;
    case ActivityChip::Kind::cantUndo: break;
    }
    return {symbol, chip.title(), ActivityInspectorColor::secondary};
}

} // namespace

ActivityInspectorValues::ActivityInspectorValues(ActivityRowItem row, QList<ActivityRowFacts> facts)
    : m_row(std::move(row))
    , m_facts(std::move(facts))
    , m_leadFacts(m_facts.isEmpty() ? ActivityRowFacts{} : m_facts.first())
{
}

QList<ActivityItem> ActivityInspectorValues::allItems() const
{
    QList<ActivityItem> items;
    for (const ActivityEntry &entry : m_row.entries())
        items.append(entry.items);
    return items;
}

int ActivityInspectorValues::failedTotal() const
{
    int total = 0;
    for (const ActivityEntry &entry : m_row.entries())
        total += entry.failedItems();
    return total;
}

int ActivityInspectorValues::itemTotal() const
{
    int total = 0;
    for (const ActivityEntry &entry : m_row.entries())
        total += int(entry.items.size());
    return total;
}

bool ActivityInspectorValues::isUndone() const
{
    return leadEntry().status == ActivityStatus::undone || leadEntry().undoneBy.has_value();
}

QString ActivityInspectorValues::headerSymbol() const
{
    return m_row.isSession() ? QStringLiteral("sparkles") : leadEntry().symbol();
}

QColor ActivityInspectorValues::headerColor() const
{
    return m_row.isSession() ? SystemColors::purple.in(ControlColors::scheme()) : leadEntry().tint();
}

QString ActivityInspectorValues::title() const
{
    return m_row.isSession() ? activitySessionTitle(m_row.entries()).first : leadEntry().summary();
}

QString ActivityInspectorValues::subtitle(const QDateTime &now, const QTimeZone &zone) const
{
    const QDateTime &date = leadEntry().date;
    //: Activity inspector: when, as Yesterday at 9:05 AM
    const QString when = InspectorTexts::tr("%1 at %2")
                             .arg(activityDayName(date, now, zone),
                                  QLocale().toString(date.toTimeZone(zone).time(), QLocale::ShortFormat));
    return when + QStringLiteral(" · ") + leadEntry().who();
}

QString ActivityInspectorValues::subtitleToolTip(const QDateTime &now) const
{
    QString text = platform::relativeDateText(leadEntry().date, now, platform::RelativeDateStyle::full);
    if (!text.isEmpty())
        text[0] = text.at(0).toUpper();
    return text;
}

ActivityInspectorStatus ActivityInspectorValues::status() const
{
    const int failed = failedTotal();
    const int total = itemTotal();
    if (isUndone())
        //: Activity: this action was undone afterwards
        return {QStringLiteral("arrow.uturn.backward"), InspectorTexts::tr("Undone"), ActivityInspectorColor::secondary};
    if (failed > 0 && failed == total)
        //: Activity filter: actions where nothing went through
        return {QStringLiteral("xmark.circle.fill"), InspectorTexts::tr("Failed"), ActivityInspectorColor::error};
    const bool cancelled = std::ranges::any_of(m_row.entries(), [](const ActivityEntry &entry) { return entry.cancelledItems() > 0; });
    const bool cutShort = std::ranges::any_of(m_row.entries(), [](const ActivityEntry &entry) { return activityCutShortItems(entry) > 0; });
    if (failed == 0 && cutShort)
        //: Activity: the action was cut short because Wrenfold ended while it ran
        return {QStringLiteral("exclamationmark.circle.fill"), InspectorTexts::tr("Interrupted"), ActivityInspectorColor::secondary};
    if (failed == 0 && cancelled)
        //: Activity: a file left out because the transfer was cancelled
        return {QStringLiteral("stop.circle"), InspectorTexts::tr("Cancelled"), ActivityInspectorColor::secondary};
    if (failed == 0) {
        const std::optional<ActivityChip> chip = leadEntry().chip(m_leadFacts.availability, m_leadFacts.now);
        if (!chip || chip->kind == ActivityChip::Kind::cantUndo)
            //: Activity filter: actions that went through
            return {QStringLiteral("checkmark.circle.fill"), InspectorTexts::tr("Complete"), ActivityInspectorColor::success};
        return chipStatus(*chip);
    }
    //: Activity inspector: how many files of a partly failed action went through
    return {QStringLiteral("exclamationmark.triangle.fill"),
            InspectorTexts::tr("%1 of %2 done").arg(QLocale().toString(total - failed), QLocale().toString(total)),
            ActivityInspectorColor::warning};
}

std::optional<QString> ActivityInspectorValues::ruleID() const
{
    const ActivityActor &actor = leadEntry().actor;
    if (actor.which() != ActivityActor::Case::rule)
        return std::nullopt;
    return actor.ruleID();
}

bool ActivityInspectorValues::isResolved() const
{
    return leadEntry().resolved.value_or(false);
}

QList<ActivityInspectorFact> ActivityInspectorValues::factLines() const
{
    using Line = ActivityInspectorFact::Line;
    const ActivityEntry &lead = leadEntry();
    QList<ActivityInspectorFact> lines;
    //: Activity inspector: how the action went
    lines.append({.line = Line::status, .label = InspectorTexts::tr("Status"), .text = status().text});
    const ActivityActor &actor = lead.actor;
    if (actor.which() == ActivityActor::Case::rule) {
        //: Activity inspector: the folder rule that acted
        lines.append({.line = Line::rule, .label = InspectorTexts::tr("Rule"), .text = activityDisplaySafe(actor.name()), .ruleID = actor.ruleID()});
        if (lead.reason)
            lines.append({.line = Line::why,
                          //: Activity inspector: what made the rule act
                          .label = InspectorTexts::tr("Why"),
                          //: Activity inspector: the rule's conditions the file met
                          .text = InspectorTexts::tr("Matched “%1”").arg(activityDisplaySafe(*lead.reason))});
    }
    if (actor.which() == ActivityActor::Case::claude)
        //: Activity inspector: the AI agent that acted
        lines.append({.line = Line::agent, .label = InspectorTexts::tr("Agent"), .text = QStringLiteral("Claude")});
    //: Activity inspector: where the files were
    const QString from = InspectorTexts::tr("From");
    if (lead.sourceApp) {
        lines.append({.line = Line::fromApp, .label = from, .text = activityDisplaySafe(*lead.sourceApp)});
    } else if (const std::optional<QString> source = lead.sourceFolder(); source && !isRename(lead.kind)) {
        lines.append({.line = Line::from, .label = from, .path = *source});
    }
    const bool movesNothing = isRename(lead.kind) || lead.kind == ActivityKind::tags || lead.kind == ActivityKind::lock;
    if (const std::optional<QString> place = lead.placeFolder(); place && !movesNothing) {
        const QString label = lead.kind == ActivityKind::extract
                                  //: Activity inspector: the folder an archive was opened in
                                  ? InspectorTexts::tr("Into")
                                  //: Activity inspector: where the files went
                                  : InspectorTexts::tr("To");
        lines.append({.line = Line::to, .label = label, .path = *place});
    }
    if (m_leadFacts.now)
        //: Activity inspector: where the result is now, after it moved or was renamed
        lines.append({.line = Line::now, .label = InspectorTexts::tr("Now"), .path = locationPath(*m_leadFacts.now)});
    QStringList size;
    // A row without items has no count to give; "0 files" would say something untrue.
    const QList<ActivityItem> items = allItems();
    if (!items.isEmpty())
        size.append(activityCountText(items));
    if (lead.bytes.value_or(0) >= 1)
        size.append(platform::formattedByteCount(*lead.bytes));
    else if (const std::optional<QString> text = lead.sizeText())
        size.append(*text);
    //: Activity inspector: how many files and how much data
    lines.append({.line = Line::size, .label = InspectorTexts::tr("Size"), .text = size.join(QStringLiteral(" · "))});
    return lines;
}

ActivityInspectorList ActivityInspectorValues::mainList() const
{
    if (m_row.isSession())
        return ActivityInspectorList::changes;
    const ActivityEntry &lead = leadEntry();
    if (lead.kind == ActivityKind::rename && lead.items.size() == 1)
        return ActivityInspectorList::name;
    if (isRename(lead.kind))
        return ActivityInspectorList::changes;
    return ActivityInspectorList::files;
}

QList<ActivityItem> ActivityInspectorValues::listItems() const
{
    return mainList() == ActivityInspectorList::changes ? allItems() : leadEntry().items;
}

int ActivityInspectorValues::shownLines(bool showsAll) const
{
    const int count = int(listItems().size());
    switch (mainList()) {
    case ActivityInspectorList::name:
        return 1;
    case ActivityInspectorList::changes:
        if (!showsAll && count > kChangesShort)
            return kChangesShort;
        break;
    case ActivityInspectorList::files:
        if (!showsAll && count > kFilesShort)
            return kFilesShort;
        break;
    }
    return std::min(count, kLong);
}

std::optional<QString> ActivityInspectorValues::showAllTitle(bool showsAll) const
{
    if (showsAll)
        return std::nullopt;
    switch (mainList()) {
    case ActivityInspectorList::name:
        return std::nullopt;
    case ActivityInspectorList::changes: {
        const int count = itemTotal();
        if (count <= kChangesShort)
            return std::nullopt;
        //: Activity inspector: list every change; plural-aware
        return platform::countedText(kContext, "Show all %n changes", "Show all 1 change", count);
    }
    case ActivityInspectorList::files:
        if (leadEntry().items.size() <= kFilesShort)
            return std::nullopt;
        //: Activity: list every item of an action; the placeholder is like “12 files” or “3 folders”
        return InspectorTexts::tr("Show all %1").arg(activityCountText(leadEntry().items));
    }
    return std::nullopt;
}

bool ActivityInspectorValues::canQuickLook() const
{
    return leadEntry().canShowFiles(m_leadFacts.availability);
}

std::optional<QString> ActivityInspectorValues::changedFromName(const ActivityItem &item)
{
    if (!item.from)
        return std::nullopt;
    const QString old = platform::lastPathComponent(*item.from);
    if (old == item.name)
        return std::nullopt;
    return activityDisplaySafe(platform::displayText(old));
}

QList<ActivityInspectorButton> ActivityInspectorValues::buttons(std::optional<bool> ruleEnabled) const
{
    using Kind = ActivityInspectorButton::Kind;
    const ActivityEntry &lead = leadEntry();
    QList<ActivityInspectorButton> out;
    const auto add = [&](Kind kind, QString title, const char *name) {
        out.append({kind, std::move(title), QString::fromLatin1(name)});
    };
    if (ruleID() && ruleEnabled)
        add(Kind::pauseRule,
            *ruleEnabled
                //: Activity inspector: stop the rule that acted from running
                ? InspectorTexts::tr("Pause Rule")
                //: Activity inspector: let a paused rule run again
                : InspectorTexts::tr("Resume Rule"),
            "activity.inspector.pauseRule");
    const bool dismissable = !m_row.isSession() && lead.failedItems() > 0 && !isResolved();
    if (dismissable) {
        //: Activity: take a problem out of Needs Attention
        add(Kind::dismiss, InspectorTexts::tr("Dismiss"), "activity.inspector.dismiss");
        if (m_leadFacts.canCopyElsewhere)
            //: Activity inspector: copy the files that failed to another folder
            add(Kind::copyElsewhere, InspectorTexts::tr("Copy Elsewhere…"), "activity.inspector.copyElsewhere");
        if (m_leadFacts.canRetry)
            //: Activity: try a failed copy again
            add(Kind::retry, InspectorTexts::tr("Retry"), "activity.inspector.retry");
    }
    // Entries pair with their facts in order; no facts at all count as one empty facts.
    const QList<ActivityRowFacts> paired = m_facts.isEmpty() ? QList<ActivityRowFacts>{ActivityRowFacts{}} : m_facts;
    const qsizetype pairs = std::min(m_row.entries().size(), paired.size());
    bool showable = false;
    bool someStepUndoable = false;
    for (qsizetype i = 0; i < pairs; ++i) {
        const ActivityEntry &entry = m_row.entries().at(i);
        showable = showable || entry.canShowFiles(paired.at(i).availability);
        someStepUndoable = someStepUndoable || (paired.at(i).availability == ActivityAvailability::undoable && !entry.undoneBy);
    }
    if (showable)
        //: Activity inspector: reveal the files where they are now
        add(Kind::show, InspectorTexts::tr("Show in Folder"), "activity.inspector.show");
    if (m_row.isSession()) {
        if (someStepUndoable)
            //: Activity inspector: undo every step of an agent session
            add(Kind::undoAll, InspectorTexts::tr("Undo All…"), "activity.inspector.undoAll");
    } else if (lead.undoneBy) {
        //: Activity: do an undone action again
        add(Kind::redo, InspectorTexts::tr("Redo"), "activity.inspector.redo");
    } else if (m_leadFacts.availability == ActivityAvailability::undoable && lead.undoes) {
        //: Activity inspector: undo an undo, doing again what it put back, after a check
        add(Kind::undo, InspectorTexts::tr("Redo…"), "activity.inspector.undo");
    } else if (m_leadFacts.availability == ActivityAvailability::undoable) {
        //: Activity inspector: undo the action, after a check
        add(Kind::undo, InspectorTexts::tr("Undo…"), "activity.inspector.undo");
    }
    return out;
}

} // namespace wf
