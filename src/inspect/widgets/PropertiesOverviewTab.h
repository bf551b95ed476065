#pragma once

#include "model/FileItem.h"
#include "platform/CancelToken.h"

#include <QtWidgets/QWidget>

class QVBoxLayout;

namespace wf {

class PropertiesRow;

/// The Overview tab of a Get Info window: one of three overviews. A server or phone item shows
/// what its listing says and computes nothing; a local folder its measured size on disk, what
/// it contains, its dates, where it is and the Locked switch; a local file its size (and the
/// room it takes on disk when that differs), kind, dimensions, lines, dates, where it is, Open
/// with, Locked and its SHA-256. Every slow value is computed on the utility pool when the tab
/// appears and given up when it goes; a cloud-only file's contents are never read. No packages
/// on Linux: every directory is a folder, so the file overview never shows a directory.
/// GUI thread.
class PropertiesOverviewTab : public QWidget
{
    Q_OBJECT
public:
    enum class Overview { remote, folder, file };

    explicit PropertiesOverviewTab(const FileItem &item, QWidget *parent = nullptr);
    ~PropertiesOverviewTab() override;

    const FileItem &item() const { return m_item; }
    Overview overview() const { return m_overview; }
    static Overview overviewFor(const FileItem &item);

    /// The value of the row titled `title`, or none when the row is not shown.
    std::optional<QString> value(const QString &title) const;
    /// The digest row's hover text (the whole value).
    QString digestToolTip() const;

private:
    void buildRemote();
    void buildFolder();
    void buildFile();
    PropertiesRow *addRow(QWidget *group, const QString &title, const QString &value);
    QWidget *newGroup();

    FileItem m_item;
    Overview m_overview;
    platform::CancelToken m_token;
    QVBoxLayout *m_column;
    QList<PropertiesRow *> m_rows;
    PropertiesRow *m_digest = nullptr;
};

} // namespace wf
