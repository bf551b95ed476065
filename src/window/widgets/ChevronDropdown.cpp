#include "window/widgets/ChevronDropdown.h"

#include "model/BulkDirectoryReader.h"
#include "operations/widgets/TransferGauges.h"
#include "platform/Collation.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "views/SymbolPixmap.h"
#include "window/CrumbRole.h"
#include "window/widgets/ContextMenuPanel.h"
#include "window/widgets/TrailingCrumbsLayout.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtGui/QHideEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QCursor>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <mutex>
#include <numeric>

#include <fcntl.h>
#include <dirent.h>
#include <sys/stat.h>

namespace wf {

namespace {

constexpr int kChevronPoints = 9;

// ---- The listing -------------------------------------------------------------------------

struct ListingOverride {
    std::mutex lock;
    std::function<QList<QUrl>(const QUrl &)> listing;
};

ListingOverride &listingOverride()
{
    static ListingOverride shared;
    return shared;
}

QList<QUrl> runListing(const QUrl &parent)
{
    std::function<QList<QUrl>(const QUrl &)> listing;
    {
        ListingOverride &override = listingOverride();
        std::lock_guard guard(override.lock);
        listing = override.listing;
    }
    return listing ? listing(parent) : ChevronDropdownContent::loadSubfolders(parent);
}

// Whether an entry the file system gave no type for is a folder itself (not a link to one).
bool isFolderAt(int dirFd, const char *name)
{
    struct statx status {};
    return ::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &status) == 0
           && (status.stx_mask & STATX_TYPE) && S_ISDIR(status.stx_mode);
}

// ---- The rows ----------------------------------------------------------------------------

class SubfolderListModel : public QAbstractListModel
{
public:
    SubfolderListModel(const QList<QUrl> &urls, const std::optional<QUrl> &current, QObject *parent)
        : QAbstractListModel(parent)
        , m_urls(urls)
    {
        m_names.reserve(urls.size());
        for (int row = 0; row < urls.size(); ++row) {
            const QString path = platform::localPathOrEmpty(urls[row]);
            m_names.append(platform::displayText(platform::lastPathComponent(path)));
            if (current && platform::canonicalUrl(*current) == urls[row])
                m_current = row;
        }
    }

    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(m_urls.size()); }
    /// The row of the folder on the pane's path; -1 when none is listed.
    int currentRow() const { return m_current; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_urls.size())
            return {};
        switch (role) {
        case Qt::DisplayRole: return m_names[index.row()];
        case Qt::UserRole: return m_urls[index.row()];
        case ChevronDropdownRow::kIsCurrentRole: return index.row() == m_current;
        // Read out as checked: the folder on the pane's path. The delegate draws its own mark.
        case Qt::CheckStateRole: return index.row() == m_current ? QVariant(Qt::Checked) : QVariant();
        default: return {};
        }
    }

private:
    QList<QUrl> m_urls;
    QStringList m_names;
    int m_current = -1;
};

// The rows on a clear ground, padded 8 px inside their scroll area. The keyboard's current
// row is the highlighted one, and the pointer moves it: one highlight. Return, Enter and Space
// pick the current row; the arrows, Home, End and the first letters of a name move it.
class SubfolderListView : public QListView
{
public:
    std::function<void(const QModelIndex &)> onPick;

