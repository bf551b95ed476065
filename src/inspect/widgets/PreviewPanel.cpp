/*
 * Keeps a stack of two pages, an empty state and an item page, in step with the first selected
 * item of a BrowserState. Its signals lead to resolveNow, which takes a record from the known
 * item, the listing or a background disk read and hands it to apply; apply fills the media area,
 * the information and the height. Selection changes wait for a debounce, while a changed listing
 * or a new state resolves directly. A generation number drops disk answers that a newer resolve
 * has overtaken, and a version key spares the media widget a rebuild for an unchanged file.
 */
#include "inspect/widgets/PreviewPanel.h"

#include "app/AppState.h"
#include "app/widgets/WrenfoldWindow.h"
#include "archives/ArchiveBrowser.h"
#include "browser/BrowserState.h"
#include "inspect/PropertiesFacts.h"
#include "inspect/QuickLookCoordinator.h"
#include "inspect/widgets/LocalCopyPreview.h"
#include "inspect/widgets/MetadataView.h"
#include "inspect/widgets/PreviewHeightHandle.h"
#include "inspect/widgets/QuickLookPreview.h"
#include "inspect/widgets/VideoPreview.h"
#include "model/FileItemReader.h"
#include "model/ListedIdentities.h"
#include "model/cloud/ICloudStatusService.h"
#include "model/locations/LocationPredicates.h"
#include "model/locations/RemoteUrl.h"
#include "model/mail/MailMessageLink.h"
#include "platform/ByteCountFormatter.h"
#include "platform/DefaultsStore.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "platform/TimeSource.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlAccessibility.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/Divider.h"
#include "ui/widgets/LineLimitedLabel.h"
#include "ui/widgets/PillButton.h"
#include "ui/widgets/SymbolButton.h"
#include "views/SymbolPixmap.h"
#include "views/widgets/ThumbnailView.h"
#include "window/CompactInfoText.h"
#include "window/FileManagerReveal.h"
#include "window/FolderMenuRules.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedLayout>

#include <chrono>

namespace wf {

namespace {

using namespace std::chrono_literals;
constexpr auto kDebounce = 160ms;

std::shared_ptr<platform::TimeSource> &testTimeSource()
{
    // Empty means the system's clock. The constructor reads it once, so a panel that already
    // exists keeps the clock it has.
    static std::shared_ptr<platform::TimeSource> source;
    return source;
}

QLabel *secondaryLabel(const QString &text, qreal size, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(controlFont(size));
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ControlColors::secondary());
    label->setPalette(palette);
    return label;
}


} // namespace

void PreviewPanel::setTimeSourceForTesting(std::shared_ptr<platform::TimeSource> source)
{
    testTimeSource() = std::move(source);
}

