#include "operations/widgets/ComparisonView.h"

#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "model/locations/LocationNames.h"
#include "ui/widgets/StandInPage.h"

namespace wf {

ComparisonView::ComparisonView(BrowserState *left, BrowserState *right, AppState *app, double gutter, QWidget *parent)
    : QWidget(parent)
    , m_left(left)
    , m_right(right)
    , m_app(app)
    , m_gutter(gutter)
{
    setObjectName(QStringLiteral("comparisonView"));
    const auto title = [](BrowserState *state) { return state ? locationTitle(state->currentURL()) : QString(); };
    showStandInTitle(this, tr("Comparing “%1” with “%2”").arg(title(left), title(right)));
}

BrowserState *ComparisonView::left() const
{
    return m_left;
}

BrowserState *ComparisonView::right() const
{
    return m_right;
}

} // namespace wf
