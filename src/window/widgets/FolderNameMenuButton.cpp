#include "window/widgets/FolderNameMenuButton.h"

#include "browser/BrowserState.h"
#include "model/locations/LocationNames.h"
#include "platform/SafeNames.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "views/SymbolPixmap.h"
#include "window/CompactInfoText.h"
#include "window/widgets/FolderAncestorMenu.h"

#include <QtCore/QDir>
#include <QtCore/QVariantAnimation>
#include <QtGui/QPainter>

namespace wf {

namespace {

constexpr int kPadH = 8;
constexpr int kIcon = 16;
constexpr int kSpacing = 6;
constexpr int kChevron = 9;
constexpr int kHeight = 28;

QFont countFont()
{
    return controlFont(12);
}

bool isHomePage(const QUrl &url)
{
    static const QString home = QDir::cleanPath(virtualPageURL(QLatin1StringView("Home")).toLocalFile());
    return url.isLocalFile() && QDir::cleanPath(url.toLocalFile()) == home;
}

} // namespace

FolderNameMenuButton::FolderNameMenuButton(BrowserState *state, QWidget *parent)
    : QAbstractButton(parent)
    , m_countFade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("folderNameMenuButton"));
    setFocusPolicy(Qt::NoFocus);
    setFont(controlFont(13, QFont::DemiBold));
    m_countFade->setStartValue(0.0);
    m_countFade->setEndValue(1.0);
    m_countFade->setDuration(200);
    connect(m_countFade, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, &FolderNameMenuButton::showAncestorMenu);
    setState(state);
}

void FolderNameMenuButton::setState(BrowserState *state)
{
    if (state == m_state && (state || m_watches.isEmpty()))
        return;
    for (const QMetaObject::Connection &watch : std::as_const(m_watches))
        disconnect(watch);
    m_watches.clear();
    m_state = state;
    if (state) {
        m_watches.append(connect(state, &BrowserState::currentURLChanged, this, &FolderNameMenuButton::sync));
        m_watches.append(connect(state, &BrowserState::visibleItemCountChanged, this, &FolderNameMenuButton::syncCount));
    }
    m_countFade->stop();
    m_previousCount.reset();
    sync();
}

void FolderNameMenuButton::showAncestorMenu()
{
    if (m_state)
        FolderAncestorMenu::popUp(folderAncestors(m_state->currentURL()), m_state);
}

void FolderNameMenuButton::sync()
{
    setEnabled(m_state);
    const QUrl url = m_state ? m_state->currentURL() : QUrl();
    setText(url.isEmpty() ? QString() : platform::sentenceSafeText(locationTitle(url)));
    m_icon = url.isEmpty() ? QIcon() : FolderAncestorMenu::icon(url);
    const bool page = url.isLocalFile() && url.toLocalFile().startsWith(QLatin1String(kVirtualPagePrefix));
    setToolTip(page ? folderDisplayName(url) : url.isLocalFile() ? url.toLocalFile() : url.path());
    m_count = shownCount();
    updateGeometry();
    update();
}

void FolderNameMenuButton::syncCount()
{
    const std::optional<qsizetype> count = shownCount();
    if (count == m_count)
        return;
    m_previousCount = m_count;
    m_count = count;
    m_countFade->stop();
    m_countFade->start();
    updateGeometry();
    update();
}

std::optional<qsizetype> FolderNameMenuButton::shownCount() const
{
    if (!m_state || isHomePage(m_state->currentURL()))
        return std::nullopt;
    return m_state->visibleItemCount();
}

QString FolderNameMenuButton::countText(std::optional<qsizetype> count) const
{
    return count ? QString::number(*count) : QString();
}

QSize FolderNameMenuButton::sizeHint() const
{
    const QString count = countText(m_count);
    const int countWidth = count.isEmpty() ? 0 : QFontMetrics(countFont()).horizontalAdvance(count) + kSpacing;
    return {kPadH + kIcon + kSpacing + fontMetrics().horizontalAdvance(text()) + kSpacing + countWidth + kChevron + kPadH, kHeight};
}

QSize FolderNameMenuButton::minimumSizeHint() const
{
    return {kPadH + kIcon + kSpacing + kSpacing + kChevron + kPadH, kHeight};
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

    const QFontMetrics countMetrics(countFont());
    const QString count = countText(m_count);
    const int countWidth = count.isEmpty() ? 0 : countMetrics.horizontalAdvance(count) + kSpacing;
    // The title takes what the count and the chevron leave, shortened in the middle.
    const int titleWidth = std::max(0, area.right() + 1 - kChevron - kSpacing - countWidth - x);
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, titleWidth);
    painter.setPen(ControlColors::primary());
    painter.drawText(QRect(x, 0, titleWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    x += fontMetrics().horizontalAdvance(shown) + kSpacing;

    const double fade = m_countFade->state() == QAbstractAnimation::Running ? m_countFade->currentValue().toDouble() : 1.0;
    painter.setFont(countFont());
    painter.setPen(ControlColors::secondary());
    const double opacity = painter.opacity();
    if (fade < 1.0 && m_previousCount) {
        painter.setOpacity(opacity * (1.0 - fade));
        painter.drawText(QRect(x, 0, countMetrics.horizontalAdvance(countText(m_previousCount)), height()),
                         Qt::AlignVCenter | Qt::AlignLeft, countText(m_previousCount));
    }
    if (!count.isEmpty()) {
        painter.setOpacity(opacity * fade);
        painter.drawText(QRect(x, 0, countWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, count);
        x += countWidth;
    }
    painter.setOpacity(opacity);
    painter.drawPixmap(QPointF(x, midY - kChevron / 2.0),
                       symbolPixmap(QStringLiteral("chevron.down"), kChevron, ControlColors::secondary(), devicePixelRatioF()));
}

} // namespace wf
