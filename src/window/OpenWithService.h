#pragma once

#include "platform/MimeApplications.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUrl>
#include <QtDBus/QDBusConnection>

#include <expected>
#include <functional>
#include <optional>

namespace wf {

/// The applications that open a file and the default application of a type, by the
/// freedesktop rules (platform::MimeApplications): the lists behind the Open With submenu, the
/// launch, the chooser of another application and the change of a type's default, which
/// rewrites the person's "mimeapps.list". Static functions; the one state is the cache of
/// lists. apps() may be called from any thread; everything else on the GUI thread.
class OpenWithService
{
public:
    using App = platform::DesktopApplication;

    /// Posted (no object) after a type's default application changed.
    static constexpr char kDefaultAppChangedName[] = "Wrenfold.defaultAppChanged";
    /// Posted by the properties window and the history's undo after they change a file's
    /// attributes; never by this service.
    static constexpr char kFileAttributesChangedName[] = "Wrenfold.fileAttributesChanged";
    /// The software centre's interface that finds applications for a type.
    static constexpr char kPackageKitService[] = "org.freedesktop.PackageKit";

    /// The MIME type of a file told by its name, without reading it ("inode/directory" for a
    /// folder); none when the name tells nothing ("application/octet-stream").
    static std::optional<QString> contentType(const QUrl &url, bool isDirectory = false);

    /// The applications for the file, asked afresh: the type's default first unless it is
    /// Wrenfold itself, then every other application of the type in the lookup's order;
    /// Wrenfold never, and no application twice.
    static QList<App> lookUpApps(const QUrl &url, bool isDirectory = false);
    /// The same, kept per type (per URL for a file of no known type) until the lookup's files
    /// change (its revision) or a default is set here. Any thread: one mutex guards the cache,
    /// and a look-up runs outside it, so the later of two stores wins.
    static QList<App> apps(const QUrl &url, bool isDirectory = false);
    /// The type's default application, none for Wrenfold itself or a file of no known type.
    static std::optional<App> defaultApp(const QUrl &url, bool isDirectory = false);

    /// Starts `app` on the file by the Desktop Entry rules, never through a shell. A launch
    /// that fails (an entry that cannot be read, a program that does not start) beeps once
    /// and says why in the "openwith" log.
    static void open(const QUrl &url, const App &app);

    /// Whether the desktop's software centre answers on the session bus (the name is owned or
    /// can be activated). Asks the bus.
    static bool canSearchAppStore();
    /// Asks the software centre for applications of the file's type (InstallMimeTypes); one
    /// beep for a file of no known type.
    static void searchAppStore(const QUrl &url);

    /// What the chooser is asked: its message, its confirm button, the applications to pick
    /// from (every usable, displayed one, by name in the collation order).
    struct ChooserRequest {
        QString message;
        QString confirmTitle;
        QList<App> apps;
    };
    /// Shows the chooser window-modal and answers the chosen application, or none when cancelled.
    using ChooserPresenter = std::function<void(const ChooserRequest &request, std::function<void(std::optional<App>)> reply)>;
    /// Installed by the UI at start; tests install their own answerer. Until one is installed
    /// the choosers beep and show nothing.
    static void setChooserPresenter(ChooserPresenter presenter);

    /// Lets the person pick any application for `message`, confirmed by `confirmTitle`; the
    /// reply is the application, or none for a cancel (or when no chooser can show, which
    /// beeps).
    static void chooseApp(const QString &message, const QString &confirmTitle, std::function<void(std::optional<App>)> reply);

    /// Lets the person pick any application, then opens the file with it; cancelling does nothing.
    static void chooseAppAndOpen(const QUrl &url);
    /// Lets the person pick the application for every file of the file's type, then makes it
    /// the default. A file of no known type beeps and shows no chooser.
    static void chooseDefaultApp(const QUrl &url);
    /// Makes `app` the default of `type` in "$XDG_CONFIG_HOME/mimeapps.list" (its default line,
    /// and `app` first in the type's added associations; every other line kept byte for byte;
    /// written atomically by platform::MimeAppsList), then rereads the lookup, empties the icon caches and this cache and
    /// posts kDefaultAppChangedName. A failure is shown in an alert: nothing is posted and the
    /// file stays as it was.
    static bool setDefaultApp(const App &app, const QString &type);

    /// How many look-ups apps() has made (tests).
    static int lookUpCountForTesting();
    /// The bus the software centre is looked for on; the session bus unless a test sets one
    /// (an unconnected one goes back to it).
    static void setBusForTesting(const QDBusConnection &bus);
    /// Replaces the write of mimeapps.list (tests): answers an error text, or none for success.
    using WriteScript = std::function<std::optional<QString>(const QString &path, const QByteArray &text)>;
    static void setWriteForTesting(WriteScript script);
};

} // namespace wf
