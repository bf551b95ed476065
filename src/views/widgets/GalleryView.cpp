#include "views/widgets/GalleryView.h"

#include "app/AppState.h"
#include "settings/CommandID.h"
#include "browser/BrowserState.h"
#include "browser/InspectorBridge.h"
#include "browser/widgets/BrowserView.h"
#include "inspect/widgets/PreviewResizeHandle.h"
#include "inspect/widgets/QuickLookPreview.h"
#include "inspect/widgets/VideoPreview.h"
#include "model/locations/LocationPredicates.h"
#include "platform/DefaultsStore.h"
#include "settings/KeyboardShortcutBinding.h"
#include "settings/ShortcutSettings.h"
#include "ui/ControlColors.h"
#include "views/GalleryPreviewCache.h"
#include "views/widgets/FileViewMenus.h"
#include "views/widgets/GalleryFilmstrip.h"
#include "views/widgets/GalleryInfoPanel.h"
#include "views/widgets/GalleryPreview.h"
#include "views/widgets/PaneKeyboard.h"
#include "views/widgets/RightClickCatcher.h"
#include "window/widgets/BrowserHeader.h"
#include "window/widgets/EnvironmentValues.h"
#include "window/widgets/FilterChipsBar.h"

#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

/// The box a file's own preview stands in on the stage: a rounded rectangle in the text colour
/// at 0.18, the preview inset 1.
class QuickLookBox : public QWidget
{
public:
    QuickLookBox(const QUrl &url, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("galleryQuickLookBox"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(1, 1, 1, 1);
        auto *preview = new QuickLookPreview(this);
        preview->setUrl(url);
        layout->addWidget(preview);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(box, ControlColors::withOpacity(ControlColors::primary(), 0.18));
    }
};

qsizetype indexOf(const DisplayedListing &items, const QUrl &url)
{
    for (qsizetype at = 0; at < items.size(); ++at)
        if (items[at].url == url)
            return at;
    return -1;
}

AppState *windowOf(const BrowserState *state)
{
    return state ? qobject_cast<AppState *>(state->host()) : nullptr;
}

} // namespace

GalleryView::GalleryView(BrowserState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("galleryView"));
    setFocusPolicy(Qt::StrongFocus);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new BrowserHeader(state, false, std::nullopt, this);
    m_chips = new FilterChipsBar(state, std::nullopt, this);
    column->addWidget(m_header);
    column->addWidget(m_chips);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 12, 12, 12);
    body->setSpacing(12);
    m_stage = new QWidget(this);
    m_stage->setObjectName(QStringLiteral("galleryStage"));
    m_stageLayout = new QVBoxLayout(m_stage);
    m_stageLayout->setContentsMargins(16, 16, 16, 16);
    body->addWidget(m_stage, 1);
    m_filmstrip = new GalleryFilmstrip(state, this);
    m_filmstrip->onShowMenu = [this](const FileItem &item) { showContextMenu(item); };
    body->addWidget(m_filmstrip);
    column->addLayout(body, 1);
    m_row->addLayout(column, 1);

    new RightClickCatcher(m_stage, [this] {
        if (const std::optional<FileItem> item = currentItem())
            showContextMenu(*item);
    });

    installPaneFocusObserver(this);
    if (state) {
        const auto changes = {
            &BrowserState::itemsChanged, &BrowserState::itemsRevisionChanged, &BrowserState::listedURLChanged,
            &BrowserState::selectionChanged, &BrowserState::sortKeyChanged, &BrowserState::sortAscendingChanged,
            &BrowserState::secondarySortKeyChanged, &BrowserState::secondarySortAscendingChanged,
            &BrowserState::searchIsRankedChanged, &BrowserState::keepFoldersOnTopChanged, &BrowserState::isSearchingChanged,
            &BrowserState::searchQueryChanged, &BrowserState::kindFilterChanged, &BrowserState::mailFilterChanged,
            &BrowserState::showPreviewChanged,
        };
        for (const auto change : changes)
            connect(state, change, this, &GalleryView::refresh);
        connect(state, &BrowserState::selectionChanged, this, &GalleryView::centreCurrent);
        connect(state, &BrowserState::revealTargetChanged, this, &GalleryView::revealTargetChanged);
        if (AppState *app = windowOf(state))
            connect(app, &AppState::galleryInfoWidthChanged, this, [this] {
                if (m_info)
                    if (const AppState *window = windowOf(m_state))
                        m_info->setFixedWidth(int(window->galleryInfoWidth()));
            });
    }
    refresh();
    applyEnvironment();
}

