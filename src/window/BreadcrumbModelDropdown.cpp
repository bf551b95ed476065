/*
 * Derives the rows of the dropdown from the remembered paths and keeps the keyboard highlight
 * valid as they change. The same highlight index counts along suggestions() while editing and
 * historyRows() otherwise, so dropdownPaths() is the one place that picks the list.
 * followDropdown() ties the fields' change signals to this upkeep and then to dropdownChanged().
 * Choosing a row, by path or by digit, ends in activate().
 */
#include "window/BreadcrumbModel.h"

#include "platform/TextEquality.h"

#include <algorithm>

namespace wf {

namespace {

// Only spaces and tabs: a pasted line break stays part of what is looked for.
QString trimmedOfSpacesAndTabs(const QString &text)
{
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype begin = 0, end = text.size();
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    // Text of blanks only leaves begin equal to end, which gives an empty string.
    return text.sliced(begin, end - begin);
}

QStringList matching(const QStringList &paths, const QString &filter)
{
    QStringList rows;
    for (const QString &path : paths) {
        if (BreadcrumbModel::historyMatches(path, filter))
            rows.append(path);
    }
    return rows;
}

} // namespace

// Qt runs slots in the order they were connected, so the resets connected first are done before
// the shared handler checks the highlight and emits dropdownChanged(). A second call would connect
// every handler twice.
void BreadcrumbModel::followDropdown()
{
    // Opening or closing the panel and every new filter start the keyboard afresh; a closed
    // panel forgets its filter, so that it opens unfiltered.
    connect(this, &BreadcrumbModel::showingHistoryChanged, this, [this] {
        setHighlightedIndex(std::nullopt);
        // Clearing a filter that was set emits historyFilterChanged() from inside this slot, so
        // one closing can emit dropdownChanged() twice.
        if (!m_showingHistory)
            setHistoryFilter(QString());
    });
    connect(this, &BreadcrumbModel::historyFilterChanged, this, [this] { setHighlightedIndex(std::nullopt); });
    // The rows change meaning between the panel and the suggestions.
    connect(this, &BreadcrumbModel::editingChanged, this, [this] { setHighlightedIndex(std::nullopt); });

    const auto changed = [this] {
        keepHighlightInRows();
        Q_EMIT dropdownChanged();
    };
    // highlightedIndexChanged() is left out: the handler itself may set the highlight, and the
    // rows don't depend on it.
    for (void (BreadcrumbModel::*field)() :
         {&BreadcrumbModel::editingChanged, &BreadcrumbModel::draftPathChanged, &BreadcrumbModel::editStartDraftChanged,
          &BreadcrumbModel::chippedCommandChanged, &BreadcrumbModel::typedPathsChanged,
          &BreadcrumbModel::frequentPathsChanged, &BreadcrumbModel::showingHistoryChanged,
          &BreadcrumbModel::historyFilterChanged})
        connect(this, field, this, changed);
}

void BreadcrumbModel::keepHighlightInRows()
{
    if (!m_highlightedIndex)
        return;
    const int count = int(dropdownPaths().size());
    // With the highlight at 4, shrinking to three rows moves it to 2, and shrinking to none
    // removes it.
    if (*m_highlightedIndex >= count)
        setHighlightedIndex(count > 0 ? std::optional<int>(count - 1) : std::nullopt);
}

bool BreadcrumbModel::historyMatches(const QString &path, const QString &filter)
{
    return filter.isEmpty() || platform::foldedText(path).contains(platform::foldedText(filter));
}

QString BreadcrumbModel::historyFilterText() const
{
    return trimmedOfSpacesAndTabs(m_historyFilter);
}

QStringList BreadcrumbModel::recentRows() const
{
    // The cut comes before the filter: a match in sixth place isn't pulled up into Recents. The
    // minimum is needed because first() must not be asked for more entries than the list has.
    return matching(m_typedPaths.first(std::min(kRecentRows, m_typedPaths.size())), historyFilterText());
}

QStringList BreadcrumbModel::frequentRows() const
{
    return matching(m_frequentPaths, historyFilterText());
}

QStringList BreadcrumbModel::historyRows() const
{
    return recentRows() + frequentRows();
}

QStringList BreadcrumbModel::suggestions() const
{
    const QString draft = trimmedOfSpacesAndTabs(m_draftPath).toLower();
    if (draft.isEmpty())
        return m_typedPaths;
    QStringList rows;
    for (const QString &path : m_typedPaths) {
        if (path.toLower().contains(draft))
            rows.append(path);
    }
    return rows;
}

QStringList BreadcrumbModel::dropdownPaths() const
{
    return m_editing ? suggestions() : historyRows();
}

bool BreadcrumbModel::dropdownVisible() const
{
    // The order decides: a chip hides the dropdown even with the history panel open, and an open
    // panel shows even when no row matches.
    if (m_chippedCommand)
        return false;
    if (m_showingHistory)
        return true;
    if (m_editing && m_draftPath != m_editStartDraft)
        return !suggestions().isEmpty();
    return false;
}

void BreadcrumbModel::moveHighlight(int by)
{
    const int count = int(dropdownPaths().size());
    if (count == 0) {
        setHighlightedIndex(std::nullopt);
        return;
    }
    if (!m_highlightedIndex) {
        setHighlightedIndex(by > 0 ? 0 : count - 1);
        return;
    }
    // With three rows, Down on index 2 stays at 2 and Up on index 0 stays at 0.
    setHighlightedIndex(std::clamp(*m_highlightedIndex + by, 0, count - 1));
}

void BreadcrumbModel::activate(const QString &path)
{
    // Opened before editing and the panel end, since openHistoryPath() leaves those to its caller;
    // they end even when the path could not be opened.
    openHistoryPath(path);
    setShowingHistory(false);
    setEditing(false);
    setHighlightedIndex(std::nullopt);
}

bool BreadcrumbModel::activateRecent(int digit)
{
    // Digits count the filtered rows, at most kRecentRows, so 6 to 9 find nothing. This local list
    // also keeps the path passed to activate() alive if m_typedPaths changes meanwhile.
    const QStringList rows = recentRows();
    if (digit < 1 || digit > rows.size())
        return false;
    activate(rows[digit - 1]);
    return true;
}

void BreadcrumbModel::clearHistory()
{
    clearTypedHistory();
    setShowingHistory(false);
}

} // namespace wf
