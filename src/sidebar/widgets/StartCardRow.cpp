#include "sidebar/widgets/StartCardRow.h"

#include <QtWidgets/QHBoxLayout>

namespace wf {

StartCardRow::StartCardRow(QWidget *parent)
    : QScrollArea(parent)
    , m_row(new QWidget)
    , m_layout(new QHBoxLayout(m_row))
{
    setFrameShape(QFrame::NoFrame);
    // No Tab stop of its own: Tab goes from card to card, and the row scrolls to each.
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(kSpacing);
    m_layout->setSizeConstraint(QLayout::SetFixedSize);
    setWidget(m_row);
    // setWidget() makes the row paint the window colour behind the cards.
    m_row->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(0);
}

void StartCardRow::clearCards()
{
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        if (QWidget *card = item->widget()) {
            card->hide();
            card->deleteLater();
        }
        delete item;
    }
}

void StartCardRow::addCard(QWidget *card)
{
    card->setParent(m_row);
    m_layout->addWidget(card);
}

void StartCardRow::finishCards()
{
    m_row->adjustSize();
    int height = 0;
    for (int i = 0; i < m_layout->count(); ++i) {
        if (const QWidget *card = m_layout->itemAt(i)->widget())
            height = std::max(height, card->sizeHint().height());
    }
    setFixedHeight(height);
}

} // namespace wf