GalleryView::~GalleryView() = default;

BrowserHeader *GalleryView::header() const
{
    return m_header;
}

FilterChipsBar *GalleryView::chipsBar() const
{
    return m_chips;
}

GalleryPreview *GalleryView::preview() const
{
    return qobject_cast<GalleryPreview *>(m_stageContent);
}

std::optional<FileItem> GalleryView::currentItem() const
{
    if (!m_state)
        return std::nullopt;
    const DisplayedListing items = m_state->filteredItems();
    if (items.isEmpty())
        return std::nullopt;
    // The first selected item in display order, so that the choice is stable and visible.
    const ItemURLSet selection(m_state->selection());
    if (!selection.isEmpty())
        for (const FileItem &item : items)
            if (selection.contains(item.url))
                return item;
    return items.constFirst();
}

QList<FileItem> GalleryView::neighbors(const FileItem &item) const
{
    if (!m_state)
        return {};
    const DisplayedListing items = m_state->filteredItems();
    const qsizetype at = indexOf(items, item.url);
    if (at < 0)
        return {};
    QList<FileItem> result;
    for (const qsizetype offset : {-2, -1, 1, 2})
        if (at + offset >= 0 && at + offset < items.size())
            result.append(items[at + offset]);
    return result;
}

void GalleryView::step(int delta)
{
    if (!m_state)
        return;
    const DisplayedListing items = m_state->filteredItems();
    if (items.isEmpty())
        return;
    qsizetype at = 0;
    if (const std::optional<FileItem> current = currentItem())
        at = std::max<qsizetype>(0, indexOf(items, current->url));
    const qsizetype next = std::clamp<qsizetype>(at + delta, 0, items.size() - 1);
    m_state->setSelection({items[next].url});
}

bool GalleryView::handleKeyPress(QKeyEvent *event)
{
    if (!m_state)
        return false;
    // Typing belongs to the rename field while a name is being edited.
    if (m_state->renamingURL())
        return false;
    const std::optional<KeyboardShortcutBinding> binding = KeyboardShortcutBinding::fromEvent(*event);
    if (!binding)
        return false;
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held == Qt::NoModifier && (event->key() == Qt::Key_Right || event->key() == Qt::Key_Left)) {
        step(event->key() == Qt::Key_Right ? 1 : -1);
        return true;
    }
    if (BrowserView::handleShortcutKey(*binding, *m_state))
        return true;
    const std::optional<FileItem> item = currentItem();
    if (!item)
        return false;
    // These act on the item shown, even when the selection is empty or holds others.
    if (const std::optional<CommandID> command = ShortcutSettings::shared().commandBoundTo(*binding)) {
        switch (*command) {
        case CommandID::openSelection:
            m_state->open(*item);
            return true;
        case CommandID::quickLook:
            InspectorBridge::showQuickLook({item->url}, m_state);
            return true;
        case CommandID::rename:
            m_state->setSelection({item->url});
            m_state->renameSelection();
            return true;
        default:
            break;
        }
    }
    return BrowserView::handlePlainKey(*binding, *m_state);
}

void GalleryView::showContextMenu(const FileItem &item)
{
    const QPoint at = QCursor::pos();
    QTimer::singleShot(0, this, [this, item, at] { FileViewMenus::showItemMenuAt(m_state, item, at); });
}

void GalleryView::saveInfoWidth()
{
    if (const AppState *app = windowOf(m_state))
        platform::DefaultsStore::shared().setDouble(QString::fromLatin1(kInfoWidthKey), app->galleryInfoWidth());
}

GalleryView::Stage GalleryView::stageFor(const std::optional<FileItem> &item)
{
    if (!item)
        return Stage::empty;
    if (!item->isDirectory && item->url.isLocalFile() && !GalleryPreviewCache::isImage(item->url))
        return isPlayableMedia(item->url) ? Stage::video : Stage::quickLook;
    return Stage::preview;
}

void GalleryView::setTimeSource(std::shared_ptr<platform::TimeSource> time)
{
    m_filmstrip->setTimeSource(std::move(time));
}

