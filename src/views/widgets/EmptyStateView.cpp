#include "views/widgets/EmptyStateView.h"

#include "activity/ActivityLog.h"
#include "archives/ArchiveEntryPromise.h"
#include "archives/ArchiveService.h"
#include "browser/BrowserState.h"
#include "operations/FileClipboard.h"
#include "operations/FileOperations.h"
#include "operations/FileTransferKind.h"
#include "operations/PasteAsFile.h"
#include "operations/PendingDrop.h"
#include "platform/Beep.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/TimeSource.h"
#include "platform/X11DirectSave.h"
#include "operations/RemoteOperations.h"
#include "model/locations/RemoteUrl.h"
#include "settings/KeyboardShortcutBinding.h"
#include "settings/ShortcutSettings.h"
#include "model/SystemColors.h"
#include "views/SymbolPixmap.h"
#include "views/widgets/ThemedColor.h"

#include <QCoro/QCoroTask>
#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QCursor>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <cerrno>

#include <unistd.h>

namespace wf {

namespace {

constexpr int kTileSize = 88;
constexpr double kTileRadius = 22;
constexpr double kRowRadius = 9;
constexpr double kChipRadius = 5;
constexpr double kDisabledOpacity = 0.45;

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

QColor textColor()
{
    return themedColor(&ThemeColors::text, SystemColors::text);
}

/// The 88 px tile: the accent in a diagonal gradient, a white folder with a plus on it, or a
/// lock where nothing can be added.
class EmptyTile : public QWidget
{
public:
    explicit EmptyTile(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(kTileSize, kTileSize);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setSymbol(const QString &symbol)
    {
        m_symbol = symbol;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = themedColor(&ThemeColors::accent, SystemColors::accent);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, accent);
        gradient.setColorAt(1, withAlpha(accent, 0.78));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(QRectF(rect()), kTileRadius, kTileRadius);
        const QPixmap symbol = symbolPixmap(m_symbol, 36, Qt::white, devicePixelRatioF());
        const QSizeF size = symbol.deviceIndependentSize();
        painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), symbol);
    }

private:
    QString m_symbol = QStringLiteral("folder.badge.plus");
};

/// One shortcut row: its key chips, then its title, on a faint rounded plate; drawn at 0.45
/// opacity and deaf to clicks while disabled.
class ShortcutRow : public QAbstractButton
{
public:
    ShortcutRow(CommandID command, const QString &title, QWidget *parent)
        : QAbstractButton(parent)
        , m_command(command)
    {
        setText(title);
        setCursor(Qt::PointingHandCursor);
        setMaximumWidth(360);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QStringList chips() const { return EmptyStateView::chipTexts(m_command); }

    QSize sizeHint() const override
    {
        QFont title = font();
        title.setPointSizeF(12.5 * 0.75 * 96 / 72); // 12.5 px
        return {360, qMax(18, QFontMetrics(title).height()) + 16};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1 : kDisabledOpacity);
        const QColor text = textColor();
        const QRectF plate = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
        painter.setPen(QPen(withAlpha(text, 0.06), 0.5));
        painter.setBrush(withAlpha(text, 0.05));
        painter.drawRoundedRect(plate, kRowRadius, kRowRadius);

        QFont chipFont = font();
        chipFont.setPixelSize(11);
        chipFont.setWeight(QFont::DemiBold);
        const QFontMetricsF chipMetrics(chipFont);
        double x = 10;
        const double chipHeight = 18;
        const double top = (height() - chipHeight) / 2;
        for (const QString &part : chips()) {
            const double chipWidth = qMax(18.0, chipMetrics.horizontalAdvance(part) + 6);
            const QRectF chip(x, top, chipWidth, chipHeight);
            painter.setPen(QPen(withAlpha(text, 0.05), 0.5));
            painter.setBrush(withAlpha(text, 0.1));
            painter.drawRoundedRect(chip, kChipRadius, kChipRadius);
            painter.setFont(chipFont);
            painter.setPen(themedColor(&ThemeColors::textSecondary, SystemColors::textSecondary));
            painter.drawText(chip, Qt::AlignCenter, part);
            x += chipWidth + 4;
        }
        if (x > 10)
            x += 6; // 10 between the chips and the title
        QFont titleFont = font();
        titleFont.setPixelSize(13);
        titleFont.setWeight(QFont::Medium);
        painter.setFont(titleFont);
        painter.setPen(text);
        painter.drawText(QRectF(x, 0, width() - x - 10, height()), Qt::AlignVCenter | Qt::AlignLeft, this->text());
    }

private:
    CommandID m_command;
};

