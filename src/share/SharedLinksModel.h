#pragma once

#include "share/ShareRecords.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QDateTime>
#include <QtCore/QList>

#include <functional>

namespace wf {

/// The rows of the Links You Sent table: one per link, in the service's order, unsorted and
/// unfiltered. setLinks() resets the model only when some field of some link changed, so a
/// reload that brings the same list keeps the selection and the scroll position. What a row
/// shows is worked out when it is asked for (a link's state changes as time passes). GUI
/// thread.
class SharedLinksModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { nameColumn, linkColumn, expiresColumn, downloadsColumn, columnCount_ };
    enum Role {
        /// Ready and not yet expired (bool).
        activeRole = Qt::UserRole + 1,
        /// The theme icon name of the display name's type (QString); the generic data icon
        /// for a name without a known extension.
        iconNameRole,
        /// The link has a password (bool).
        passwordRole,
        /// The link is end-to-end encrypted (bool).
        encryptedRole,
        /// Active and expiring within a day (bool): the Expires text is drawn in orange.
        expiresSoonRole,
        /// The link's id (QString).
        idRole,
    };

    /// The seconds before the expiry from which a link's Expires text warns.
    static constexpr qint64 kSoonSeconds = 86'400;

    explicit SharedLinksModel(QObject *parent = nullptr);

    /// Replaces the rows when `links` differs from what is shown in any field; answers whether
    /// it did.
    bool setLinks(const QList<ShareSummary> &links);
    const QList<ShareSummary> &links() const { return m_links; }
    /// The link of a row; none outside the rows.
    const ShareSummary *link(int row) const;
    /// The first row of the link `id`; -1 when it is not listed.
    int rowOf(const QString &id) const;

    /// The clock rows are judged by; none: the real one.
    void setClockForTesting(std::function<QDateTime()> now) { m_now = std::move(now); }
    QDateTime now() const;
    bool isActive(const ShareSummary &link) const;

    /// What the Link column shows: the address's host, else the share host, "/" and the id.
    static QString linkText(const ShareSummary &link);
    /// The theme icon name for a display name, by its extension alone.
    static QString iconName(const QString &displayName);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<ShareSummary> m_links;
    std::function<QDateTime()> m_now;
};

} // namespace wf
