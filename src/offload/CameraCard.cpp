#include "offload/CameraCard.h"

#include "platform/Paths.h"

#include <QtCore/QList>

#include <sys/stat.h>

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

bool CameraCard::hasCardMarkers(const QUrl &volume)
{
    static constexpr const char *kMarkers[] = {
        "DCIM",    "PRIVATE/M4ROOT", "PRIVATE/AVCHD", "PRIVATE/XDROOT", "BPAV",
        "CONTENTS/CLIPS001", "CONTENTS/VIDEO", "XDROOT", "MP_ROOT", "AVF_INFO",
    };
    const QString root = platform::localPathOrEmpty(volume);
    if (root.isEmpty())
        return false;
    for (const char *marker : kMarkers) {
        struct stat status {};
        const std::optional<QByteArray> path =
            platform::nativePath(platform::appendingPathComponent(root, QLatin1String(marker)));
        if (path && ::stat(path->constData(), &status) == 0 && S_ISDIR(status.st_mode))
            return true;
    }
    return false;
}

QString CameraCard::safeName(const QString &name)
{
    QString safe = name;
    safe.replace(u'/', u'-');
    safe.replace(QChar(0), u'-');
    qsizetype dots = 0;
    while (dots < safe.size() && safe.at(dots) == u'.')
        ++dots;
    safe.remove(0, dots);
    return safe.isEmpty() ? QStringLiteral("Card") : safe;
}

void CameraCard::addCardForTesting(const CameraCard &card)
{
    knownCards().append({platform::canonicalUrl(card.root), card.name});
}

void CameraCard::clearCardsForTesting()
{
    knownCards().clear();
}

const QSet<QString> &CameraCard::housekeepingNames()
{
    static const QSet<QString> names{
        QStringLiteral(".Spotlight-V100"), QStringLiteral(".Trashes"),  QStringLiteral(".fseventsd"),
        QStringLiteral(".TemporaryItems"), QStringLiteral(".DS_Store"), QStringLiteral(".DocumentRevisions-V100"),
        QStringLiteral("System Volume Information"),
    };
    return names;
}

} // namespace wf
