#include "search/widgets/ResultPathBar.h"

#include "browser/BrowserState.h"
#include "model/locations/LocationNames.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"

#include <QtGui/QPainter>

namespace wf {

ResultPathBar::ResultPathBar(const QUrl &url, BrowserState *state, QWidget *parent)
    : QWidget(parent)
    , m_url(url)
    , m_state(state)
    , m_text(folderDisplayName(url.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash)))
{
    setObjectName(QStringLiteral("resultPathBar"));
    setFont(controlFont(10.5));
    setToolTip(m_text);
}

QSize ResultPathBar::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(m_text), fontMetrics().height()};
}

QSize ResultPathBar::minimumSizeHint() const
{
    return {0, fontMetrics().height()};
}

void ResultPathBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setClipRect(rect());
    painter.setPen(ControlColors::secondary());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

} // namespace wf
