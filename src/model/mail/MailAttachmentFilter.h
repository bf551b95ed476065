#pragma once

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace wf {

struct FileItem;

/// The account and sender filter of the Mail Attachments page; a pane keeps one as its
/// mail filter. With both fields absent it filters nothing; with any field set it keeps
/// exactly the items that carry mail details and match every field that is set: the
/// account identifier exactly, the sender address ignoring case. Pure; any thread.
struct MailAttachmentFilter {
    std::optional<QString> accountID;
    std::optional<QString> senderAddress;

    bool operator==(const MailAttachmentFilter &) const = default;

    /// Whether any field is set.
    bool isActive() const { return accountID.has_value() || senderAddress.has_value(); }
    /// Whether the filter keeps `item`.
    bool matches(const FileItem &item) const;
    /// The items the filter keeps, in their order.
    QList<FileItem> filtered(const QList<FileItem> &items) const;
};

} // namespace wf