    explicit SubfolderListView(QWidget *parent)
        : QListView(parent)
    {
        setObjectName(QStringLiteral("chevronDropdownList"));
        setFrameShape(QFrame::NoFrame);
        setViewportMargins(8, 8, 8, 8);
        setUniformItemSizes(true);
        setSelectionMode(QAbstractItemView::NoSelection);
        setFocusPolicy(Qt::StrongFocus);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        setMouseTracking(true);
        viewport()->setAttribute(Qt::WA_Hover);
        setAttribute(Qt::WA_TranslucentBackground);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        QPalette clear = palette();
        clear.setColor(QPalette::Base, Qt::transparent);
        clear.setColor(QPalette::Window, Qt::transparent);
        setPalette(clear);
        connect(this, &QAbstractItemView::entered, this, [this](const QModelIndex &index) {
            // The pointer's row is not scrolled to: only the keys' are.
            setAutoScroll(false);
            setCurrentIndex(index);
            setAutoScroll(true);
        });
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // A space in the middle of a typed name goes on with the name.
        const bool typing = m_typed.isValid() && m_typed.elapsed() < QApplication::keyboardInputInterval();
        switch (event->key()) {
        case Qt::Key_Space:
            if (typing)
                break;
            [[fallthrough]];
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                event->accept();
                if (currentIndex().isValid() && onPick)
                    onPick(currentIndex());
                return;
            }
            break;
        default:
            break;
        }
        if (!event->text().isEmpty() && event->text().front().isPrint())
            m_typed.start();
        QListView::keyPressEvent(event);
    }

    bool viewportEvent(QEvent *event) override
    {
        if (event->type() == QEvent::Leave) {
            setAutoScroll(false);
            setCurrentIndex(QModelIndex());
            setAutoScroll(true);
        }
        return QListView::viewportEvent(event);
    }

private:
    QElapsedTimer m_typed;
};

QLabel *secondaryLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(controlFont(12));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ControlColors::secondary());
    label->setPalette(palette);
    return label;
}

} // namespace

// ---- ChevronDropdown ---------------------------------------------------------------------

ChevronDropdown::ChevronDropdown(QUrl parent, std::optional<QUrl> currentSibling, SubfolderAction onSelect,
                                 QWidget *parentWidget)
    : QAbstractButton(parentWidget)
    , m_parent(std::move(parent))
    , m_currentSibling(std::move(currentSibling))
    , m_onSelect(std::move(onSelect))
{
    setObjectName(QStringLiteral("breadcrumb.chevron"));
    prepareSymbol(QStringLiteral("chevron.right"), kChevronPoints, devicePixelRatioF());
    setFixedSize(kWidth, kHeight);
    // Reached with Tab, like the crumbs beside it; Space opens the menu.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
    //: The chevron of the address bar as assistive tools read it; %1 is the folder it lists
    setAccessibleName(tr("Subfolders of %1").arg(platform::displayText(platform::lastPathComponent(platform::localPathOrEmpty(m_parent)))));
    TrailingCrumbsLayout::setRole(this, CrumbRole::Kind::chevron);
    connect(this, &QAbstractButton::clicked, this, &ChevronDropdown::open);
}

void ChevronDropdown::open()
{
    // From the keyboard the menu hangs under the chevron, from the pointer where it is.
    const QPoint point = hasFocus() && !underMouse() ? mapToGlobal(QPoint(0, height())) : QCursor::pos();
    QTimer::singleShot(0, this, [this, point] { present(point); });
}

void ChevronDropdown::present(const QPoint &globalPoint)
{
    auto *content = new ChevronDropdownContent(m_parent, m_currentSibling, dismissAndSelect(m_onSelect));
    ContextMenuPanel::shared().show(content, globalPoint, false, this);
}

SubfolderAction ChevronDropdown::dismissAndSelect(SubfolderAction onSelect)
{
    // The action outlives the chevron: the pick may come after the bar rebuilt its crumbs.
    return [onSelect = std::move(onSelect)](const QUrl &url) {
        ContextMenuPanel::shared().dismiss();
        if (onSelect)
            onSelect(url);
    };
}

void ChevronDropdown::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    const QPixmap chevron = symbolPixmap(QStringLiteral("chevron.right"), kChevronPoints, ControlColors::secondary(), ratio);
    const QSizeF size = chevron.deviceIndependentSize();
    painter.setOpacity(m_hovered ? 1.0 : 0.55);
    painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), chevron);
}

void ChevronDropdown::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ChevronDropdown::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// ---- ChevronDropdownContent --------------------------------------------------------------

