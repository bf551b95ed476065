/*
 * Keeps a row of cards in step with a list of volumes and passes the host's select and open
 * actions to each card. m_cards mirrors the cards handed to the base row, in the same order.
 */
#include "network/widgets/VolumesBar.h"

#include "network/widgets/VolumeCard.h"

#include <QtWidgets/QLayout>

namespace wf {

VolumesBar::VolumesBar(StartItemActions actions, QWidget *parent)
    : StartCardRow(parent)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("volumesBar"));
    // The cards take the keyboard, one by one; the row itself is no stop of its own.
    setFocusPolicy(Qt::NoFocus);
    row()->layout()->setContentsMargins(kSidePadding, 0, kSidePadding, 0);
}

void VolumesBar::setVolumes(const QList<VolumesCache::Volume> &volumes)
{
    bool sameCards = volumes.size() == m_cards.size();
    // Compares position by position, so a mere change of order rebuilds the row as well.
    for (qsizetype i = 0; sameCards && i < volumes.size(); ++i)
        sameCards = m_cards.at(i)->volume().url == volumes.at(i).url;
    if (sameCards) {
        for (qsizetype i = 0; i < volumes.size(); ++i) {
            m_cards.at(i)->setVolume(volumes.at(i));
            m_cards.at(i)->setSelected(m_actions.selected(volumes.at(i).url));
        }
        finishCards();
        return;
    }
    clearCards();
    // Goes with clearCards(): the list holds plain pointers to the cards just cleared.
    m_cards.clear();
    for (const VolumesCache::Volume &volume : volumes) {
        // The callbacks keep this copy. It stays right because a card is reused only for an equal
        // URL.
        const QUrl url = volume.url;
        auto *card = new VolumeCard(
            volume, m_actions.selected(url), [this, url] { m_actions.select(url); }, [this, url] { m_actions.open(url); });
        addCard(card);
        m_cards.append(card);
    }
    finishCards();
}

void VolumesBar::refreshSelection()
{
    for (VolumeCard *card : std::as_const(m_cards))
        card->setSelected(m_actions.selected(card->volume().url));
}

} // namespace wf
