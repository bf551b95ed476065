#include "network/widgets/VolumesBar.h"

#include "network/widgets/VolumeCard.h"

namespace wf {

VolumesBar::VolumesBar(StartItemActions actions, QWidget *parent)
    : StartCardRow(parent)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("volumesBar"));
}

void VolumesBar::setVolumes(const QList<VolumesCache::Volume> &volumes)
{
    clearCards();
    m_cards.clear();
    for (const VolumesCache::Volume &volume : volumes) {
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