ChevronDropdownContent::ChevronDropdownContent(QUrl parent, std::optional<QUrl> currentSibling,
                                               SubfolderAction onSelect, QWidget *parentWidget)
    : MenuSurface(14, parentWidget)
    , m_parent(std::move(parent))
    , m_currentSibling(std::move(currentSibling))
    , m_onSelect(std::move(onSelect))
{
    setObjectName(QStringLiteral("chevronDropdownContent"));
    //: The subfolder menu of the address bar as assistive tools read it; %1 is the folder
    setAccessibleName(tr("Subfolders of %1").arg(platform::displayText(platform::lastPathComponent(platform::localPathOrEmpty(m_parent)))));
    setFixedWidth(kWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *loading = new QWidget(this);
    loading->setObjectName(QStringLiteral("chevronDropdownLoading"));
    auto *row = new QHBoxLayout(loading);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    row->addWidget(new SmallSpinner(loading));
    row->addWidget(secondaryLabel(tr("Loading…"), loading));
    row->addStretch(1);
    replaceBody(loading);
    startListing();
}

ChevronDropdownContent::~ChevronDropdownContent()
{
    m_token.cancel();
}

void ChevronDropdownContent::setListingForTesting(std::function<QList<QUrl>(const QUrl &)> listing)
{
    ListingOverride &override = listingOverride();
    std::lock_guard guard(override.lock);
    override.listing = std::move(listing);
}

void ChevronDropdownContent::startListing()
{
    const platform::CancelToken token = m_token;
    platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [parent = m_parent, token] {
        return token.isCancelled() ? QList<QUrl>() : runListing(parent);
    }), this, [this, token](const QList<QUrl> &siblings) {
        if (!token.isCancelled())
            showListing(siblings);
    });
}

void ChevronDropdownContent::showEvent(QShowEvent *event)
{
    MenuSurface::showEvent(event);
    // A listing that came before the menu showed: its list takes the keyboard now.
    if (m_list)
        m_list->setFocus(Qt::PopupFocusReason);
}

void ChevronDropdownContent::hideEvent(QHideEvent *event)
{
    // The panel closed: this menu is done, and a listing still running writes nothing.
    m_token.cancel();
    MenuSurface::hideEvent(event);
}

void ChevronDropdownContent::replaceBody(QWidget *body)
{
    if (m_body) {
        layout()->removeWidget(m_body);
        m_body->deleteLater();
    }
    m_body = body;
    layout()->addWidget(body);
}

