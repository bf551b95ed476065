#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QString>
#include <QtCore/QUrl>

namespace wf {

/// How one saved folder of a workspace is presented: a short name, what sort of place it is,
/// one line saying where it is, and the full path for a tooltip. Decided from the URL's text
/// alone; never reads the disk. GUI thread (location titles read the app's stores).
struct WorkspaceLocation {
    Q_DECLARE_TR_FUNCTIONS(WorkspaceLocation)
public:
    enum class Kind { folder, home, volume, server, place };

    QUrl url; ///< as given
    Kind kind = Kind::folder;
    QString name;
    QString location;
    QString fullPath;

    /// `homePath` is the person's home folder (platform::homeFolderPath()).
    WorkspaceLocation(const QUrl &url, const QString &homePath);
    WorkspaceLocation() = default;

    /// The symbol every view shows for a kind.
    static QString symbolName(Kind kind);

    friend bool operator==(const WorkspaceLocation &, const WorkspaceLocation &) = default;
};

} // namespace wf
