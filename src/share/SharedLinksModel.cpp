#include "share/SharedLinksModel.h"

#include "account/MakerServices.h"
#include "model/icons/FileIconRules.h"
#include "share/ShareLinkService.h"

#include <QtCore/QLocale>
#include <QtCore/QMimeDatabase>

namespace wf {

SharedLinksModel::SharedLinksModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

bool SharedLinksModel::setLinks(const QList<ShareSummary> &links)
{
    if (links == m_links)
        return false;
    beginResetModel();
    m_links = links;
    endResetModel();
    return true;
}

const ShareSummary *SharedLinksModel::link(int row) const
{
    return row >= 0 && row < m_links.size() ? &m_links[row] : nullptr;
}

int SharedLinksModel::rowOf(const QString &id) const
{
    for (int row = 0; row < m_links.size(); ++row)
        if (m_links[row].id == id)
            return row;
    return -1;
}

QDateTime SharedLinksModel::now() const
{
    return m_now ? m_now() : QDateTime::currentDateTimeUtc();
}

bool SharedLinksModel::isActive(const ShareSummary &link) const
{
    return link.status == ShareStatus::ready && link.expiresAt >= now();
}

QString SharedLinksModel::linkText(const ShareSummary &link)
{
    QString host = link.url.host();
    if (host.isEmpty())
        host = MakerServices::shareHost();
    return host + QLatin1Char('/') + link.id;
}

QString SharedLinksModel::iconName(const QString &displayName)
{
    std::optional<QString> type;
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(displayName, QMimeDatabase::MatchExtension);
    if (mime.isValid() && !mime.isDefault())
        type = mime.name();
    return FileIconRules::typeIconNames(type).value(0);
}

int SharedLinksModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_links.size());
}

int SharedLinksModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QVariant SharedLinksModel::data(const QModelIndex &index, int role) const
{
    const ShareSummary *shown = index.isValid() ? link(index.row()) : nullptr;
    if (!shown)
        return {};
    switch (role) {
    case activeRole:
        return isActive(*shown);
    case iconNameRole:
        return iconName(ShareLinkService::displayName(*shown));
    case passwordRole:
        return shown->hasPassword;
    case encryptedRole:
        return shown->encrypted;
    case expiresSoonRole:
        return isActive(*shown) && now().secsTo(shown->expiresAt) < kSoonSeconds;
    case idRole:
        return shown->id;
    case Qt::TextAlignmentRole:
        return index.column() == downloadsColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        switch (index.column()) {
        case nameColumn:
            return ShareLinkService::displayName(*shown);
        case linkColumn:
            return linkText(*shown);
        case expiresColumn:
            return ShareLinkService::stateText(*shown);
        case downloadsColumn:
            return QLocale().toString(shown->downloadCount);
        default:
            return {};
        }
    default:
        return {};
    }
}

QVariant SharedLinksModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return section == downloadsColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case nameColumn:
        return tr("Name", "Shared links column");
    case linkColumn:
        return tr("Link", "Shared links column");
    case expiresColumn:
        return tr("Expires", "Shared links column");
    case downloadsColumn:
        return tr("Downloads", "Shared links column: how many times a link was downloaded (a count, not the Downloads folder)");
    default:
        return {};
    }
}

Qt::ItemFlags SharedLinksModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace wf
