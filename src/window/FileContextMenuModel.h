#pragma once

#include "model/FileItem.h"
#include "model/RawValue.h"
#include "model/TagColor.h"
#include "model/icons/IconImage.h"
#include "window/FileContextMenuRow.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QUrl>

#include <functional>
#include <optional>

namespace wf {

class WindowActions;
class BrowserState;

/// The custom context menu of a file or folder, built fresh for one right click from the item
/// clicked, its pane and its window, and thrown away when the menu closes: a header, a bar of
/// quick-action buttons and three sections of rows, each row carrying its own handler, so that
/// views only draw the model and call handlers. Every value the rows show (pins, the sharing
/// flag, cloud state, settings, installed apps, tags, shortcuts) is read once, when it is
/// built. GUI thread.
///
/// Handlers hold the pane and the window weakly: keys still reach the window while a menu is
/// open, so the pane may be closed under it. A handler whose pane or window is gone only
/// dismisses.
class FileContextMenuModel
{
public:
    using Row = FileContextMenuRow;
    /// The seven colour tags (model/TagColor.h), in menu order.
    using TagColor = wf::TagColor;

    /// A button of the quick-action bar.
    struct QuickAction {
        /// Also the button's identity. The raw values are "cut" … "search".
        enum class Kind { cut, copy, rename, share, delete_, new_, paste, refresh, search };
        enum class Role { standard, destructive };

        Kind id = Kind::cut;
        QString title;
        /// What the button does where its short title leaves it open (Delete moves to the
        /// Trash): its tooltip and what assistive tools read. Empty: the title says it.
        QString help;
        QString symbol;
        /// The key of the command the button stands for, as a reader names it; may be empty.
        QString shortcut;
        Role role = Role::standard;
        std::function<void()> handler;
        /// False for a button whose feature cannot act yet: drawn faint, never pressed.
        bool enabled = true;
        /// When set, the button opens a flyout of these items instead of calling `handler`.
        std::function<QList<Row::SubmenuItem>()> submenuItems;
    };

    FileContextMenuModel() = default;
    /// The whole menu of `selection`, the item clicked, in the pane `state` of the window
    /// `app`; `openInNewWindow` opens a folder in a new window, `dismiss` closes the menu's
    /// panel. Never fails: a row whose condition fails is left out.
    FileContextMenuModel(const FileItem &selection, BrowserState *state, WindowActions *app,
                         std::function<void(const QUrl &)> openInNewWindow, std::function<void()> dismiss);

    /// What "Open in New Window" does for the menus of a browser window: the opener bridge's
    /// new window.
    static std::function<void(const QUrl &)> windowOpener();

    FileItem selection; ///< the item clicked
    QPointer<BrowserState> state;
    QPointer<WindowActions> app;
    /// Opens a folder in a new window; empty where the menu's host offers none.
    std::function<void(const QUrl &)> openInNewWindow;
    /// Closes the menu's panel.
    std::function<void()> dismiss;

    QList<QUrl> targets; ///< what the actions apply to, in display order
    IconImage headerIcon;
    QString headerTitle;
    QString headerSubtitle;
    QList<QuickAction> quickActions;
    QList<Row> primarySection;
    QList<Row> secondarySection;
    QList<Row> utilitySection;

    // ---- Texts and lists the menu shows ---------------------------------------------------------

    /// The header's second line: "Folder" for a folder; otherwise the type's Kind (kindText(),
    /// "Unknown" without a type) and the size ("Zero KB" for none); then the modification date, relative to
    /// `now` in the full style. Parts joined by " · ".
    static QString subtitle(const FileItem &item, const QDateTime &now = QDateTime::currentDateTime());
    /// "Compress" below two targets, else "Compress %n Items".
    static QString compressTitle(qsizetype count);
    /// The targets the menu acts on: the item alone, unless the pane's selection holds it;
    /// then the selection in display order (the shown rows first, then selected URLs not shown,
    /// by path), so that a batch rename numbers them as the person sees them.
    static QList<QUrl> targetsFor(const FileItem &item, BrowserState *state);
    /// The parent folder every URL shares; none for an empty list or when two differ.
    static std::optional<QUrl> sharedParent(const QList<QUrl> &urls);
    /// A path quoted for a POSIX shell: wrapped in "'", each "'" written as "'\''".
    static QString quotedForTerminal(const QString &path);
    /// The path Copy Path copies for `url`: a file's own path, else the URL's path.
    static QString pathText(const QUrl &url);
    /// The "Copy Path" submenu of `targets`, each copying one line per target in order: the
    /// full path, the path relative to the repository (only when every target is inside one,
    /// read from the disk now unless a target is remote), the file URL and the quoted path.
    static QList<Row::SubmenuItem> copyPathItems(const QList<QUrl> &targets, const std::function<void()> &dismiss);
    /// The "Other Formats" submenu: 7z, TAR.GZ and TAR.XZ.
    static QList<Row::SubmenuItem> otherFormatItems(const QList<QUrl> &targets, BrowserState *state,
                                                    const std::function<void()> &dismiss);

