#include "settings/widgets/SettingsRoot.h"

#include "BrandCard.h"
#include "SettingsPages.h"
#include "SettingsSidebarDelegate.h"
#include "SettingsSidebarModel.h"
#include "settings/SettingsRouter.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlAccessibility.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ListItemAccessibility.h"
#include "ui/widgets/ListRowsAccessibility.h"
#include "ui/widgets/SurfaceBackground.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "ui/widgets/ThemedRoot.h"
#include "views/SymbolPixmap.h"
#include "views/widgets/OverlayScrollerStyle.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ClearButton.h"

#include <QtCore/QScopedValueRollback>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtGui/QShortcut>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

constexpr int kCardRadius = 14;
constexpr int kOuterPadding = 10;
constexpr int kColumnSideMargin = 28;
// Until the window system tells it, a frame is taken to be a title bar and thin borders.
constexpr QMargins kAssumedFrame{4, 40, 4, 4};

/// The sidebar's surface with rounded corners, in the colours of a sidebar surface: the theme's
/// sidebar colour, else the system material. (The settings window lies on no backdrop.)
class SidebarCard : public SurfaceBackground
{
public:
    explicit SidebarCard(QWidget *parent = nullptr) : SurfaceBackground(Kind::sidebar, parent) { }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const std::optional<ThemeColors> colors = ThemeService::shared().colors();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors ? colors->sidebar : systemMaterial(Kind::sidebar));
        painter.drawRoundedRect(QRectF(rect()), kCardRadius, kCardRadius);
    }
};

} // namespace

SettingsRoot::SettingsRoot(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("settings.window"));
    // The desktop's title bar adds the app's name after the title, as it does for every window.
    setWindowTitle(tr("Settings", "Title of the settings window; the app's name follows it in the title bar"));
    setAccessibleRole(this, QAccessible::Window);
    resize(kWidth, kHeight);

    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(kOuterPadding, kOuterPadding, 0, 0);
    row->setSpacing(0);
    auto *sidebarHolder = new QVBoxLayout;
    sidebarHolder->setContentsMargins(0, 0, 0, kOuterPadding);
    sidebarHolder->addWidget(makeSidebar());
    row->addLayout(sidebarHolder);
    row->addWidget(makeDetail(), 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ThemedRoot(content, false));
    followTheme(this);

    setTabOrder(m_search, m_list);
    setTabOrder(m_list, m_brand);

    auto *find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        m_search->setFocus(Qt::ShortcutFocusReason);
        m_search->selectAll();
    });
    auto *close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    close->setContext(Qt::WindowShortcut);
    connect(close, &QShortcut::activated, this, &QWidget::close);

    refilter();
    setSelection(SettingsSection::general);
    connect(&SettingsRouter::shared(), &SettingsRouter::requestedChanged, this, [this] {
        if (isVisible())
            serveRequest();
    });
}