void ChevronDropdownContent::showListing(const QList<QUrl> &siblings)
{
    m_siblings = siblings;
    m_loading = false;
    if (siblings.isEmpty()) {
        QLabel *none = secondaryLabel(tr("No subfolders"), this);
        none->setObjectName(QStringLiteral("chevronDropdownEmpty"));
        none->setContentsMargins(14, 14, 14, 14);
        replaceBody(none);
    } else {
        auto *list = new SubfolderListView(this);
        list->setItemDelegate(new ChevronDropdownRow(list));
        auto *model = new SubfolderListModel(siblings, m_currentSibling, list);
        list->setModel(model);
        list->setAccessibleName(accessibleName());
        const qsizetype rows = siblings.size();
        list->setFixedHeight(int(std::min<qsizetype>(kMaxListHeight, kRowPitch * rows + 16)));
        list->setVerticalScrollBarPolicy(rows > kRowsWithoutScrollBar ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        const auto pick = [this](const QModelIndex &index) {
            if (m_onSelect)
                m_onSelect(index.data(Qt::UserRole).toUrl());
        };
        connect(list, &QListView::clicked, this, pick);
        list->onPick = pick;
        // The keys start from the folder on the pane's path, else from nothing (the first
        // Down takes the first row): no row is made current just by the list taking the focus.
        list->setCurrentIndex(model->currentRow() >= 0 ? model->index(model->currentRow(), 0) : QModelIndex());
        m_list = list;
        replaceBody(list);
        // The menu is open: the list takes its keyboard (shown first: the layout would show it
        // only at the next turn, and a hidden widget takes no focus).
        if (isVisible()) {
            list->show();
            list->setFocus(Qt::PopupFocusReason);
        }
    }
    // Standing alone (a test's grab) the content sizes itself; in the panel, the panel's
    // fixed-size layout follows it.
    adjustSize();
}

QList<QUrl> ChevronDropdownContent::loadSubfolders(const QUrl &parent)
{
    // Only local folders: a URL without a path must not fall back to the current folder.
    const QString localPath = platform::localPathOrEmpty(parent);
    if (!parent.isLocalFile() || localPath.isEmpty())
        return {};
    const QString folderPath = platform::canonicalPath(localPath);
    // The folder itself may be reached through a link (the pane went into one); what lies
    // inside is never followed.
    std::expected<BulkDirectoryReader::Folder, BulkDirectoryReader::Error> folder =
        BulkDirectoryReader::open(folderPath, BulkDirectoryReader::PathLink::Follow);
    if (!folder)
        return {};
    BulkDirectoryReader reader;
    QStringList names;
    const int fd = folder->fd();
    const auto read = reader.readNames(fd, [&](std::string_view name, unsigned char dType) {
        if (name.empty() || name.front() == '.')
            return true;
        if (dType == DT_DIR || (dType == DT_UNKNOWN && isFolderAt(fd, name.data())))
            names.append(platform::pathFromNative(name.data(), qsizetype(name.size())));
        return true;
    });
    if (!read)
        return {};

    platform::CollationKeys keys;
    keys.reserve(names.size(), std::accumulate(names.cbegin(), names.cend(), qsizetype(0),
                                               [](qsizetype sum, const QString &name) { return sum + name.size(); }));
    for (const QString &name : std::as_const(names))
        keys.append(platform::displayText(name));
    std::vector<qsizetype> order(std::size_t(names.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const std::weak_ordering byKey = keys.compare(a, keys, b);
        // Names equal to the collation ("a" and "A") keep one order from run to run.
        return byKey != 0 ? byKey < 0 : names[a] < names[b];
    });

    const QString prefix = folderPath == QLatin1String("/") ? folderPath : folderPath + QLatin1Char('/');
    QList<QUrl> urls;
    urls.reserve(names.size());
    for (const qsizetype index : order)
        urls.append(platform::fileUrl(prefix + names[index]));
    return urls;
}

// ---- ChevronDropdownRow ------------------------------------------------------------------

QSize ChevronDropdownRow::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), kRowHeight + kSpacing};
}

void ChevronDropdownRow::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool current = index.data(kIsCurrentRole).toBool();
    // The highlight is the list's current row, which the pointer and the keys move alike.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const bool highlighted = view ? view->currentIndex() == index : option.state.testFlag(QStyle::State_MouseOver);
    const bool filled = current || highlighted;
    const QRectF row(option.rect.x(), option.rect.y(), option.rect.width(), kRowHeight);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (filled) {
        QPainterPath shape;
        shape.addRoundedRect(row, 7, 7);
        painter->fillPath(shape, ControlColors::accent());
    }
    const QColor onFill = ControlColors::onAccent();
    qreal x = row.x() + 8;
    const auto drawSymbol = [&](const QString &symbol, int points, qreal frameWidth, const QColor &color) {
        const QPixmap pixmap = symbolPixmap(symbol, points, color, ratio);
        const QSizeF size = pixmap.deviceIndependentSize();
        painter->drawPixmap(QPointF(x + (frameWidth - size.width()) / 2, row.center().y() - size.height() / 2), pixmap);
        x += frameWidth + 7;
    };
    if (current)
        drawSymbol(QStringLiteral("checkmark"), 10, 12, onFill);
    else
        x += 12 + 7;
    drawSymbol(QStringLiteral("folder.fill"), 13, 16, filled ? onFill : ControlColors::accent());

    const QFont font = controlFont(12.5, current ? QFont::DemiBold : QFont::Medium);
    painter->setFont(font);
    painter->setPen(filled ? onFill : ControlColors::primary());
    // At least 6 px stay clear after the name, then the side padding.
    const QRectF text(x, row.y(), std::max<qreal>(0, row.right() - 8 - 6 - x), row.height());
    const QString name = QFontMetricsF(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, text.width());
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, name);
    painter->restore();
}

} // namespace wf
