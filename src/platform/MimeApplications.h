#pragma once

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

namespace wf::platform {

/// An installed application as its desktop entry describes it.
struct DesktopApplication {
    QString desktopId; ///< "org.gnome.TextEditor.desktop"; a file in a subfolder "kde-foo.desktop"
    QString filePath;  ///< the desktop entry that was read
    QString name;      ///< "Name=", unlocalized
    QString icon;      ///< "Icon=": an icon-theme name or an absolute image path; may be empty
    QStringList mimeTypes; ///< "MimeType=", as the entry lists them
    bool noDisplay = false; ///< "NoDisplay=true": not listed among the applications a person picks from
    QStringList categories; ///< "Categories=" ("System;TerminalEmulator;")

    friend bool operator==(const DesktopApplication &, const DesktopApplication &) = default;
};

/// Which installed application opens a MIME type, by the freedesktop MIME-applications rules.
///
/// For the type itself, then each of its parent types from the most specific on (the implicit
/// "application/octet-stream" parent of every type excepted): the "[Default Applications]" of
/// the "mimeapps.list" files in their lookup order ("$XDG_CONFIG_HOME", "$XDG_CONFIG_DIRS",
/// "$XDG_DATA_HOME/applications", "$XDG_DATA_DIRS/applications", and in each the files of the
/// current desktops, "<desktop>-mimeapps.list", before the plain one), the first entry that is
/// installed and usable winning; then the applications associated with the type: "[Added
/// Associations]" in the same order, then the installed desktop entries whose "MimeType="
/// lists it, less those a "[Removed Associations]" names. So an application that handles the
/// specific type wins over the default of a parent type.
///
/// Installed entries are the ".desktop" files under "$XDG_DATA_HOME/applications" and
/// "$XDG_DATA_DIRS/applications", the first of an id winning; an entry is usable when it is of
/// type "Application", not "Hidden" and its "TryExec" program exists.
///
/// The files are read on first use. The XDG variables and the files' modification times are
/// checked again at most every kRecheckInterval, and the files reread when either changed;
/// reload() rereads at once (after the app itself changed a default). Answers are kept per
/// type until then.
///
/// Thread-safe; the first question (and one after a change) reads every desktop entry from
/// disk, a few milliseconds; later questions are hash look-ups.
class MimeApplications
{
public:
    static constexpr std::chrono::seconds kRecheckInterval{2};

    static MimeApplications &shared();

    MimeApplications();
    ~MimeApplications();
    MimeApplications(const MimeApplications &) = delete;
    MimeApplications &operator=(const MimeApplications &) = delete;

    /// The application that opens files of a MIME type; nothing when none is installed.
    std::optional<DesktopApplication> defaultApplication(const QString &mimeType);

    /// Every installed, usable application for a MIME type, each once: for the type itself, then
    /// each parent type from the most specific on (the generic data type excepted), the "[Added
    /// Associations]" of the mimeapps.list files in lookup order, then the entries whose
    /// "MimeType=" lists it; less what a "[Removed Associations]" names. The default is not
    /// put first: defaultApplication() says which it is.
    QList<DesktopApplication> applications(const QString &mimeType);

    /// The installed, usable application with this desktop id ("dropbox.desktop"), or nothing.
    std::optional<DesktopApplication> application(const QString &desktopId);

    /// Every installed, usable application not marked "NoDisplay", in desktop-id order: what a
    /// person picks another application from.
    QList<DesktopApplication> allApplications();

    /// Raised each time the files are read again (after a change another program made, found
    /// by the recheck, or reload()); an answer kept elsewhere older than it may be out of date.
    /// Asking checks the files as any question does.
    quint64 revision();

    /// Forgets everything read; the next question reads the files again.
    void reload();

    /// Wrenfold's own desktop id.
    static QString ownDesktopId();

    /// The "mimeapps.list" files in lookup order, whether they exist or not.
    static QStringList mimeAppsListPaths();
    /// The folders of installed desktop entries, in precedence order.
    static QStringList applicationFolders();

private:
    struct Index;
    std::shared_ptr<const Index> currentIndex(); // m_lock held

    std::mutex m_lock;
    std::shared_ptr<const Index> m_index;
    quint64 m_revision = 0;
    std::chrono::steady_clock::time_point m_checkedAt;
    QHash<QString, std::optional<DesktopApplication>> m_answers;
};

} // namespace wf::platform