/// The URLs a drop onto the view may copy: local files, and server and device items. None for a
/// drag of archive entries, which are copied as entries (asking for their files would extract
/// them).
QList<QUrl> droppableURLs(const QMimeData &data)
{
    QList<QUrl> urls;
    if (ArchiveEntryPromise::carriesEntries(data))
        return urls;
    for (const QUrl &url : data.urls()) {
        if (url.isLocalFile() || isInAppRemote(url))
            urls << url;
    }
    return urls;
}

QCoro::Task<> pasteInto(QPointer<EmptyStateView> view)
{
    if (!view)
        co_return;
    const QUrl folder = view->folderURL();
    QPointer<BrowserState> state = view->state();
    QPointer<FileClipboard> clipboard = view->clipboard();
    const QList<QUrl> sources = clipboard ? clipboard->urls() : QList<QUrl>();
    if (RemoteOperations::involvesInAppServer(folder, sources)) {
        QCoro::Task<QList<QUrl>> remote = RemoteOperations::transfer(sources, folder, state, RemoteOperations::PastePlan());
        co_await std::move(remote);
        co_return;
    }
    platform::UndoManager *undo = state ? state->keyWindowUndoManager() : nullptr;
    if (clipboard && clipboard->hasContent()) {
        std::function<QCoro::Task<>()> body = [clipboard, folder, undo]() -> QCoro::Task<> {
            QCoro::Task<QList<QUrl>> pasting = FileOperations::paste(clipboard.data(), folder, undo);
            co_await std::move(pasting);
        };
        QCoro::Task<> grouped = ActivityLog::grouping(std::move(body));
        co_await std::move(grouped);
        if (state)
            state->reload();
        co_return;
    }
    if (!state || !state->pasteAsFile(folder, QGuiApplication::clipboard()->mimeData(), undo))
        platform::beep();
}

QCoro::Task<> dropInto(QUrl folder, QPointer<BrowserState> state, PendingDrop drop)
{
    // A source may write a dropped file a moment after the drop: it is looked for a while.
    QCoro::Task<QList<QUrl>> resolving = PendingDrop::resolveURLs(std::move(drop), PendingDrop::kPollAttempts,
                                                                  PendingDrop::kPollInterval, platform::TimeSource::system());
    const QList<QUrl> urls = co_await std::move(resolving);
    if (urls.isEmpty())
        co_return;
    QList<QUrl> remote;
    QList<QUrl> local;
    for (const QUrl &url : urls)
        (isInAppRemote(url) ? remote : local) << url;
    if (isInAppRemote(folder)) {
        QCoro::Task<QList<QUrl>> upload = RemoteOperations::transfer(remote + local, folder, state, RemoteOperations::PastePlan());
        co_await std::move(upload);
        co_return;
    }
    if (!remote.isEmpty()) {
        QCoro::Task<QList<QUrl>> download = RemoteOperations::transfer(remote, folder, state, RemoteOperations::PastePlan());
        co_await std::move(download);
    }
    if (!local.isEmpty()) {
        platform::UndoManager *undo = state ? state->keyWindowUndoManager() : nullptr;
        std::function<QCoro::Task<>()> body = [local, folder, undo]() -> QCoro::Task<> {
            QCoro::Task<int> copying = FileOperations::transfer(local, folder, undo, FileTransferKind::copy);
            co_await std::move(copying);
        };
        QCoro::Task<> grouped = ActivityLog::grouping(std::move(body));
        co_await std::move(grouped);
    }
    if (state)
        state->reload();
}

/// Copies dropped archive entries into the folder, then shows them.
QCoro::Task<> copyEntriesInto(QUrl folder, QPointer<BrowserState> state, QList<QUrl> entries)
{
    // A device's photos come the same way, and go through the transfer queue like server items;
    // another program's file written only now is received by the pane's drop.
    if (!entries.isEmpty() && (isDeviceLocation(entries.first()) || platform::X11DirectSave::isPromiseURL(entries.first()))) {
        if (state) {
            QCoro::Task<QSet<QUrl>> dropping = state->dropItems(std::move(entries), folder, true);
            co_await std::move(dropping);
        }
        co_return;
    }
    platform::UndoManager *undo = state ? state->keyWindowUndoManager() : nullptr;
    QCoro::Task<bool> copying = copyArchiveEntries(std::move(entries), folder, undo);
    const bool copied = co_await std::move(copying);
    if (copied && state)
        state->reload();
}

