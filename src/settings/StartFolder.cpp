#include "settings/StartFolder.h"

#include "platform/Paths.h"
#include "platform/UserFolders.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>

namespace wf::StartFolder {

namespace {

QString text(const char *source, const char *comment)
{
    return QCoreApplication::translate("StartFolder", source, comment);
}

QString userFolder(const char *key, const QString &englishName)
{
    for (const platform::UserFolder &folder : platform::userFolders()) {
        if (folder.key == QLatin1String(key))
            return folder.path;
    }
    return platform::homeFolderPath() + u'/' + englishName;
}

} // namespace

QString homeTitle()
{
    const QString login = platform::loginName();
    //: Start folder preset: the person's home folder, when the login name is unknown
    return login.isEmpty() ? text("User", "Start folder preset: the user's home directory") : login;
}

QList<Preset> presets()
{
    return {
        {text("Home", "Start folder preset: the Wrenfold Start Page"), QStringLiteral("house.fill"), QLatin1String(kStartPage)},
        {homeTitle(), QStringLiteral("person.crop.circle.fill"), platform::homeFolderPath()},
        {text("Desktop", "Start folder preset: the Desktop folder"), QStringLiteral("menubar.dock.rectangle"),
         userFolder("DESKTOP", QStringLiteral("Desktop"))},
        {text("Documents", "Start folder preset: the Documents folder"), QStringLiteral("doc.fill"),
         userFolder("DOCUMENTS", QStringLiteral("Documents"))},
        {text("Downloads", "Start folder preset: the Downloads folder"), QStringLiteral("arrow.down.circle.fill"),
         userFolder("DOWNLOAD", QStringLiteral("Downloads"))},
    };
}

QString displayName(const QString &stored)
{
    if (stored.isEmpty())
        return homeTitle();
    if (stored == QLatin1String(kStartPage))
        return text("Home", "Start folder picker label for the Wrenfold Start Page");
    for (const Preset &preset : presets()) {
        if (preset.storedPath == stored)
            return preset.title;
    }
    // The last name as written: "/a/Downloads/" reads "Downloads".
    QString path = stored;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    const QString last = slash < 0 ? path : path.mid(slash + 1);
    return last.isEmpty() ? path : platform::displayText(last);
}

QString chooserDirectory(const QString &stored)
{
    if (!stored.isEmpty() && stored != QLatin1String(kStartPage) && QFileInfo(stored).isDir())
        return stored;
    return platform::homeFolderPath();
}

} // namespace wf::StartFolder