    // ---- Other builders -------------------------------------------------------------------------

    /// The Open With submenu's items, built when it opens: one per application of
    /// OpenWithService::apps() ("default" beside the type's default), the divider, then for a
    /// file "Find an App…" while a software centre answers, "Other…", and for a file "Choose
    /// Default Application…". Each dismisses, then asks the service.
    static QList<Row::SubmenuItem> openWithItems(const QUrl &url, bool isDirectory, const std::function<void()> &dismiss);
    /// The Quick Actions submenu (FileContextMenuQuickActions.cpp): none for an item whose
    /// content is only in the cloud, or unless the item is an image or the pane lists two or
    /// more PDF documents among the targets. Its items are built when it opens.
    static std::optional<Row::Submenu> quickActionsSubmenu(const FileItem &item, const QList<QUrl> &targets,
                                                           BrowserState *state, const std::function<void()> &dismiss);
    /// The submenu's items: for an image its conversions to the other formats (all four for an
    /// item of no known type), the divider "qa-div-resize" and the resizes that make it smaller
    /// (its long edge read from the file's properties; all four where that is not known); with
    /// `combinesPDFs` (then the divider "qa-div-pdf" after an image's) "Combine %n PDFs" of
    /// `pdfs` in the pane's order. Each handler dismisses, picks a free name and runs the job.
    static QList<Row::SubmenuItem> quickActionItems(bool isImage, const FileItem &item, BrowserState *state,
                                                    bool combinesPDFs, const QList<QUrl> &pdfs,
                                                    const std::function<void()> &dismiss);
    /// The menus of a phone's items, Mail attachments, server items and archive entries
    /// (FileContextMenuOtherMenus.cpp). The server, phone and Mail menus act on the pane's
    /// items in listing order whose URL is selected, the archive menu on the selected items in
    /// display order, when the selection holds the clicked item and more; else on the clicked
    /// item alone.
    static FileContextMenuModel phoneMenu(const FileItem &item, BrowserState *state, std::function<void()> dismiss);
    static FileContextMenuModel mailMenu(const FileItem &item, BrowserState *state, std::function<void()> dismiss);
    static FileContextMenuModel serverMenu(const FileItem &item, BrowserState *state, std::function<void()> dismiss);
    static FileContextMenuModel archiveMenu(const FileItem &item, BrowserState *state, std::function<void()> dismiss);
    /// Opens a mail message link ("message:…") with xdg-open, the text as its one argument;
    /// one beep when xdg-open does not start.
    static void openMessageLink(const QString &link);

    // ---- What the rows do (FileContextMenuActions.cpp) ------------------------------------------

    /// Asks, then deletes `urls` for good, forgets them in Recents and reloads the pane.
    /// Returns at once; a declined question changes nothing.
    static void confirmAndDeleteImmediately(const QList<QUrl> &urls, const QPointer<BrowserState> &pane);

