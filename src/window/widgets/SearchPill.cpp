#include "window/widgets/SearchPill.h"

#include "browser/BrowserState.h"

namespace wf {

SearchPill::SearchPill(BrowserState *state, SearchMenuModel *menu, QWidget *parent)
    : QLineEdit(parent)
    , m_state(state)
    , m_menu(menu)
{
    setObjectName(QStringLiteral("searchPill"));
    setPlaceholderText(tr("Search"));
    setClearButtonEnabled(true);
    if (!state)
        return;
    setText(state->searchQuery());
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_state)
            m_state->setSearchQuery(text);
    });
    connect(state, &BrowserState::searchQueryChanged, this, [this] {
        if (m_state && text() != m_state->searchQuery())
            setText(m_state->searchQuery());
    });
}

void SearchPill::takeFocus()
{
    setFocus(Qt::OtherFocusReason);
}

} // namespace wf
