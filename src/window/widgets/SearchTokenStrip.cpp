#include "window/widgets/SearchTokenStrip.h"

#include "window/widgets/SearchTokenChip.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QScrollBar>

namespace wf {

SearchTokenStrip::SearchTokenStrip(QWidget *parent)
    : QScrollArea(parent)
    , m_row(new QWidget)
    , m_layout(new QHBoxLayout(m_row))
{
    setObjectName(QStringLiteral("searchTokenStrip"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(SearchTokenChip::chipHeight);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_row->setAutoFillBackground(false);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(spacing);
    setWidget(m_row);
    // The range grows after each layout of the row: follow it so that the end stays in view.
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &SearchTokenStrip::scrollToEnd);
}

void SearchTokenStrip::setChips(const QList<Chip> &chips)
{
    qDeleteAll(m_chips);
    m_chips.clear();
    for (const Chip &chip : chips) {
        auto *widget = new SearchTokenChip(chip.title, chip.value, m_row);
        if (chip.remove)
            connect(widget, &SearchTokenChip::removeRequested, this, chip.remove, Qt::QueuedConnection);
        m_layout->addWidget(widget);
        m_chips.append(widget);
    }
    m_row->resize(m_row->sizeHint().width(), SearchTokenChip::chipHeight);
    setMaximumWidth(std::min(rowWidth(), maximumStripWidth));
    updateGeometry();
    scrollToEnd();
}

int SearchTokenStrip::rowWidth() const
{
    return m_chips.isEmpty() ? 0 : m_row->sizeHint().width();
}

QSize SearchTokenStrip::sizeHint() const
{
    return {std::min(rowWidth(), maximumStripWidth), SearchTokenChip::chipHeight};
}

QSize SearchTokenStrip::minimumSizeHint() const
{
    return {std::min(rowWidth(), SearchTokenChip::chipHeight * 2), SearchTokenChip::chipHeight};
}

void SearchTokenStrip::scrollToEnd()
{
    horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
}

} // namespace wf
