#pragma once

#include "model/FileItem.h"

#include <QtCore/QUrl>
#include <QtWidgets/QWidget>

#include <optional>

class QLabel;

namespace wf {

class LineLimitedLabel;

/// What a preview shows before its content arrives, and in place of content it cannot draw:
/// the item's icon (128 px), name, kind line ("Kind · size", "Folder · 12 items"), its
/// modification date and, after a failure, the reason. Reads nothing itself but the icon
/// (FileIcons, off the GUI thread). GUI thread.
class PreviewFallbackCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kIconSize = 128;

    explicit PreviewFallbackCard(QWidget *parent = nullptr);

    /// Shows the item at `url`: at once with what the URL tells, then with `item` when known.
    void setUrl(const QUrl &url);
    void setItem(const FileItem &item);
    /// A folder's visible children, for its kind line.
    void setFolderCount(int count);
    /// The reason line; empty hides it.
    void setReason(const QString &reason);

    QString nameText() const;
    QString kindText() const;
    QString modifiedText() const;
    QString reasonText() const;

private:
    void updateKindLine();

    QUrl m_url;
    std::optional<FileItem> m_item;
    std::optional<int> m_folderCount;
    QLabel *m_icon;
    LineLimitedLabel *m_name;
    QLabel *m_kind;
    QLabel *m_modified;
    QLabel *m_reason;
};

} // namespace wf
