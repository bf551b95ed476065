#pragma once

// A desktop session of a test's own for the MIME-applications lookup and the icon rules.

#include "support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStringList>

namespace wf::test {

/// Temporary XDG configuration and data folders holding no application but those a test
/// writes, so that no installed program takes part. A second system data folder links the
/// system's MIME database and icon themes, so that types and icons still resolve. The desktop
/// variables that would make xdg-mime use a desktop's own tool are unset. Everything is put
/// back when the sandbox goes.
class DesktopSandbox
{
public:
    DesktopSandbox()
    {
        m_tree.dir(QStringLiteral("config"));
        m_tree.dir(QStringLiteral("etc-xdg"));
        m_tree.dir(QStringLiteral("data/applications"));
        m_tree.dir(QStringLiteral("share/applications"));
        m_env.set("XDG_CONFIG_HOME", configHome());
        m_env.set("XDG_CONFIG_DIRS", configDir());
        m_env.set("XDG_DATA_HOME", dataHome());
        m_env.set("XDG_DATA_DIRS", dataDir() + u':' + systemData());
        for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                                 "XDG_SESSION_DESKTOP", "MATE_DESKTOP_SESSION_ID"})
            m_env.unset(name);
    }

    QString configHome() const { return m_tree(QStringLiteral("config")); }
    QString configDir() const { return m_tree(QStringLiteral("etc-xdg")); }
    QString dataHome() const { return m_tree(QStringLiteral("data")); }
    QString dataDir() const { return m_tree(QStringLiteral("share")); }
    /// Where desktop entries are installed: the user's or the system's folder.
    QString userApplications() const { return dataHome() + QStringLiteral("/applications"); }
    QString systemApplications() const { return dataDir() + QStringLiteral("/applications"); }

    ScopedEnvironment &environment() { return m_env; }
    const TempTree &tree() const { return m_tree; }

    /// Writes a desktop entry "<id>" into `folder` (relative ids with "/" make subfolders).
    QString application(const QString &folder, const QString &id, const QStringList &mimeTypes,
                        const QString &icon = {}, const QString &extraLines = {}) const
    {
        QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=true %f\n").arg(id);
        if (!mimeTypes.isEmpty())
            text += QStringLiteral("MimeType=%1;\n").arg(mimeTypes.join(u';'));
        if (!icon.isEmpty())
            text += QStringLiteral("Icon=%1\n").arg(icon);
        text += extraLines;
        return write(folder + u'/' + id, text.toUtf8());
    }

    /// Writes a file (a mimeapps.list, say) at an absolute path inside the sandbox.
    static QString write(const QString &path, const QByteArray &contents)
    {
        QFile file(path);
        const QString folder = path.left(path.lastIndexOf(u'/'));
        QDir().mkpath(folder);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(contents);
        return path;
    }

private:
    /// The links to the system's MIME database and icon themes live as long as the process:
    /// Qt keeps the MIME folders it found for a few seconds, so a link that went with its
    /// sandbox would leave the next test's lookups reading a folder that is gone.
    static QString systemData()
    {
        static const TempTree shared;
        static const bool linked = [] {
            shared.symlink(QStringLiteral("share/mime"), QStringLiteral("/usr/share/mime"));
            shared.symlink(QStringLiteral("share/icons"), QStringLiteral("/usr/share/icons"));
            return true;
        }();
        Q_UNUSED(linked);
        return shared(QStringLiteral("share"));
    }

    TempTree m_tree;
    ScopedEnvironment m_env;
};

} // namespace wf::test
