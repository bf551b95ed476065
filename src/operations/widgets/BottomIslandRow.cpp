#include "operations/widgets/BottomIslandRow.h"

#include "app/AppState.h"
#include "app/IslandNoticeVisibility.h"
#include "browser/BrowserState.h"
#include "drawer/ShelfService.h"
#include "drawer/widgets/ShelfIsland.h"
#include "operations/FileTransferService.h"
#include "operations/widgets/IslandNoticeCapsule.h"
#include "operations/widgets/TransferIsland.h"
#include "remote/ServerActivityLog.h"
#include "remote/widgets/ServerActivityIsland.h"
#include "share/ShareComposer.h"
#include "share/widgets/ShareComposerCard.h"
#include "ui/widgets/IslandPromptCard.h"
#include "views/widgets/PaneKeyboard.h"
#include "window/PaneSlot.h"

#include <QtCore/QTimer>
#include <QtCore/QVariantAnimation>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLayout>

#include <algorithm>

namespace wf {

/// One element of the row with the room its shadow paints in, scaling (and for most,
/// fading) in when made and out before it goes.
class IslandFrame : public QWidget
{
public:
    IslandFrame(QWidget *content, QString key, QMargins margins, BottomIslandRow::Transition transition, QWidget *row)
        : QWidget(row)
        , m_content(content)
        , m_key(std::move(key))
        , m_margins(margins)
        , m_transition(transition)
        , m_animation(new QVariantAnimation(this))
    {
        setObjectName(QStringLiteral("island.frame"));
        content->setParent(this);
        m_animation->setDuration(BottomIslandRow::kAnimationMilliseconds);
        m_animation->setEasingCurve(QEasingCurve::InOutQuad);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_shown = value.toDouble();
            apply();
        });
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        m_shown = 0;
        apply();
        content->show();
        show();
        m_animation->start();
    }

    QWidget *content() const { return m_content; }
    const QString &key() const { return m_key; }
    bool isLeaving() const { return m_leaving; }

    QSize sizeHint() const override { return BottomIslandRow::shownSize(m_content).grownBy(m_margins); }

    /// Where the frame lies at full size, in the row.
    void setTarget(const QRect &target)
    {
        m_target = target;
        apply();
    }
    QRect target() const { return m_target; }

    /// Fades out, then goes; a frame that had not come in fully leaves from where it was.
    void leave()
    {
        m_leaving = true;
        m_animation->stop();
        m_animation->setStartValue(m_shown);
        m_animation->setEndValue(0.0);
        connect(m_animation, &QVariantAnimation::finished, this, [this] {
            auto *row = static_cast<BottomIslandRow *>(parentWidget());
            deleteLater();
            hide();
            row->scheduleLayout();
        });
        m_animation->start();
    }

protected:
    bool event(QEvent *event) override
    {
        // The content changed its size: the row lays its elements out again.
        if (event->type() == QEvent::LayoutRequest && !m_leaving)
            static_cast<BottomIslandRow *>(parentWidget())->scheduleLayout();
        return QWidget::event(event);
    }

private:
    void apply()
    {
        const double scale = m_transition.scale + (1 - m_transition.scale) * m_shown;
        const QSize size(qRound(m_target.width() * scale), qRound(m_target.height() * scale));
        QRect scaled(QPoint(), size);
        scaled.moveCenter(m_target.center());
        if (m_transition.anchoredAtBottom)
            scaled.moveBottom(m_target.bottom());
        setGeometry(scaled);
        m_content->setGeometry(QRect(QPoint(), size).marginsRemoved(m_margins));
        // An effect renders the frame off screen on every paint: only while it fades.
        if (m_shown >= 1 || !m_transition.fades) {
            setGraphicsEffect(nullptr);
            m_effect = nullptr;
        } else {
            if (!m_effect) {
                m_effect = new QGraphicsOpacityEffect(this);
                setGraphicsEffect(m_effect);
            }
            m_effect->setOpacity(m_shown);
        }
        static_cast<BottomIslandRow *>(parentWidget())->updateMask();
    }

    QWidget *m_content;
    QString m_key;
    QMargins m_margins;
    BottomIslandRow::Transition m_transition;
    QVariantAnimation *m_animation;
    QGraphicsOpacityEffect *m_effect = nullptr;
    QRect m_target;
    double m_shown = 0;
    bool m_leaving = false;
};

