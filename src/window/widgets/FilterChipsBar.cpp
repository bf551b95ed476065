#include "window/widgets/FilterChipsBar.h"

#include "browser/BrowserState.h"

namespace wf {

FilterChipsBar::FilterChipsBar(BrowserState *state, std::optional<QUrl> columnListing, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_columnListing(std::move(columnListing))
{
    setObjectName(QStringLiteral("filterChipsBar"));
    setFixedHeight(0);
}

} // namespace wf
