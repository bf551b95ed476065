#include "window/widgets/BrowserHeader.h"

#include "browser/BrowserState.h"

namespace wf {

BrowserHeader::BrowserHeader(BrowserState *state, bool isInline, std::optional<QUrl> columnListing, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_inline(isInline)
    , m_columnListing(std::move(columnListing))
{
    setObjectName(QStringLiteral("browserHeader"));
    setFixedHeight(0);
}

} // namespace wf