// m_debounce is made from m_time, so m_time must stay declared before it. The widgets are all
// built before the state is connected, because the resolve at the end may fill them at once.
PreviewPanel::PreviewPanel(BrowserState *state, std::optional<FileItem> known, QWidget *parent)
    : SurfaceBackground(Kind::sidebar, parent)
    , m_known(std::move(known))
    , m_time(testTimeSource() ? testTimeSource() : platform::TimeSource::system())
    , m_debounce(m_time->makeTimer())
{
    setObjectName(QStringLiteral("previewPanel"));
    auto *pages = new QStackedLayout(this);
    pages->setContentsMargins(0, 0, 0, 0);

    // Nothing to show.
    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("previewEmptyState"));
    auto *emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setContentsMargins(16, 16, 16, 16);
    emptyColumn->setSpacing(10);
    emptyColumn->addStretch(1);
    auto *symbol = new QLabel(m_empty);
    symbol->setPixmap(symbolPixmap(QStringLiteral("sidebar.right"), 24, ControlColors::tertiary(), devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(symbol);
    auto *emptyText = secondaryLabel(tr("Select an item to preview"), 12, m_empty);
    emptyText->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(emptyText);
    emptyColumn->addStretch(1);
    pages->addWidget(m_empty);

    // An item.
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_media = new QWidget(m_content);
    m_media->setObjectName(QStringLiteral("previewMedia"));
    m_mediaLayout = new QVBoxLayout(m_media);
    // The information below has the same stretch of 1, so the two share the room as long as no
    // height is fixed.
    column->addWidget(m_media, 1);
    m_heightHandle = new PreviewHeightHandle(
        [this] {
            const AppState *app = this->app();
            // Without a stored height the drag starts from the height the layout has given the
            // media area.
            return app && app->previewMediaHeight() ? *app->previewMediaHeight() : double(m_media->height());
        },
        [this](double height) {
            // The media area is not resized here: updateMediaHeight does that, connected to
            // previewMediaHeightChanged in showEvent.
            if (AppState *app = this->app())
                app->setPreviewMediaHeight(height);
            else
                updateMediaHeight();
        },
        [this] { return PreviewHeightHandle::Range{double(kMinimumMediaHeight), double(std::max(height() - kInformationRoom, kMinimumMediaHeight))}; },
        m_content);
    column->addWidget(m_heightHandle);

    m_scroll = new QScrollArea(m_content);
    m_scroll->setObjectName(QStringLiteral("previewInformation"));
    // Tab stops here so that the keyboard can scroll the rows; a screen reader names the stop.
    //: The preview panel's scrolling list of a file's details, as a screen reader names it
    m_scroll->setAccessibleName(tr("Information"));
    // Read as the panel of details it is, not as a filler; its viewport never takes the focus
    // from it.
    setAccessibleRole(m_scroll, QAccessible::Pane);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport, so long labels wrap and the horizontal bar can
    // stay off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent; setWidget below hands it to the scroll area, which then owns it.
    auto *information = new QWidget;
    information->setAutoFillBackground(false);
    auto *infoColumn = new QVBoxLayout(information);
    infoColumn->setContentsMargins(16, 16, 16, 16);
    infoColumn->setSpacing(14);
    auto *header = new QVBoxLayout;
    header->setSpacing(2);
    m_name = new LineLimitedLabel(QString(), 2, [] { return ControlColors::primary(); }, information);
    m_name->setObjectName(QStringLiteral("previewName"));
    m_name->setFont(controlFont(14, QFont::DemiBold));
    header->addWidget(m_name);
    m_kind = secondaryLabel(QString(), 11, information);
    m_kind->setObjectName(QStringLiteral("previewKind"));
    header->addWidget(m_kind);
    m_mailNote = secondaryLabel(tr("Mail hasn't downloaded this attachment yet."), 11, information);
    m_mailNote->setContentsMargins(0, 4, 0, 0);
    header->addWidget(m_mailNote);
    infoColumn->addLayout(header);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_quickLook = new PillButton(tr("Quick Look"), PillButton::Style::prominent, information);
    m_quickLook->setObjectName(QStringLiteral("previewQuickLook"));
    m_quickLook->setIcon(QIcon(symbolPixmap(QStringLiteral("eye"), 12, ControlColors::onAccent(), devicePixelRatioF())));
    m_quickLook->setFont(controlFont(12, QFont::DemiBold));
    connect(m_quickLook, &QAbstractButton::clicked, this, [this] {
        // The item is looked up at the click, so this one connection serves whatever item is shown
        // by then.
        if (m_item)
            QuickLookCoordinator::shared().show({m_item->url});
    });
    m_showEmail = new PillButton(tr("Show Email"), PillButton::Style::secondary, information);
    m_showEmail->setObjectName(QStringLiteral("previewShowEmail"));
    m_showEmail->setFont(controlFont(12, QFont::DemiBold));
    connect(m_showEmail, &QAbstractButton::clicked, this, [this] {
        if (m_item && m_item->mail)
            if (const std::optional<QString> link = messageURL(*m_item->mail))
                openMessageURL(*link);
    });
    m_reveal = new SymbolButton(QStringLiteral("arrow.up.forward.app"), 12, 26, information, [] { return ControlColors::primary(); });
    m_reveal->setObjectName(QStringLiteral("previewReveal"));
    m_reveal->setToolTip(tr("Show in File Manager"));
    m_reveal->setAccessibleName(tr("Show in File Manager"));
    connect(m_reveal, &QAbstractButton::clicked, this, [this] {
        if (m_item)
            FileManagerReveal::showItems({m_item->url});
    });
    actions->addWidget(m_quickLook);
    actions->addWidget(m_showEmail);
    actions->addWidget(m_reveal);
    actions->addStretch(1);
    infoColumn->addLayout(actions);
    auto *divider = new Divider(Qt::Horizontal, information);
    divider->setOpacity(0.4);
    infoColumn->addWidget(divider);
    m_metadata = new MetadataView(information);
    infoColumn->addWidget(m_metadata);
    infoColumn->addStretch(1);
    m_scroll->setWidget(information);
    column->addWidget(m_scroll, 1);
    pages->addWidget(m_content);
    pages->setCurrentWidget(m_empty);

    connect(&ICloudStatusService::shared(), &ICloudStatusService::versionChanged, this, [this] {
        // A file downloaded from, or left to, the cloud changes its media area.
        m_mediaPath.clear();
        // buildMedia returns early for an unchanged key, so clearing m_mediaPath is what forces
        // the rebuild. With no item shown the call does nothing.
        buildMedia();
    });
    connect(&platform::DefaultsStore::shared(), &platform::DefaultsStore::valueChanged, this, [this](const QString &key) {
        // Of the settings, only this one affects the panel: it decides whether the reveal button
        // is visible.
        if (key == QLatin1String(FolderMenuRules::kShowFileManagerKey))
            updateInformation();
    });
    m_state = state;
    connectState();
    resolveNow();
}

// Defined here because the header only forward-declares platform::Timer, and the unique_ptr needs
// the complete type to delete it.
PreviewPanel::~PreviewPanel() = default;

AppState *PreviewPanel::app() const
{
    return WrenfoldWindow::appStateOf(this);
}

void PreviewPanel::setState(BrowserState *state)
{
    if (state == m_state)
        return;
    m_state = state;
    connectState();
    // A resolve still pending for the former state would only repeat the one made on the next
    // line.
    m_debounce->stop();
    resolveNow();
}

void PreviewPanel::setKnown(const std::optional<FileItem> &known)
{
    // Only stores the record; it is used from the next resolveNow on.
    m_known = known;
}

void PreviewPanel::connectState()
{
    // On the first call both connections are empty, and disconnecting them has no effect.
    disconnect(m_selectionConnection);
    disconnect(m_itemsConnection);
    // -1 stands for no state, which keeps it apart from a listing with 0 items.
    m_itemCount = m_state ? m_state->items().size() : -1;
    if (!m_state)
        return;
    m_selectionConnection = connect(m_state.data(), &BrowserState::selectionChanged, this, &PreviewPanel::selectionChanged);
    m_itemsConnection = connect(m_state.data(), &BrowserState::itemsChanged, this, &PreviewPanel::itemsChanged);
}

std::optional<QUrl> PreviewPanel::firstSelectedURL() const
{
    if (!m_state)
        return std::nullopt;
    return CompactInfoText::describedURL(FileItem::urls(m_state->selectedItems()), m_state->selection());
}

namespace {

// One version of one file, as the tiles tell them apart: a rename batch that swaps names gives
// a URL another file, with its own date and size.
bool isSameVersion(const FileItem &a, const FileItem &b)
{
    return a.url == b.url && a.isDirectory == b.isDirectory && a.modifiedDate == b.modifiedDate && a.size == b.size;
}

// What a preview's media area was built for: another version of the same path builds anew, and
// so does another file under the path, which may have the size and date of the one before.
QString versionKey(const FileItem &item)
{
    // A file /a/b.txt changed at 5000 ms with 12 bytes gives "/a/b.txt#5000#12" and then the
    // identity part. A missing date or size leaves its field empty, and the # marks keep the
    // fields apart.
    return item.url.path() + u'#' + (item.modifiedDate ? QString::number(item.modifiedDate->toMSecsSinceEpoch()) : QString())
         + u'#' + (item.size ? QString::number(*item.size) : QString()) + listedIdentities::keyPart(item.url);
}

} // namespace

std::optional<FileItem> PreviewPanel::listedItem(const QUrl &url) const
{
    if (!m_state)
        return std::nullopt;
    for (const FileItem &item : m_state->items()) {
        if (item.url == url)
            return item;
    }
    return std::nullopt;
}

bool PreviewPanel::showsAnotherVersion() const
{
    // With nothing shown, or with a URL the pane does not list, there is nothing to compare. The
    // answer is then false, so an item read from the disk is not resolved again on this ground.
    if (!m_firstURL || !m_item)
        return false;
    const std::optional<FileItem> listed = listedItem(*m_firstURL);
    if (!listed)
        return false;
    // Records alike may still be two files: the media area knows which one it was built for.
    return !isSameVersion(*listed, *m_item) || (m_mediaContent && versionKey(*listed) != m_mediaPath);
}

void PreviewPanel::selectionChanged()
{
    // m_firstURL changes only in resolveNow. Going from A to B and back to A within the delay
    // returns here, while the timer started for B still runs and then resolves A once more.
    if (firstSelectedURL() == m_firstURL && !showsAnotherVersion())
        return;
    // One resolve for a burst of arrow presses: 0.16 s after the last change.
    m_debounce->start(kDebounce, [this] { resolveNow(); });
}

// A changed count resolves anew, since files that came or went may give the selected URL a record
// or take it away. With the same count, only another version of the shown file does.
void PreviewPanel::itemsChanged()
{
    const qsizetype count = m_state ? m_state->items().size() : -1;
    // The same count may hold other files under the same names (a rename batch of swaps).
    if (count == m_itemCount && !showsAnotherVersion())
        return;
    m_itemCount = count;
    // A pending debounce stays: it still resolves the selection it was started for.
    resolveNow();
}

void PreviewPanel::resolveNow()
{
    ++m_resolves;
    // Raised by each resolve, also by those that answer at once, so that an older disk read cannot
    // overwrite their result.
    const quint64 generation = ++m_generation;
    m_firstURL = firstSelectedURL();
    if (!m_firstURL) {
        apply(std::nullopt);
        return;
    }
    // A copy for the worker thread, which must not read m_firstURL while this thread may change
    // it.
    const QUrl url = *m_firstURL;
    const std::optional<FileItem> listed = listedItem(url);
    // What the window knew of the item holds only while the listing has that very version.
    if (m_known && m_known->url == url && (!listed || (isSameVersion(*listed, *m_known) && !showsAnotherVersion()))) {
        // Also reached when the pane does not list the URL: no record then contradicts m_known.
        apply(m_known);
        return;
    }
    if (listed) {
        apply(listed);
        return;
    }
    // Last, the disk, off the GUI thread: the URL may be on a server or a dead mount.
    QPointer<PreviewPanel> self(this);
    // The former item stays on screen until the read ends. A read that yields no item leads to the
    // empty state.
    platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [url] { return FileItemReader::fromUrl(url); }),
        this, [self, generation](const std::optional<FileItem> &item) {
            // A read started at generation 5 is dropped if another resolve has made it 6
            // meanwhile.
            if (self && self->m_generation == generation)
                self->apply(item);
        });
}

