#include "window/widgets/BrowserHeader.h"

#include "browser/BrowserState.h"
#include "window/HeaderTitle.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

namespace wf {

BrowserHeader::BrowserHeader(BrowserState *state, bool isInline, std::optional<ColumnListing> columnListing, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_inline(isInline)
    , m_columnListing(std::move(columnListing))
{
    setObjectName(QStringLiteral("browserHeader"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 6, 14, 6);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("browserHeaderTitle"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("browserHeaderCount"));
    layout->addWidget(m_title);
    layout->addStretch(1);
    layout->addWidget(m_count);
    if (state) {
        connect(state, &BrowserState::currentURLChanged, this, &BrowserHeader::refresh);
        connect(state, &BrowserState::itemsChanged, this, &BrowserHeader::refresh);
        connect(state, &BrowserState::kindFilterChanged, this, &BrowserHeader::refresh);
        connect(state, &BrowserState::isLoadingChanged, this, &BrowserHeader::refresh);
    }
    refresh();
}

void BrowserHeader::setColumnListing(const std::optional<ColumnListing> &listing)
{
    if (m_columnListing == listing)
        return;
    m_columnListing = listing;
    refresh();
}

QString BrowserHeader::countText(int count)
{
    if (count <= 0)
        return QCoreApplication::translate("BrowserHeader", "Empty");
    if (count == 1)
        return QCoreApplication::translate("BrowserHeader", "1 item");
    return QCoreApplication::translate("BrowserHeader", "%1 items").arg(QLocale().toString(count));
}

QString BrowserHeader::title() const
{
    return m_state ? headerTitle(m_state->currentURL()) : QString();
}

QString BrowserHeader::shownCountText() const
{
    if (m_columnListing)
        return countText(m_columnListing->count);
    if (!m_state)
        return countText(0);
    // Nothing is known of a folder whose first listing is still being read: not "Empty".
    if (m_state->isLoading() && m_state->items().isEmpty())
        return QString();
    return countText(int(m_state->filteredItems().size()));
}

void BrowserHeader::refresh()
{
    m_title->setText(title());
    m_count->setText(shownCountText());
}

} // namespace wf
