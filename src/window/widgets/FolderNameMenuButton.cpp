#include "window/widgets/FolderNameMenuButton.h"

#include "browser/BrowserState.h"
#include "browser/LocationTrail.h"
#include "model/locations/LocationNames.h"
#include "ui/ControlColors.h"
#include "views/SymbolPixmap.h"
#include "window/HeaderTitle.h"
#include "window/widgets/FolderAncestorMenu.h"

#include <QtGui/QPainter>

namespace wf {

namespace {

constexpr int kPadH = 8;
constexpr int kIcon = 16;
constexpr int kSpacing = 6;
constexpr int kChevron = 9;

QFont titleFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

FolderNameMenuButton::FolderNameMenuButton(BrowserState *state, QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("folderNameMenuButton"));
    setFocusPolicy(Qt::NoFocus);
    setFont(titleFont(font()));
    connect(this, &QAbstractButton::clicked, this, &FolderNameMenuButton::showAncestorMenu);
    setState(state);
}

void FolderNameMenuButton::setState(BrowserState *state)
{
    if (state == m_state && (state || !m_watch))
        return;
    disconnect(m_watch);
    m_state = state;
    if (state)
        m_watch = connect(state, &BrowserState::currentURLChanged, this, &FolderNameMenuButton::sync);
    sync();
}

QList<QUrl> FolderNameMenuButton::ancestors(QList<QUrl> trail)
{
    if (!trail.isEmpty())
        trail.removeLast(); // the folder itself
    std::reverse(trail.begin(), trail.end());
    return trail;
}

void FolderNameMenuButton::showAncestorMenu()
{
    if (m_state)
        FolderAncestorMenu::popUp(ancestors(locationTrail(*m_state)), m_state);
}

void FolderNameMenuButton::sync()
{
    setEnabled(m_state);
    const QUrl url = m_state ? m_state->currentURL() : QUrl();
    setText(url.isEmpty() ? QString() : headerTitle(url));
    m_icon = url.isEmpty() ? QIcon() : FolderAncestorMenu::icon(url);
    const std::optional<QString> page = url.isLocalFile() ? virtualPageTitle(url) : std::nullopt;
    setToolTip(page ? *page : url.isLocalFile() ? url.toLocalFile() : url.toDisplayString());
    updateGeometry();
    update();
}

QSize FolderNameMenuButton::sizeHint() const
{
    return {kPadH + kIcon + kSpacing + fontMetrics().horizontalAdvance(text()) + kSpacing + kChevron + kPadH, 28};
}

QSize FolderNameMenuButton::minimumSizeHint() const
{
    return {kPadH + kIcon + kSpacing + kSpacing + kChevron + kPadH, 28};
}

void FolderNameMenuButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    const QRect area = rect().adjusted(kPadH, 0, -kPadH, 0);
    int x = area.left();
    const int midY = height() / 2;
    if (!m_icon.isNull())
        m_icon.paint(&painter, QRect(x, midY - kIcon / 2, kIcon, kIcon));
    x += kIcon + kSpacing;
    // The title takes what the chevron leaves, shortened in the middle.
    const int titleWidth = std::max(0, area.right() + 1 - kChevron - kSpacing - x);
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, titleWidth);
    painter.setPen(ControlColors::primary());
    painter.drawText(QRect(x, 0, titleWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    x += fontMetrics().horizontalAdvance(shown) + kSpacing;
    painter.drawPixmap(QPointF(x, midY - kChevron / 2.0),
                       symbolPixmap(QStringLiteral("chevron.down"), kChevron, ControlColors::secondary(), devicePixelRatioF()));
}

} // namespace wf