void PreviewPanel::apply(const std::optional<FileItem> &item)
{
    // Set before anything else, because buildMedia and updateInformation read the item from this
    // member.
    m_item = item;
    // The cast relies on the constructor having installed a QStackedLayout as the panel's own
    // layout.
    auto *pages = static_cast<QStackedLayout *>(layout());
    if (!item) {
        pages->setCurrentWidget(m_empty);
        // Deleted, not just hidden, so that nothing of the former item goes on behind the empty
        // page. Selecting the same file again builds a new widget.
        delete m_mediaContent;
        m_mediaContent = nullptr;
        m_mediaPath.clear();
        m_mediaCase.clear();
        return;
    }
    pages->setCurrentWidget(m_content);
    buildMedia();
    updateInformation();
    m_metadata->setItem(*item);
    updateMediaHeight();
}

void PreviewPanel::buildMedia()
{
    if (!m_item)
        return;
    const FileItem &item = *m_item;
    const QString key = versionKey(item);
    // An unchanged version keeps its widget, so a player is not restarted when the same file is
    // resolved again.
    if (key == m_mediaPath && m_mediaContent)
        return;
    m_mediaPath = key;
    // Deleting the widget also removes it from m_mediaLayout, which therefore holds one content at
    // a time.
    delete m_mediaContent;
    m_mediaContent = nullptr;
    int padding = 8;
    QWidget *content = nullptr;
    // The order of these cases matters. A folder is shown as one whatever its cloud state, and a
    // video that is only in the cloud gets the placeholder, because isCloudOnly is asked before
    // isPlayableMedia.
    if (item.isDirectory) {
        m_mediaCase = QStringLiteral("folder");
        padding = 16;
        auto *thumbnail = new ThumbnailView(LocalCopyPreview::kThumbnailSize);
        thumbnail->setItem(item);
        content = thumbnail;
    } else if (PropertiesFacts::isCloudOnly(item)) {
        m_mediaCase = QStringLiteral("cloud");
        padding = 16;
        content = new QWidget;
        auto *stack = new QVBoxLayout(content);
        stack->setSpacing(12);
        stack->addStretch(1);
        auto *thumbnail = new ThumbnailView(140, content);
        thumbnail->setItem(item);
        stack->addWidget(thumbnail, 0, Qt::AlignHCenter);
        auto *line = new QHBoxLayout;
        auto *icon = new QLabel(content);
        icon->setPixmap(symbolPixmap(QStringLiteral("icloud.and.arrow.down"), 12, ControlColors::secondary(), devicePixelRatioF()));
        auto *text = secondaryLabel(tr("In the cloud — not downloaded"), 11.5, content);
        // secondaryLabel turns wrapping on; between the two stretches a wrapping label could be
        // broken over several lines.
        text->setWordWrap(false);
        line->addStretch(1);
        line->addWidget(icon);
        line->addWidget(text);
        line->addStretch(1);
        stack->addLayout(line);
        stack->addStretch(1);
    } else if (ArchiveBrowser::isEntryURL(item.url)) {
        m_mediaCase = QStringLiteral("archive");
        content = new ArchiveItemPreview(item);
    } else if (isDeviceLocation(item.url)) {
        m_mediaCase = QStringLiteral("device");
        content = new DeviceItemPreview(item);
    } else if (isPlayableMedia(item.url)) {
        m_mediaCase = QStringLiteral("media");
        auto *video = new VideoPreview;
        video->setUrl(item.url);
        content = video;
    } else {
        m_mediaCase = QStringLiteral("quickLook");
        auto *preview = new QuickLookPreview;
        preview->setUrl(item.url);
        content = preview;
    }
    // No margin at the bottom, since the height handle follows directly below.
    m_mediaLayout->setContentsMargins(padding, padding, padding, 0);
    // The content was made without a parent; from here on m_media owns it.
    content->setParent(m_media);
    // A folder's thumbnail is centred at its own size, while an empty alignment lets the other
    // contents fill the area.
    m_mediaLayout->addWidget(content, 1, item.isDirectory ? Qt::AlignCenter : Qt::Alignment());
    m_mediaContent = content;
}

