#include "search/widgets/SearchOptionsPanel.h"

#include "browser/BrowserState.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ThemeRedisplay.h"

#include <QtGui/QPainter>

namespace wf {

SearchOptionsPanel::SearchOptionsPanel(BrowserState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("searchOptionsPanel"));
    setFixedWidth(panelWidth);
    followTheme(this);
}

void SearchOptionsPanel::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), ThemeService::contentColor());
}

} // namespace wf