QWidget *SettingsRoot::makeSidebar()
{
    auto *card = new SidebarCard;
    card->setObjectName(QStringLiteral("settings.sidebar"));
    // Its full width wherever the window has room; on a small screen at a large font it gives
    // some of it up, so that a column of rows still fits beside it.
    card->setMinimumWidth(kNarrowSidebarWidth);
    card->setMaximumWidth(kSidebarWidth);
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(0);

    m_search = new QLineEdit(card);
    m_search->setObjectName(QStringLiteral("settings.search"));
    m_search->setPlaceholderText(tr("Search", "Placeholder for the settings search field"));
    m_search->setAccessibleName(tr("Search", "Placeholder for the settings search field"));
    enableNamedClearButton(m_search);
    m_search->setFont(controlFont(12));
    m_search->installEventFilter(this);
    connect(m_search, &QLineEdit::textChanged, this, &SettingsRoot::refilter);
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(10, 0, 10, 2);
    searchRow->addWidget(m_search);
    column->addLayout(searchRow);

    m_model = new SettingsSidebarModel([](SettingsSection section) { return SettingsPages::needsAttention(section); }, this);
    SettingsPages::onAttentionChanged(m_model, [model = m_model] { model->attentionChanged(); });
    m_list = new QListView(card);
    readListAsRows(m_list);
    m_list->setObjectName(QStringLiteral("settings.sections"));
    m_list->setAccessibleName(tr("Sections", "Accessibility label of the settings window's list of sections"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new SettingsSidebarDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    m_list->setAttribute(Qt::WA_Hover);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { listCurrentChanged(current); });
    // The current row may be selected after it became current (the search's Down key), and a
    // screen reader selects a row without making it current at all: the page follows the
    // selected row.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { listSelectionChanged(); });
    keepCurrentRowWhileFocused(m_list);
    auto *listRow = new QHBoxLayout;
    listRow->setContentsMargins(10, 6, 10, 0);
    listRow->addWidget(m_list);
    column->addLayout(listRow, 1);

    m_brand = new BrandCard([this] { setSelection(SettingsSection::about); }, card);
    auto *brandRow = new QHBoxLayout;
    brandRow->setContentsMargins(10, 8, 10, 8);
    brandRow->addWidget(m_brand);
    column->addLayout(brandRow);
    return card;
}

QWidget *SettingsRoot::makeDetail()
{
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("settings.detail"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    useOverlayScrollers(m_scroll);
    m_scroll->setFocusPolicy(Qt::NoFocus); // Tab goes from the brand card into the page
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);

    auto *inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto *centring = new QHBoxLayout(inner);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->addStretch(1);
    m_column = new QWidget(inner);
    m_column->setObjectName(QStringLiteral("settings.column"));
    m_column->setMaximumWidth(kColumnWidth);
    m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(kColumnSideMargin, 14, kColumnSideMargin, 32);
    m_columnLayout->setSpacing(0);
    m_columnLayout->addStretch(1);
    centring->addWidget(m_column, 100);
    centring->addStretch(1);
    m_scroll->setWidget(inner);
    return m_scroll;
}

void SettingsRoot::setSelection(SettingsSection section)
{
    if (m_page && section == m_selection) {
        showSelectionInList();
        return;
    }
    m_selection = section;
    if (m_page) {
        // Dropped after the event that replaced it: that event may have come from inside it.
        QWidget *old = m_page;
        m_columnLayout->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    m_page = SettingsPages::make(section);
    m_page->setParent(m_column);
    m_columnLayout->insertWidget(0, m_page);
    m_page->show();
    m_brand->setSelected(section == SettingsSection::about);
    showSelectionInList();
    m_scroll->verticalScrollBar()->setValue(0);
    updateMinimumSize();
    Q_EMIT selectionChanged(section);
}

void SettingsRoot::updateMinimumSize()
{
    // The scroll area leaves the column's width to the column; a narrower window would cut
    // the rows' controls off on the right.
    const int scrollBar = m_scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
    const int columnWidth = m_column->minimumSizeHint().width();
    const int pageWidth = m_page ? m_page->minimumSizeHint().width() + 2 * kColumnSideMargin : 0;
    m_scroll->setMinimumWidth(std::max(columnWidth, pageWidth) + scrollBar);
    QSize minimum = layout()->minimumSize();
    if (const QScreen *shownOn = screen())
        minimum.setHeight(std::min(minimum.height(), int(shownOn->availableGeometry().height() * kMaximumMinimumHeightShare)));
    setMinimumSize(minimum);
}

QRect SettingsRoot::placement(const QRect &available, QSize preferred, QSize minimum, const QMargins &frame)
{
    const QSize inside = preferred.boundedTo(available.size().shrunkBy(frame)).expandedTo(minimum);
    const QSize outside = inside.grownBy(frame);
    QPoint corner = available.topLeft() + QPoint((available.width() - outside.width()) / 2, (available.height() - outside.height()) / 2);
    corner.setX(std::max(corner.x(), available.left()));
    corner.setY(std::max(corner.y(), available.top()));
    return QRect(corner + QPoint(frame.left(), frame.top()), inside);
}

void SettingsRoot::placeOn(QScreen *screen)
{
    if (!screen)
        return;
    create();
    windowHandle()->setScreen(screen);
    updateMinimumSize();
    const QMargins known = windowHandle()->frameMargins();
    setGeometry(placement(screen->availableGeometry(), QSize(kWidth, kHeight), minimumSize(), known.isNull() ? kAssumedFrame : known));
}

void SettingsRoot::keepFrameOnScreen()
{
    const QScreen *shownOn = screen();
    if (!shownOn || !windowHandle())
        return;
    const QMargins frame = windowHandle()->frameMargins();
    if (frame.isNull())
        return;
    m_frameUnknown = false;
    const QRect available = shownOn->availableGeometry();
    if (!available.contains(frameGeometry()))
        setGeometry(placement(available, size(), minimumSize(), frame));
}

void SettingsRoot::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // The window manager places the frame after the window is mapped: only then is its size known.
    if (m_frameUnknown && isVisible())
        keepFrameOnScreen();
}

QString SettingsRoot::searchQuery() const
{
    return m_search->text();
}

void SettingsRoot::setSearchQuery(const QString &query)
{
    m_search->setText(query);
}

QList<SettingsSection> SettingsRoot::shownSections() const
{
    return m_model->sections();
}

void SettingsRoot::refilter()
{
    const QScopedValueRollback syncing(m_syncingList, true);
    m_model->setSections(SettingsSections::filteredSections(m_search->text(), SettingsPages::listedSections()));
    showSelectionInList();
}

void SettingsRoot::showSelectionInList()
{
    const QScopedValueRollback syncing(m_syncingList, true);
    const int row = m_model->row(m_selection);
    if (row < 0) {
        m_list->selectionModel()->clear();
        return;
    }
    const QModelIndex index = m_model->index(row);
    m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

void SettingsRoot::listCurrentChanged(const QModelIndex &current)
{
    // Only a row the person chose: the list makes its first row current, unselected, when it
    // takes the focus with none (About shown), and that must not leave About.
    if (m_syncingList || !current.isValid() || !m_list->selectionModel()->isSelected(current))
        return;
    setSelection(m_model->section(current.row()));
}

void SettingsRoot::listSelectionChanged()
{
    if (m_syncingList)
        return;
    const QModelIndexList selected = m_list->selectionModel()->selectedIndexes();
    if (selected.size() == 1)
        setSelection(m_model->section(selected.first().row()));
}

void SettingsRoot::serveRequest()
{
    SettingsRouter &router = SettingsRouter::shared();
    const std::optional<SettingsSection> requested = router.requested();
    if (!requested)
        return;
    const bool shown = *requested == SettingsSection::about || SettingsPages::exists(*requested);
    setSelection(shown ? *requested : SettingsSection::general);
    if (router.requested())
        router.setRequested(std::nullopt);
}

void SettingsRoot::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateMinimumSize();
    keepFrameOnScreen();
    serveRequest();
}

void SettingsRoot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ThemeService::windowStyle());
}

bool SettingsRoot::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && !m_search->text().isEmpty()) {
            m_search->clear();
            return true;
        }
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier && m_model->rowCount() > 0) {
            m_list->setFocus(Qt::TabFocusReason);
            if (m_model->row(m_selection) < 0)
                m_list->setCurrentIndex(m_model->index(0));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace wf