QString PreviewPanel::kindLine(const FileItem &item)
{
    QString line = MetadataView::kindText(item);
    // A folder gets no size even if its record has one. A file of 0 bytes does get one, because
    // the optional is tested and not the number.
    if (!item.isDirectory && item.size)
        line += QStringLiteral(" \u00B7 ") + platform::formattedByteCount(*item.size);
    return line;
}

QString PreviewPanel::kindLine() const
{
    // Reads the label, so the last item's line is still returned while the empty state is shown.
    return m_kind->text();
}

void PreviewPanel::updateInformation()
{
    if (!m_item)
        return;
    const FileItem &item = *m_item;
    m_name->setText(platform::displayText(item.name));
    m_kind->setText(kindLine(item));
    // An attachment not yet downloaded has no content to preview, so the note appears and Quick
    // Look is disabled.
    const bool mailWaiting = item.mail && !item.mail->isDownloaded;
    m_mailNote->setVisible(mailWaiting);
    m_quickLook->setEnabled(!mailWaiting);
    // A mail record alone is not enough: without a link to the message the button would have
    // nothing to open.
    m_showEmail->setVisible(item.mail && messageURL(*item.mail).has_value());
    // A setting that was never stored counts as off.
    const bool showFileManager = platform::DefaultsStore::shared().boolValue(QLatin1String(FolderMenuRules::kShowFileManagerKey)).value_or(false);
    m_reveal->setVisible(showFileManager && item.url.isLocalFile() && FileManagerReveal::reachesAnotherFileManager());
}

