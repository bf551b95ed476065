/*
 * Sets a search pill and a close button in one row and ends the search when the button is clicked
 * or Escape is pressed in the field. The field takes the focus a moment after the row is shown, or
 * as soon as the pane's focus token changes. The row does not hide itself: it sets the window's
 * expanded flag to false and leaves the dismissal to whoever presents it.
 */
#include "window/widgets/MiniSearchRow.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "window/widgets/MiniBarButton.h"
#include "window/widgets/SearchPill.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QHBoxLayout>

namespace wf {

MiniSearchRow::MiniSearchRow(AppState *app, BrowserState *state, QWidget *parent)
    : QWidget(parent)
    , m_app(app)
    , m_state(state)
{
    setObjectName(QStringLiteral("miniSearchRow"));
    setFixedHeight(rowHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(6);
    m_pill = new SearchPill(state, &m_menu, this);
    row->addWidget(m_pill, 1);
    //: Mini layout
    m_close = new MiniBarButton(QStringLiteral("xmark"), tr("Close search"), this);
    row->addWidget(m_close);
    connect(m_close, &QAbstractButton::clicked, this, &MiniSearchRow::closeSearch);
    m_pill->field()->installEventFilter(this);

    // Restarted by showEvent(), so when the row is shown again within the 120 ms, the wait begins
    // anew and takeFocus() runs once.
    m_focusDelay.setSingleShot(true);
    m_focusDelay.setInterval(focusDelayMilliseconds);
    connect(&m_focusDelay, &QTimer::timeout, m_pill, &SearchPill::takeFocus);
    if (state) {
        connect(state, &BrowserState::searchFocusTokenChanged, m_pill, &SearchPill::takeFocus);
        // Moving to another folder dismisses the row only while the query is empty; with text in
        // it the row stays.
        connect(state, &BrowserState::currentURLChanged, this, [this] {
            if (m_state && m_state->searchQuery().isEmpty() && m_app)
                m_app->setMiniSearchExpanded(false);
        });
    }
}

void MiniSearchRow::closeSearch()
{
    m_menu.close();
    if (m_state) {
        if (m_state->isSearching())
            m_state->endSearch(false);
        m_state->setSearchQuery(QString());
        m_state->setSearchOptions(SearchOptions{});
    }
    // The pane view slides the row away (0.18 s) when the window says it is no longer wanted.
    if (m_app)
        m_app->setMiniSearchExpanded(false);
}

void MiniSearchRow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_focusDelay.start();
}

bool MiniSearchRow::eventFilter(QObject *watched, QEvent *event)
{
    // Caught before the field sees it; returning true keeps the key from the field's own handling.
    if (watched == m_pill->field() && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        escape();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MiniSearchRow::escape()
{
    // The drop-down steps back from a sub-page first; only at its root does Escape end the search.
    if (m_menu.popToRoot())
        return;
    closeSearch();
}

} // namespace wf