/// Lays out the row of a panel's window again whenever the panel moves, changes size, shows,
/// hides or goes. GUI thread, as the panels are.
class FloorWatch : public QObject
{
public:
    /// A panel the islands stand on (`side` false) or keep beside.
    struct Panel {
        QPointer<QWidget> widget;
        bool side = false;
    };

    FloorWatch(QWidget *panel, bool side)
        : QObject(panel)
        , m_panel(panel)
    {
        panel->installEventFilter(this);
        floors().append({panel, side});
    }
    ~FloorWatch() override
    {
        floors().removeIf([](const Panel &floor) { return floor.widget.isNull(); });
        if (m_row)
            m_row->scheduleLayout();
    }

    static QList<Panel> &floors()
    {
        static QList<Panel> list;
        return list;
    }

    static void watch(QWidget *panel, bool side)
    {
        if (panel && std::none_of(floors().cbegin(), floors().cend(), [&](const Panel &floor) { return floor.widget == panel; }))
            new FloorWatch(panel, side);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
            if (BottomIslandRow *row = BottomIslandRow::of(m_panel->window()))
                m_row = row;
            if (m_row)
                m_row->scheduleLayout();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_panel;
    QPointer<BottomIslandRow> m_row;
};

/// One count in the transfer service's islandHosts, given back when it goes.
class BottomIslandRow::HostToken
{
public:
    explicit HostToken(FileTransferService *service)
        : m_service(service)
    {
        m_service->setIslandHosts(m_service->islandHosts() + 1);
    }
    ~HostToken()
    {
        if (m_service)
            m_service->setIslandHosts(std::max(m_service->islandHosts() - 1, 0));
    }
    HostToken(const HostToken &) = delete;
    HostToken &operator=(const HostToken &) = delete;

private:
    QPointer<FileTransferService> m_service;
};

BottomIslandRow::BottomIslandRow(AppState *app, QWidget *parent, FileTransferService *service)
    : QWidget(parent)
    , m_app(app)
    , m_service(service ? service : &FileTransferService::shared())
{
    setObjectName(QStringLiteral("bottomIslandRow"));
    setAttribute(Qt::WA_NoSystemBackground);
    m_hostToken = std::make_unique<HostToken>(m_service);

    IslandNoticeService &notices = IslandNoticeService::shared();
    connect(&notices, &IslandNoticeService::noticeChanged, this, &BottomIslandRow::refresh);
    connect(&notices, &IslandNoticeService::promptChanged, this, [this] {
        // The same question changed in place: the card follows without coming in anew.
        const std::optional<IslandNoticeService::Prompt> &prompt = IslandNoticeService::shared().prompt();
        IslandFrame *frame = m_slots[questionSlot];
        if (prompt && frame && frame->key() == QStringLiteral("prompt:") + prompt->id.toString())
            static_cast<IslandPromptCard *>(frame->content())->setPrompt(*prompt);
        refresh();
    });
    connect(m_service, &FileTransferService::islandStateChanged, this, &BottomIslandRow::refresh);
    ShelfService &shelf = ShelfService::shared();
    connect(&shelf, &ShelfService::positionChanged, this, &BottomIslandRow::refresh);
    connect(&shelf, &ShelfService::isExpandedChanged, this, &BottomIslandRow::refresh);
    connect(&shelf, &ShelfService::itemsChanged, this, &BottomIslandRow::refresh);
    connect(&ServerActivityLog::shared(), &ServerActivityLog::isVisibleChanged, this, &BottomIslandRow::refresh);
    connect(&ShareComposer::shared(), &ShareComposer::draftChanged, this, &BottomIslandRow::refresh);
    if (app) {
        connect(app, &AppState::tabsChanged, this, &BottomIslandRow::refresh);
        connect(app, &AppState::paneLayoutChanged, this, &BottomIslandRow::refresh);
        connect(app, &AppState::panesChanged, this, &BottomIslandRow::watchPanes);
        connect(app, &AppState::activeBrowserChanged, this, &BottomIslandRow::watchActiveFolder);
        watchPanes();
        watchActiveFolder();
    }
    refresh();
}

void BottomIslandRow::watchActiveFolder()
{
    disconnect(m_activeFolderWatch);
    BrowserState *browser = m_app ? m_app->activeBrowser() : nullptr;
    if (!browser)
        return;
    m_activeFolderWatch = connect(browser, &BrowserState::currentURLChanged, this, [this] {
        // The panel lies over the files: going to another folder, the person looks at those.
        if (m_service && m_service->isIslandExpanded())
            m_service->setIslandExpanded(false);
    });
}

BottomIslandRow::~BottomIslandRow()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

AppState *BottomIslandRow::app() const
{
    return m_app.data();
}

FileTransferService *BottomIslandRow::service() const
{
    return m_service.data();
}

QSize BottomIslandRow::shownSize(const QWidget *element)
{
    return element->sizeHint().expandedTo(element->minimumSize()).boundedTo(element->maximumSize());
}

BottomIslandRow *BottomIslandRow::of(const QWidget *window)
{
    return window ? window->findChild<BottomIslandRow *>() : nullptr;
}

BottomIslandRow *BottomIslandRow::containing(const QWidget *widget)
{
    for (QWidget *at = widget ? widget->parentWidget() : nullptr; at; at = at->parentWidget()) {
        if (auto *row = qobject_cast<BottomIslandRow *>(at))
            return row;
    }
    return nullptr;
}

void BottomIslandRow::standOn(QWidget *panel)
{
    FloorWatch::watch(panel, false);
}

void BottomIslandRow::standBeside(QWidget *panel)
{
    FloorWatch::watch(panel, true);
}

int BottomIslandRow::floor() const
{
    int bottom = m_area.bottom();
    const QWidget *host = parentWidget();
    if (!host)
        return bottom;
    for (const FloorWatch::Panel &floor : std::as_const(FloorWatch::floors())) {
        const QWidget *panel = floor.widget;
        if (floor.side || !panel || !panel->isVisible() || !host->isAncestorOf(panel))
            continue;
        const QRect at(panel->mapTo(host, QPoint()), panel->size());
        if (at.left() <= m_area.right() && at.right() >= m_area.left() && at.top() > m_area.top() && at.top() <= bottom)
            bottom = at.top() - 1;
    }
    return bottom;
}

std::pair<int, int> BottomIslandRow::lane(int floor) const
{
    int left = m_area.left();
    int right = m_area.right();
    const QWidget *host = parentWidget();
    if (!host)
        return {left, right};
    for (const FloorWatch::Panel &side : std::as_const(FloorWatch::floors())) {
        const QWidget *panel = side.widget;
        if (!side.side || !panel || !panel->isVisible() || !host->isAncestorOf(panel))
            continue;
        const QRect at(panel->mapTo(host, QPoint()), panel->size());
        // Only a panel at an edge of the area, down where the islands sit, narrows their lane
        // (a pane's preview in the middle of two panes leaves it be); one wider than half the
        // area is no side panel.
        constexpr int kEdge = 8;
        if (at.bottom() < floor - kBottomInset || at.top() > floor || at.width() * 2 > m_area.width())
            continue;
        if (at.right() >= m_area.right() - kEdge)
            right = std::min(right, at.left() - 1);
        else if (at.left() <= m_area.left() + kEdge)
            left = std::max(left, at.right() + 1);
    }
    return {left, right};
}

void BottomIslandRow::watchPanes()
{
    for (const QMetaObject::Connection &watch : std::as_const(m_paneWatches))
        disconnect(watch);
    m_paneWatches.clear();
    if (m_app) {
        for (PaneSlot *slot : m_app->panes())
            m_paneWatches << connect(slot, &PaneSlot::browserChanged, this, &BottomIslandRow::refresh);
    }
    refresh();
}

std::optional<IslandNoticeService::Notice> BottomIslandRow::visibleNotice() const
{
    const std::optional<IslandNoticeService::Notice> &notice = IslandNoticeService::shared().notice();
    if (!notice)
        return std::nullopt;
    const bool multiPane = m_app && m_app->paneLayout() != PaneLayout::single;
    if (!isNoticeVisible(*notice, m_app.data(), multiPane))
        return std::nullopt;
    return notice;
}

void BottomIslandRow::refresh()
{
    // A Shelf at the right edge is the window's rail, never an island.
    const ShelfService &shelf = ShelfService::shared();
    const bool floats = shelf.position() == ShelfService::Position::floating;
    IslandFrame *shelfFrame = m_slots[shelfSlot];
    if (floats && shelf.isExpanded()) {
        if (!shelfFrame || shelfFrame->key() != QLatin1String("shelf.card"))
            setSlot(shelfSlot, new ShelfCard(m_app), QStringLiteral("shelf.card"), kShadowMargins, {0.96, false, true});
    } else if (floats && !shelf.items().isEmpty()) {
        if (!shelfFrame || shelfFrame->key() != QLatin1String("shelf.capsule"))
            setSlot(shelfSlot, new ShelfCapsule(m_app), QStringLiteral("shelf.capsule"), kShadowMargins, {kEntryScale, false, false});
    } else {
        clearSlot(shelfSlot);
    }

    if (m_service && m_service->islandState()) {
        if (!m_slots[transferSlot])
            setSlot(transferSlot, new TransferIsland(*m_service), QStringLiteral("transfer"), QMargins(), Transition());
    } else {
        clearSlot(transferSlot);
    }

    if (ServerActivityLog::shared().isVisible()) {
        if (!m_slots[serverSlot])
            setSlot(serverSlot, new ServerActivityIsland, QStringLiteral("server"), QMargins(), Transition());
    } else {
        clearSlot(serverSlot);
    }

    IslandNoticeService &notices = IslandNoticeService::shared();
    IslandFrame *question = m_slots[questionSlot];
    disconnect(m_noticeOwnerWatch);
    disconnect(m_draftOwnerWatch);
    const std::optional<ShareComposer::Draft> &draft = ShareComposer::shared().draft();
    if (draft && draft->state)
        m_draftOwnerWatch = connect(draft->state.data(), &QObject::destroyed, this, &BottomIslandRow::refresh,
                                    Qt::QueuedConnection);
    if (draft && draft->state && m_app && m_app->hosts(draft->state)) {
        const QString key = QStringLiteral("composer:") + draft->id.toString();
        if (!question || question->key() != key)
            setSlot(questionSlot, new ShareComposerCard(*draft), key, kShadowMargins, Transition());
    } else if (const std::optional<IslandNoticeService::Prompt> &prompt = notices.prompt()) {
        const QString key = QStringLiteral("prompt:") + prompt->id.toString();
        if (!question || question->key() != key)
            setSlot(questionSlot, new IslandPromptCard(*prompt), key, kShadowMargins, Transition());
    } else if (const std::optional<IslandNoticeService::Notice> notice = visibleNotice()) {
        const IslandNoticeCapsule::Detail detail = noticeDetail(*notice);
        const QString key = QStringLiteral("notice:") + notice->id.toString()
            + (detail == IslandNoticeCapsule::Detail::wrapped ? QStringLiteral(":wrapped") : QString());
        if (!question || question->key() != key)
            setSlot(questionSlot, new IslandNoticeCapsule(*notice, detail), key, kShadowMargins, Transition());
    } else {
        clearSlot(questionSlot);
    }
    // A notice about a pane shows everywhere once that pane is gone.
    if (const std::optional<IslandNoticeService::Notice> &notice = notices.notice(); notice && notice->state)
        m_noticeOwnerWatch = connect(notice->state.data(), &QObject::destroyed, this, &BottomIslandRow::refresh,
                                     Qt::QueuedConnection);
    updateCapsuleCover();
}

void BottomIslandRow::updateCapsuleCover()
{
    // Its room is given back as soon as it starts to leave, and taken at its full size as soon
    // as it comes: the list under it moves once, not with every frame of the animation.
    QRect cover;
    const IslandFrame *frame = m_slots[shelfSlot];
    if (frame && frame->key() == QLatin1String("shelf.capsule") && !frame->target().isEmpty() && window())
        cover = QRect(mapTo(window(), frame->target().topLeft()), frame->target().size()).marginsRemoved(kShadowMargins);
    if (cover == m_capsuleCover)
        return;
    m_capsuleCover = cover;
    Q_EMIT shelfCapsuleCoverChanged();
}

void BottomIslandRow::setSlot(Slot slot, QWidget *content, const QString &key, QMargins margins, Transition transition)
{
    clearSlot(slot);
    m_slots[slot] = new IslandFrame(content, key, margins, transition, this);
    layOut();
}

void BottomIslandRow::clearSlot(Slot slot)
{
    if (IslandFrame *frame = std::exchange(m_slots[slot], nullptr)) {
        returnFocus(frame);
        m_leaving.append(frame);
        frame->leave();
    }
}

QList<QWidget *> BottomIslandRow::elements() const
{
    QList<QWidget *> shown;
    for (IslandFrame *frame : m_slots) {
        if (frame)
            shown.append(frame->content());
    }
    return shown;
}

void BottomIslandRow::returnFocus(QWidget *leaving)
{
    QWidget *focused = QApplication::focusWidget();
    if (!leaving || !focused || (focused != leaving && !leaving->isAncestorOf(focused)))
        return;
    BottomIslandRow *row = containing(leaving);
    if (!row || !focusActivePane(row->window(), row->m_app.data()))
        focused->clearFocus();
}

void BottomIslandRow::place(const QRect &area)
{
    const bool widthChanged = area.width() != m_area.width();
    m_area = area;
    // A notice that fitted on one line may need its wrapped form now, or fit again.
    if (widthChanged && m_slots[questionSlot] && m_slots[questionSlot]->key().startsWith(QLatin1String("notice:")))
        refresh();
    layOut();
}

IslandNoticeCapsule::Detail BottomIslandRow::noticeDetail(const IslandNoticeService::Notice &notice) const
{
    const QMargins room = kShadowMargins;
    int others = 0;
    for (int slot = 0; slot < slotCount; ++slot) {
        if (slot != questionSlot && m_slots[slot])
            others += m_slots[slot]->sizeHint().width() - room.left() - room.right() + kSpacing;
    }
    const int available = m_area.width() - 2 * kSpacing - others;
    const IslandNoticeCapsule line(notice, IslandNoticeCapsule::Detail::line);
    return line.sizeHint().width() <= available ? IslandNoticeCapsule::Detail::line : IslandNoticeCapsule::Detail::wrapped;
}

bool BottomIslandRow::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        m_layoutPending = false;
        layOut();
    }
    return QWidget::event(event);
}

