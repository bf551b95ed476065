#include "activity/ActivityFilters.h"

#include <QtCore/QCoreApplication>

namespace wf {

namespace {

class ActivityFilterText
{
    Q_DECLARE_TR_FUNCTIONS(ActivityFilters)
};

template<typename E>
void appendTokens(QList<ActivityFilters::Token> &tokens, const QSet<E> &set)
{
    for (const RawValueEntry<E> &entry : rawValueTable<E>) {
        if (set.contains(entry.value))
            tokens.append({entry.value});
    }
}

template<typename E>
void toggleIn(QSet<E> &set, E value)
{
    if (!set.remove(value))
        set.insert(value);
}

} // namespace

QString ActivityFilters::Token::groupTitle() const
{
    switch (value.index()) {
    case 0:
        //: Activity filter menu: the kind of action, as a section and a search token
        return ActivityFilterText::tr("Kind");
    case 1:
        //: Activity search token: who did the action
        return ActivityFilterText::tr("By");
    default:
        //: Activity filter menu: how the action went, as a section and a search token
        return ActivityFilterText::tr("Status");
    }
}

QString ActivityFilters::Token::title() const
{
    return std::visit([](auto filter) { return wf::title(filter); }, value);
}

QList<ActivityFilters::Token> ActivityFilters::tokens() const
{
    QList<Token> list;
    appendTokens(list, kinds);
    appendTokens(list, initiators);
    appendTokens(list, outcomes);
    return list;
}

void ActivityFilters::toggle(const Token &token)
{
    if (const auto *kind = std::get_if<Kind>(&token.value))
        toggleIn(kinds, *kind);
    else if (const auto *initiator = std::get_if<Initiator>(&token.value))
        toggleIn(initiators, *initiator);
    else
        toggleIn(outcomes, std::get<Outcome>(token.value));
}

bool ActivityFilters::contains(const Token &token) const
{
    if (const auto *kind = std::get_if<Kind>(&token.value))
        return kinds.contains(*kind);
    if (const auto *initiator = std::get_if<Initiator>(&token.value))
        return initiators.contains(*initiator);
    return outcomes.contains(std::get<Outcome>(token.value));
}

QString title(ActivityQuery::Kind kind)
{
    using Kind = ActivityQuery::Kind;
    switch (kind) {
    case Kind::copied:
        //: Activity filter: copies
        return ActivityFilterText::tr("Copied");
    case Kind::moved:
        //: Activity filter: moves
        return ActivityFilterText::tr("Moved");
    case Kind::renamed:
        //: Activity filter: renames
        return ActivityFilterText::tr("Renamed");
    case Kind::trashed:
        //: Activity filter: what went to the Trash or was deleted for good
        return ActivityFilterText::tr("Deleted");
    case Kind::extracted:
        //: Activity filter: archives opened
        return ActivityFilterText::tr("Extracted");
    case Kind::other:
        //: Activity filter: every other kind of action
        return ActivityFilterText::tr("Other");
    }
    return {};
}

QString title(ActivityQuery::Initiator initiator)
{
    using Initiator = ActivityQuery::Initiator;
    switch (initiator) {
    case Initiator::you:
        //: Activity: who did it, the user
        return ActivityFilterText::tr("You");
    case Initiator::rules:
        //: Activity filter: what folder rules did
        return ActivityFilterText::tr("Rules");
    case Initiator::agents:
        //: Activity filter: what AI assistants did through Wrenfold's connector
        return ActivityFilterText::tr("AI Agents");
    }
    return {};
}

QString title(ActivityQuery::Outcome outcome)
{
    using Outcome = ActivityQuery::Outcome;
    switch (outcome) {
    case Outcome::completed:
        //: Activity filter: actions that went through
        return ActivityFilterText::tr("Completed");
    case Outcome::failed:
        //: Activity filter: actions where nothing went through
        return ActivityFilterText::tr("Failed");
    case Outcome::partial:
        //: Activity filter: actions where some files failed
        return ActivityFilterText::tr("Partly Completed");
    case Outcome::cancelled:
        //: Activity: a file left out because the transfer was cancelled
        return ActivityFilterText::tr("Cancelled");
    case Outcome::undone:
        //: Activity: this action was undone afterwards
        return ActivityFilterText::tr("Undone");
    }
    return {};
}

} // namespace wf