    /// Moves the targets not already in a Trash to it, as one activity entry and one undo step
    /// "Move to Trash" of the key window; then forgets every target in Recents and reloads the
    /// pane. One beep when every target is in a Trash already. Returns at once.
    static void moveToTrash(const QList<QUrl> &targets, BrowserState *state);
    /// Puts the targets back where they came from, beeps when none came back, reloads.
    static void putBack(const QList<QUrl> &targets, BrowserState *state);
    static void openInNewTab(const FileItem &item, WindowActions *app);
    /// The share picker of the targets, at the pointer.
    static void shareWith(const QList<QUrl> &targets);
    /// Fetches (or frees the local copy of) each cloud URL, recursively for a folder, and
    /// records one activity entry of them all.
    static void downloadCloudItems(const QList<QUrl> &urls, BrowserState *state);
    static void removeCloudDownloads(const QList<QUrl> &urls, BrowserState *state);
    /// While set (tests), receives each download or removal instead of the cloud service.
    using CloudRequestScript = std::function<void(const QUrl &url, bool recursive, bool download)>;
    static void setCloudRequestsForTesting(CloudRequestScript script);
    /// Shows the item in the desktop's file manager; one beep when none answers.
    static void reveal(const FileItem &item);
    /// Extracts the archive beside itself into a folder named after it without its archive
    /// suffix, shown as a placeholder until it lands, and selects it. Mail storage beeps.
    static void extract(const FileItem &item, BrowserState *state);
    /// Asks the window to open its organize sheet for `items` of the folder `parent`.
    static void organize(const QList<FileItem> &items, const QUrl &parent, WindowActions *app, BrowserState *state);
    /// Duplicates the item with the key window's undo; a failure is shown in an alert. Reloads.
    static void duplicate(const FileItem &item, BrowserState *state);
    /// Offers the targets as a share link; one beep when a share was running at the click.
    static void shareLink(const QList<QUrl> &targets, BrowserState *state, bool wasSharing);
    /// Puts the targets on the Shelf and opens it.
    static void addToShelf(const QList<QUrl> &targets);
    /// Unpins the item when it is pinned now, else pins it; reloads the pane on the Favorites
    /// page.
    static void togglePin(const FileItem &item, BrowserState *state);
    /// `format` is the archive format's name: "zip", "sevenZip", "tarGz" or "tarXz".
    static void compress(const QList<QUrl> &targets, const QString &format, BrowserState *state);
    /// Hands the folder to the picker presenter, which reads where the menu stands, then calls
    /// `dismiss`, then shows the picker there; its changes reload the pane. Without a presenter
    /// it dismisses and logs.
    static void customizeFolder(const FileItem &item, BrowserState *state, const std::function<void()> &dismiss);
    using FolderCustomizationPresenter =
        std::function<void(const QUrl &folder, std::function<void()> onChange, const std::function<void()> &dismiss)>;
    /// Installed by the context-menu panel at start.
    static void setFolderCustomizationPresenter(FolderCustomizationPresenter presenter);
    /// Gives every target the colour tag (`on`) or takes it off every target, as one recorded
    /// tag edit; then reloads the pane. The menu stays open.
    static void applyTag(TagColor color, bool on, const QList<QUrl> &targets, BrowserState *state);
    /// Starts the developer application `desktopId`: a terminal on the folder `url`, an editor
    /// on the item `url`. One beep when it is not installed or does not start.
    static void openInApp(const QUrl &url, const QString &desktopId);
    /// Empties the clipboard, then gives it `text` as plain text.
    static void copyText(const QString &text);
    static void showInfo(const FileItem &item);
    /// Goes to the item's Activity page, pushing history.
    static void showActivity(const FileItem &item, BrowserState *state);

    /// One call of an action above, for tests.
    struct ActionCall {
        QString name;      ///< the function's name
        QList<QUrl> urls;  ///< the targets, or the one item's URL
        BrowserState *state = nullptr;
        QString detail;    ///< a format, colour, desktop id, text or flag
    };
    /// While on (tests), every action above records its call and does nothing else; turning it
    /// on or off clears the calls.
    static void setRecordingForTesting(bool on);
    static const QList<ActionCall> &actionCallsForTesting();
    static void clearActionCallsForTesting();
};

template<>
inline constexpr auto rawValueTable<FileContextMenuModel::QuickAction::Kind> =
    std::to_array<RawValueEntry<FileContextMenuModel::QuickAction::Kind>>({
        {FileContextMenuModel::QuickAction::Kind::cut, "cut"},
        {FileContextMenuModel::QuickAction::Kind::copy, "copy"},
        {FileContextMenuModel::QuickAction::Kind::rename, "rename"},
        {FileContextMenuModel::QuickAction::Kind::share, "share"},
        {FileContextMenuModel::QuickAction::Kind::delete_, "delete"},
        {FileContextMenuModel::QuickAction::Kind::new_, "new"},
        {FileContextMenuModel::QuickAction::Kind::paste, "paste"},
        {FileContextMenuModel::QuickAction::Kind::refresh, "refresh"},
        {FileContextMenuModel::QuickAction::Kind::search, "search"},
    });

} // namespace wf