void BottomIslandRow::scheduleLayout()
{
    if (std::exchange(m_layoutPending, true))
        return;
    QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

void BottomIslandRow::updateMask()
{
    m_leaving.removeIf([](const QPointer<IslandFrame> &frame) { return !frame || frame->isHidden(); });
    QRegion covered;
    for (IslandFrame *frame : m_slots) {
        if (frame)
            covered += frame->geometry();
    }
    for (const QPointer<IslandFrame> &frame : std::as_const(m_leaving))
        covered += frame->geometry();
    // An empty mask would be no mask: a point outside the row covers nothing.
    setMask(covered.isEmpty() ? QRegion(-1, -1, 1, 1) : covered);
}

void BottomIslandRow::layOut()
{
    QList<IslandFrame *> frames;
    for (IslandFrame *frame : m_slots) {
        if (frame)
            frames.append(frame);
    }
    QList<IslandFrame *> leaving;
    for (const QPointer<IslandFrame> &frame : std::as_const(m_leaving)) {
        if (frame && !frame->isHidden())
            leaving.append(frame);
    }
    if (frames.isEmpty() && leaving.isEmpty()) {
        clearMask();
        setGeometry(m_area.left(), floor(), 0, 0);
        updateCapsuleCover();
        return;
    }

    // Element sizes, without the shadows' room. A wide element (the Shelf's card) gives way
    // to a narrow window down to its own minimum.
    const QMargins room = kShadowMargins;
    const int bottom = floor();
    const auto [laneLeft, laneRight] = lane(bottom);
    const int laneWidth = laneRight - laneLeft + 1;
    const auto frameSize = [&](const IslandFrame *frame) {
        QSize size = frame->sizeHint();
        const int fitting = laneWidth - 2 * kSpacing + room.left() + room.right();
        const int least = frame->content()->minimumWidth() + room.left() + room.right();
        size.setWidth(std::max(std::min(size.width(), fitting), std::min(least, size.width())));
        return size;
    };
    int total = 0;
    int height = 0;
    for (IslandFrame *frame : frames) {
        const QSize size = frameSize(frame);
        total += size.width() - room.left() - room.right();
        height = std::max(height, size.height());
    }
    total += kSpacing * std::max(int(frames.size()) - 1, 0);
    for (IslandFrame *frame : leaving)
        height = std::max(height, frame->target().height());

    const int elementBottom = bottom + 1 - kBottomInset;
    const QRect rowRect(laneLeft, elementBottom + room.bottom() - height, laneWidth, height);
    const QPoint moved = geometry().topLeft() - rowRect.topLeft();
    setGeometry(rowRect);
    // What leaves stays where it was in the window.
    for (IslandFrame *frame : leaving)
        frame->setTarget(frame->target().translated(moved));

    int x = (rowRect.width() - total) / 2;
    for (IslandFrame *frame : frames) {
        const QSize size = frameSize(frame);
        frame->setTarget(QRect(QPoint(x - room.left(), height - size.height()), size));
        x += size.width() - room.left() - room.right() + kSpacing;
    }

    updateMask();
    raise();
    updateCapsuleCover();
}

void BottomIslandRow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    watchWindow();
}

