#include "sidebar/widgets/StartCardGrid.h"

#include "platform/DefaultsStore.h"
#include "sidebar/widgets/StartCard.h"
#include "sidebar/widgets/StartCardGridLayout.h"
#include "views/widgets/RightClickCatcher.h"

namespace wf {

StartCardGrid::StartCardGrid(StartItemActions actions, QWidget *parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    , m_layout(new StartCardGridLayout(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(&platform::DefaultsStore::shared(), &platform::DefaultsStore::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String("Wrenfold.settings.iconScale"))
            followIconScale();
    });
}

void StartCardGrid::setEntries(const QList<Entry> &entries)
{
    if (entries == m_entries)
        return;
    m_entries = entries;
    for (StartCard *card : std::as_const(m_cards)) {
        m_layout->removeWidget(card);
        // A card whose own click led here is still in its event handler.
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
    const int side = startCardIconSize(storedIconSize());
    for (const Entry &entry : entries) {
        const QUrl url = entry.url;
        StartCard::System icon;
        if (const auto found = m_icons.constFind(url); found != m_icons.cend())
            icon.image = *found;
        auto *card = new StartCard(
            icon, side, entry.title, entry.subtitle, m_actions.selected(url), [this, url] { m_actions.select(url); },
            [this, url] { m_actions.open(url); }, this);
        new RightClickCatcher(card, [this, url] { m_actions.showMenu(url); });
        m_layout->addWidget(card);
        m_cards.append(card);
    }
    updateGeometry();
}

void StartCardGrid::setIcons(const QHash<QUrl, IconImage> &icons)
{
    m_icons = icons;
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        StartCard::System icon;
        if (const auto found = m_icons.constFind(m_entries.at(i).url); found != m_icons.cend())
            icon.image = *found;
        m_cards.at(i)->setIcon(icon);
    }
}

void StartCardGrid::setSubtitles(const QHash<QUrl, QString> &subtitles)
{
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        if (const auto found = subtitles.constFind(m_entries.at(i).url); found != subtitles.cend()) {
            m_entries[i].subtitle = *found;
            m_cards.at(i)->setSubtitle(*found);
        }
    }
}

void StartCardGrid::refreshSelection()
{
    for (qsizetype i = 0; i < m_cards.size(); ++i)
        m_cards.at(i)->setSelected(m_actions.selected(m_entries.at(i).url));
}

void StartCardGrid::followIconScale()
{
    const int side = startCardIconSize(storedIconSize());
    for (StartCard *card : std::as_const(m_cards))
        card->setIconSide(side);
    m_layout->invalidate();
    updateGeometry();
}

} // namespace wf
