#include "browser/widgets/NoSearchResultsView.h"

#include "browser/BrowserState.h"
#include "browser/widgets/PaneStateStyle.h"
#include "window/SearchMenuModel.h"
#include "ui/widgets/PillButtonStyle.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace wf {

NoSearchResultsView::NoSearchResultsView(BrowserState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("noSearchResults"));
    QVBoxLayout *stack = paneState::centredStack(this, 8);
    stack->addWidget(paneState::symbol(QStringLiteral("magnifyingglass"), 28, paneState::tertiaryText(), this), 0,
                     Qt::AlignHCenter);
    m_title = paneState::title(QString(), 13, this);
    stack->addWidget(m_title, 0, Qt::AlignHCenter);
    m_detail = paneState::detail(QString(), 11, QStringLiteral("detail"), this);
    stack->addWidget(m_detail, 0, Qt::AlignHCenter);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_searchThisComputer = new PillStyleButton(tr("Search This Computer"), {.prominent = true, .compact = true}, this);
    m_searchThisComputer->setObjectName(QStringLiteral("searchThisComputerButton"));
    m_searchThisComputer->setDefault(true);
    connect(m_searchThisComputer, &QPushButton::clicked, this, [this] {
        if (m_state)
            searchThisComputer(*m_state);
    });
    m_clear = new PillStyleButton(tr("Clear Search"), {.compact = true}, this);
    m_clear->setObjectName(QStringLiteral("clearSearchButton"));
    connect(m_clear, &QPushButton::clicked, this, [this] {
        if (m_state)
            clearSearch(*m_state);
    });
    buttons->addWidget(m_searchThisComputer);
    buttons->addWidget(m_clear);
    stack->addSpacing(4);
    stack->addLayout(buttons);
    stack->setAlignment(buttons, Qt::AlignHCenter);

    for (auto signal : {&BrowserState::searchQueryChanged, &BrowserState::isSearchingChanged,
                        &BrowserState::searchOptionsChanged, &BrowserState::currentURLChanged,
                        &BrowserState::searchesPageChanged})
        connect(state, signal, this, &NoSearchResultsView::refresh);
    refresh();
}

QString NoSearchResultsView::titleText(const QString &query)
{
    const QString trimmed = query.trimmed();
    if (trimmed.isEmpty())
        return tr("No results");
    //: No search results; the query
    return tr("No results for “%1”").arg(trimmed);
}

QString NoSearchResultsView::detailText(const BrowserState &state)
{
    if (state.isSearching() && state.searchesWholeMac())
        return tr("Nothing on this computer matches your search.");
    return tr("Nothing in this folder matches your search.");
}

bool NoSearchResultsView::offersWholeComputer(const BrowserState &state)
{
    return state.isSearching() && !state.searchesWholeMac()
        && SearchMenuModel::scopes(state).contains(SearchOptions::Scope::mac);
}

void NoSearchResultsView::searchThisComputer(BrowserState &state)
{
    SearchOptions options = state.searchOptions();
    options.currentFolderOnly = false;
    options.searchesWholeMac = true;
    state.setSearchOptions(options);
}

void NoSearchResultsView::clearSearch(BrowserState &state)
{
    state.clearSearchQuery();
    // A write of options equal to the present ones stores nothing and runs nothing.
    state.setSearchOptions(SearchOptions{});
}

void NoSearchResultsView::refresh()
{
    if (!m_state)
        return;
    m_title->setText(titleText(m_state->searchQuery()));
    paneState::setDetailText(m_detail, detailText(*m_state));
    m_searchThisComputer->setVisible(offersWholeComputer(*m_state));
}

} // namespace wf