void BottomIslandRow::watchWindow()
{
    QWidget *top = window();
    if (top != m_window) {
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = top;
        if (top)
            top->installEventFilter(this);
    }
    // Shown again after it was closed: questions may come to the island again.
    if (!m_hostToken && m_service)
        m_hostToken = std::make_unique<HostToken>(m_service);
}

bool BottomIslandRow::eventFilter(QObject *watched, QEvent *event)
{
    // A closed window's row is out of sight even when the window lives on; a minimised one is
    // not closed and keeps counting. Whether the close was accepted shows once it is handled.
    if (watched == m_window && event->type() == QEvent::Close) {
        QTimer::singleShot(0, this, [this] {
            if (m_window && !m_window->isVisible())
                m_hostToken.reset();
        });
    }
    return false;
}

// ---- CapsuleClearance ---------------------------------------------------------------------

CapsuleClearance::CapsuleClearance(QWidget *view)
    : QObject(view)
    , m_view(view)
{
    view->installEventFilter(this);
}

bool CapsuleClearance::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && (event->type() == QEvent::Show || event->type() == QEvent::Resize || event->type() == QEvent::Move))
        update();
    return false;
}

void CapsuleClearance::update()
{
    // The view may have come into another window since; looked up again only then, not on
    // every step of a live resize.
    if (BottomIslandRow *row = m_row && m_row->window() == m_view->window() ? m_row.data() : BottomIslandRow::of(m_view->window());
        row != m_row) {
        if (m_row)
            disconnect(m_row, nullptr, this, nullptr);
        m_row = row;
        if (row)
            connect(row, &BottomIslandRow::shelfCapsuleCoverChanged, this, &CapsuleClearance::update);
    }
    int room = 0;
    if (const QRect cover = m_row ? m_row->shelfCapsuleCover() : QRect(); !cover.isEmpty() && m_view->isVisible()) {
        const QRect view(m_view->mapTo(m_view->window(), QPoint()), m_view->size());
        if (cover.left() <= view.right() && cover.right() >= view.left())
            room = std::clamp(view.bottom() + 1 - cover.top() + kGap, 0, m_view->height() / 2);
    }
    QLayout *layout = m_view->layout();
    if (layout && layout->contentsMargins().bottom() != room) {
        QMargins margins = layout->contentsMargins();
        margins.setBottom(room);
        layout->setContentsMargins(margins);
    }
}

} // namespace wf