bool PreviewPanel::showsEmptyState() const
{
    return static_cast<QStackedLayout *>(layout())->currentWidget() == m_empty;
}

QAbstractButton *PreviewPanel::quickLookButton() const
{
    return m_quickLook;
}
QAbstractButton *PreviewPanel::showEmailButton() const
{
    return m_showEmail;
}
QAbstractButton *PreviewPanel::revealButton() const
{
    return m_reveal;
}

int PreviewPanel::mediaHeightFor(double stored, int panelHeight)
{
    // At least 120, so the bounds cannot cross; in a low panel the media's minimum wins over the
    // room for the information. A panel of 600 allows 420: a stored 500 gives 420 and a stored 50
    // gives 120. A panel of 250 gives 120 for any stored height.
    const double upper = std::max(panelHeight - kInformationRoom, kMinimumMediaHeight);
    return int(std::lround(std::min(std::max(stored, double(kMinimumMediaHeight)), upper)));
}

std::optional<int> PreviewPanel::fixedMediaHeight() const
{
    const AppState *app = this->app();
    // Without a window state or a stored height the layout decides.
    if (!app || !app->previewMediaHeight())
        return std::nullopt;
    return mediaHeightFor(*app->previewMediaHeight(), height());
}

void PreviewPanel::updateMediaHeight()
{
    const std::optional<int> fixed = fixedMediaHeight();
    if (fixed) {
        m_media->setFixedHeight(*fixed);
    } else {
        // setFixedHeight sets both the minimum and the maximum, so both must be released for the
        // area to follow the layout again.
        m_media->setMinimumHeight(0);
        m_media->setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

void PreviewPanel::resizeEvent(QResizeEvent *event)
{
    SurfaceBackground::resizeEvent(event);
    // The upper bound depends on the panel's height. The stored height itself is not changed: 400
    // becomes 320 in a panel of 500 and is 400 again at 600.
    updateMediaHeight();
}

void PreviewPanel::showEvent(QShowEvent *event)
{
    SurfaceBackground::showEvent(event);
    if (AppState *app = this->app()) {
        // One connection per window: every panel of the window shares the height.
        connect(app, &AppState::previewMediaHeightChanged, this, &PreviewPanel::updateMediaHeight, Qt::UniqueConnection);
    }
    // The height may have changed while the panel was hidden or not yet connected, so it is
    // applied at each show.
    updateMediaHeight();
}

} // namespace wf