/// Why nothing can be added to the local folder `path`: EROFS for a disk mounted read-only,
/// EACCES for a folder this user may not write; 0 when items can be added. Blocks on the disk.
int refusalOf(const QString &path)
{
    const std::optional<QByteArray> bytes = platform::nativePath(path);
    if (!bytes || ::access(bytes->constData(), W_OK | X_OK) == 0)
        return 0;
    return errno == EROFS || errno == EACCES || errno == EPERM ? errno : 0;
}

} // namespace

EmptyStateView::EmptyStateView(const QUrl &folderURL, std::function<void()> onNewFolder, BrowserState *state,
                               FileClipboard *clipboard, std::function<void()> onShowFolderContextMenu, QWidget *parent)
    : QWidget(parent)
    , m_folderURL(folderURL)
    , m_onNewFolder(std::move(onNewFolder))
    , m_state(state)
    , m_clipboard(clipboard)
    , m_onShowFolderContextMenu(std::move(onShowFolderContextMenu))
{
    setObjectName(QStringLiteral("emptyStateView"));
    setAcceptDrops(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(18);
    layout->addStretch(1);
    m_tile = new EmptyTile(this);
    layout->addWidget(m_tile, 0, Qt::AlignHCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    //: Empty-folder view: the headline
    auto *title = new QLabel(tr("This folder is empty"), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(17);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    //: Empty-folder view: the line under the headline
    auto *subtitle = new QLabel(tr("Get started with a shortcut."), this);
    m_subtitle = subtitle;
    QFont subtitleFont = subtitle->font();
    subtitleFont.setPixelSize(13);
    subtitle->setFont(subtitleFont);
    QPalette secondary = subtitle->palette();
    secondary.setColor(QPalette::WindowText, themedColor(&ThemeColors::textSecondary, SystemColors::textSecondary));
    subtitle->setPalette(secondary);
    for (QLabel *label : {title, subtitle}) {
        label->setAlignment(Qt::AlignHCenter);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(label);
    }
    layout->addLayout(texts);

    auto *rows = new QVBoxLayout;
    rows->setSpacing(6);
    rows->setContentsMargins(0, 4, 0, 0);
    //: Empty-folder shortcut row: create a new folder
    auto *newFolderRow = new ShortcutRow(CommandID::newFolder, tr("New folder"), this);
    //: Empty-folder shortcut row: paste items from the clipboard
    auto *pasteRow = new ShortcutRow(CommandID::paste, tr("Paste from clipboard"), this);
    //: Empty-folder shortcut row: create a new file from a template
    auto *newFileRow = new ShortcutRow(CommandID::newFile, tr("New file from template"), this);
    newFolderRow->setObjectName(QStringLiteral("emptyNewFolderRow"));
    pasteRow->setObjectName(QStringLiteral("emptyPasteRow"));
    newFileRow->setObjectName(QStringLiteral("emptyNewFileRow"));
    m_rows = {newFolderRow, pasteRow, newFileRow};
    connect(newFolderRow, &QAbstractButton::clicked, this, [this] {
        if (m_onNewFolder)
            m_onNewFolder();
    });
    connect(pasteRow, &QAbstractButton::clicked, this, &EmptyStateView::paste);
    connect(newFileRow, &QAbstractButton::clicked, this, [this] {
        if (m_state)
            m_state->newEmptyFile();
    });
    for (QAbstractButton *row : std::as_const(m_rows)) {
        row->installEventFilter(this);
        rows->addWidget(row, 0, Qt::AlignHCenter);
    }
    layout->addLayout(rows);
    layout->addStretch(1);

    // The chips follow the bindings; the paste row follows the clipboard.
    connect(&ShortcutSettings::shared(), &ShortcutSettings::versionChanged, this, &EmptyStateView::refreshRows);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &EmptyStateView::refreshRows);
    // An own cut that ends leaves the system clipboard as it was: only the file clipboard tells.
    if (m_clipboard)
        connect(m_clipboard, &FileClipboard::changed, this, &EmptyStateView::refreshRows);
    refreshRows();

    // A folder nothing can be added to offers no way to add something; its listing was just
    // read, yet the question still goes to the disk, off the GUI thread.
    if (const std::optional<QString> path = platform::localPath(m_folderURL)) {
        platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                                          [folder = *path] { return refusalOf(folder); }),
                               this, [this](int refusal) { setRefusal(refusal); });
    }
}