void GalleryView::refresh()
{
    if (!m_state)
        return;
    const DisplayedListing items = m_state->filteredItems();
    // A new listing: the keyboard comes to the gallery at the next turn, as to the other views.
    if (m_keyboardURL != m_state->listedURL()) {
        m_keyboardURL = m_state->listedURL();
        QTimer::singleShot(0, this, [this] {
            if (m_state)
                claimPaneKeyboard(this, 10, m_state, false);
        });
    }
    if (m_state->displayedRevision() != m_listedRevision) {
        m_listedRevision = m_state->displayedRevision();
        m_filmstrip->setItems(items);
    }
    const std::optional<FileItem> item = currentItem();
    m_filmstrip->setCurrent(item ? std::optional<QUrl>(item->url) : std::nullopt);
    refreshStage(item);
    refreshPanel(item);
}

void GalleryView::refreshStage(const std::optional<FileItem> &item)
{
    const Stage kind = stageFor(item);
    const QString path = item ? item->url.path() : QString();
    // The preview follows the item in place; a file's own preview is made anew for another path.
    const bool keep = m_stageContent && kind == m_stageKind && (kind == Stage::preview || path == m_stagePath);
    if (!keep) {
        delete m_stageContent;
        m_stageContent = nullptr;
        switch (kind) {
        case Stage::empty:
            break;
        case Stage::preview:
            m_stageContent = new GalleryPreview(m_stage);
            break;
        case Stage::quickLook:
            m_stageContent = new QuickLookBox(item->url, m_stage);
            break;
        case Stage::video: {
            auto *video = new VideoPreview(m_stage);
            video->setUrl(item->url);
            video->setObjectName(QStringLiteral("galleryVideo"));
            m_stageContent = video;
            break;
        }
        }
        if (m_stageContent)
            m_stageLayout->addWidget(m_stageContent);
    }
    m_stageKind = kind;
    m_stagePath = path;
    if (auto *picture = preview())
        picture->setItem(*item, neighbors(*item));
}

void GalleryView::refreshPanel(const std::optional<FileItem> &item)
{
    const bool shows = item && m_state && m_state->showPreview();
    if (!shows) {
        delete m_handle;
        m_handle = nullptr;
        delete m_info;
        m_info = nullptr;
        return;
    }
    AppState *app = windowOf(m_state);
    if (!m_handle) {
        const QPointer<AppState> window(app);
        m_handle = new PreviewResizeHandle(
            [window] { return window ? window->galleryInfoWidth() : 300.0; },
            [window](double width) {
                if (window)
                    window->setGalleryInfoWidth(width);
            },
            {kInfoMinimumWidth, kInfoMaximumWidth}, true, [this] { saveInfoWidth(); }, this);
        m_handle->setFixedWidth(PreviewResizeHandle::handleWidth);
        m_row->addWidget(m_handle);
    }
    if (!m_info) {
        m_info = new GalleryInfoPanel(*item, m_state, this);
        m_row->addWidget(m_info);
    } else {
        m_info->setItem(*item);
    }
    m_info->setFixedWidth(int(app ? app->galleryInfoWidth() : 300.0));
}

void GalleryView::centreCurrent()
{
    if (const std::optional<FileItem> item = currentItem())
        m_filmstrip->centre(item->url);
}

void GalleryView::revealTargetChanged()
{
    if (!m_state || !m_state->revealTarget())
        return;
    m_filmstrip->centre(*m_state->revealTarget());
    QTimer::singleShot(0, this, [pane = m_state] {
        if (pane)
            pane->setRevealTarget(std::nullopt);
    });
}

bool GalleryView::event(QEvent *event)
{
    if (event->type() == EnvironmentChangeEvent::eventType())
        applyEnvironment();
    return QWidget::event(event);
}

void GalleryView::keyPressEvent(QKeyEvent *event)
{
    if (handleKeyPress(event))
        event->accept();
    else
        event->ignore();
}

void GalleryView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (AppState *app = windowOf(m_state))
        app->focusPaneShowing(m_state);
}

void GalleryView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // After the strip's first layout, so that the cell can be placed in its middle.
    QTimer::singleShot(0, this, &GalleryView::centreCurrent);
}

void GalleryView::applyEnvironment()
{
    const bool bars = EnvironmentValues::showsPaneBars(this);
    for (QWidget *bar : {static_cast<QWidget *>(m_header.data()), static_cast<QWidget *>(m_chips.data())})
        if (bar)
            bar->setVisible(bars);
}

} // namespace wf
