#include "offload/CameraCard.h"

#include "platform/Paths.h"

#include <QtCore/QList>

namespace wf {

namespace {

QList<CameraCard> &knownCards()
{
    static QList<CameraCard> cards;
    return cards;
}

} // namespace

std::optional<CameraCard> CameraCard::card(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QUrl root = platform::canonicalUrl(url);
    for (const CameraCard &card : std::as_const(knownCards())) {
        if (card.root == root)
            return card;
    }
    return std::nullopt;
}

void CameraCard::addCardForTesting(const CameraCard &card)
{
    knownCards().append({platform::canonicalUrl(card.root), card.name});
}

void CameraCard::clearCardsForTesting()
{
    knownCards().clear();
}

} // namespace wf