void EmptyStateView::setRefusal(int code)
{
    if (code == 0)
        return;
    m_acceptsNewItems = false;
    static_cast<EmptyTile *>(m_tile)->setSymbol(QStringLiteral("lock.fill"));
    for (QAbstractButton *row : std::as_const(m_rows))
        row->hide();
    m_subtitle->setText(code == EROFS
                            //: Empty-folder view, in place of its shortcuts: the folder is on a disk mounted read-only
                            ? tr("Nothing can be added here: the disk can only be read.")
                            //: Empty-folder view, in place of its shortcuts: this user may not write the folder
                            : tr("Nothing can be added here: you don’t have permission to add items to this folder."));
}

QStringList EmptyStateView::chipTexts(CommandID command)
{
    // No binding in force, no chips: a chip promises a key that works.
    const std::optional<KeyboardShortcutBinding> binding = ShortcutSettings::shared().binding(command);
    return binding ? binding->displayParts() : QStringList();
}

bool EmptyStateView::canPaste() const
{
    return (m_clipboard && m_clipboard->hasContent()) || PasteAsFile::canPaste(QGuiApplication::clipboard()->mimeData());
}

void EmptyStateView::refreshRows()
{
    if (m_rows.size() > 1)
        m_rows[1]->setEnabled(canPaste());
    for (QAbstractButton *row : std::as_const(m_rows))
        row->update();
}

void EmptyStateView::paste()
{
    pasteInto(QPointer<EmptyStateView>(this));
}

void EmptyStateView::handleDrop(const QList<QUrl> &urls)
{
    PendingDrop drop;
    drop.directURLs = urls;
    drop.staging = makeDropStagingFolder();
    dropInto(m_folderURL, m_state, std::move(drop));
}

void EmptyStateView::paintEvent(QPaintEvent *)
{
    if (!m_isDropTargeted)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(themedColor(&ThemeColors::accent, SystemColors::accent), 2);
    pen.setDashPattern({7.0 / 2, 5.0 / 2}); // in pen widths
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Stroked inside the 10 px inset: the line's middle lies 1 px further in.
    painter.drawRoundedRect(QRectF(rect()).adjusted(11, 11, -11, -11), 13, 13);
}

void EmptyStateView::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    if (m_onShowFolderContextMenu)
        m_onShowFolderContextMenu();
}

bool EmptyStateView::eventFilter(QObject *watched, QEvent *event)
{
    // A right click on a row opens the folder's menu too.
    if (event->type() == QEvent::ContextMenu && m_rows.contains(static_cast<QAbstractButton *>(watched))) {
        contextMenuEvent(static_cast<QContextMenuEvent *>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void EmptyStateView::setDropTargeted(bool targeted)
{
    if (m_isDropTargeted == targeted)
        return;
    m_isDropTargeted = targeted;
    update();
}

void EmptyStateView::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!m_acceptsNewItems || !data || (!data->hasUrls() && ArchiveEntryPromise::entryURLs(*data).isEmpty())) {
        event->ignore();
        return;
    }
    setDropTargeted(true);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void EmptyStateView::dragMoveEvent(QDragMoveEvent *event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void EmptyStateView::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDropTargeted(false);
    QWidget::dragLeaveEvent(event);
}

void EmptyStateView::dropEvent(QDropEvent *event)
{
    setDropTargeted(false);
    if (const QList<QUrl> entries = event->mimeData() ? ArchiveEntryPromise::entryURLs(*event->mimeData()) : QList<QUrl>();
        !entries.isEmpty()) {
        // Entries are always copied, and only when dropped.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        copyEntriesInto(m_folderURL, m_state, entries);
        return;
    }
    const QList<QUrl> urls = event->mimeData() ? droppableURLs(*event->mimeData()) : QList<QUrl>();
    if (urls.isEmpty()) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        return;
    }
    // A drop here always copies, whatever keys are held.
    const Qt::DropAction answer = PendingDrop::answerToSource(*event->mimeData(), Qt::CopyAction);
    event->setDropAction(answer);
    event->setAccepted(answer != Qt::IgnoreAction);
    handleDrop(urls);
}

} // namespace wf
