/*
 * Shows pinned URLs as cards, or an invitation when there are none, and takes file drops.
 * setPinned() puts up names and provisional subtitles at once, then load() fetches icons and final
 * subtitles on a pool thread and applies them only if no newer load has begun. Drags are filtered
 * by droppedFileURLs(), and setDropTargeted() runs the animation whose value paintEvent() draws as
 * the highlight. A drop just calls the pin callback: the cards change when setPinned() is called
 * with a new list.
 */
#include "sidebar/widgets/PinnedGrid.h"
#include "archives/ArchiveEntryPromise.h"

#include "model/locations/LocationNames.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "sidebar/FileIconLookup.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtCore/QVariantAnimation>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

constexpr int kEmptySpacing = 8;
constexpr int kEmptyPadding = 28;
constexpr int kEmptyTextWidth = 340;
constexpr int kEmptySymbol = 22;

/// The file URLs a drag carries, in its order. Archive entries are pinned nowhere, and their
/// drag is never asked for its files, which would extract them.
QList<QUrl> droppedFileURLs(const QMimeData *data)
{
    QList<QUrl> urls;
    if (!data || ArchiveEntryPromise::carriesEntries(*data))
        return urls;
    for (const QUrl &url : data->urls()) {
        // URLs without a local path are left out one by one, so a mixed drag still delivers its
        // local files. If nothing remains, the empty list makes the callers refuse the drag.
        if (platform::localPath(url))
            urls.append(url);
    }
    return urls;
}

QLabel *emptyLabel(const QString &text, double size, QFont::Weight weight, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Keeps a translated text from being taken for rich text, which QLabel would otherwise detect
    // by itself.
    label->setTextFormat(Qt::PlainText);
    label->setFont(controlFont(size, weight));
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

/// "Nothing pinned yet" under the pin, inviting a drop.
QWidget *makeEmptyState(QWidget *parent)
{
    auto *empty = new QWidget(parent);
    empty->setObjectName(QStringLiteral("pinnedEmptyState"));
    auto *stack = new QVBoxLayout(empty);
    stack->setContentsMargins(0, kEmptyPadding, 0, kEmptyPadding);
    stack->setSpacing(kEmptySpacing);
    auto *symbol = new QLabel(empty);
    symbol->setObjectName(QStringLiteral("pinnedEmptySymbol"));
    symbol->setAlignment(Qt::AlignCenter);
    //: Start page: the Favorites section when nothing is pinned
    QLabel *title = emptyLabel(PinnedGrid::tr("Nothing pinned yet"), 12.5, QFont::DemiBold, empty);
    QLabel *hint = emptyLabel(
        //: Start page: how to pin something, under "Nothing pinned yet"
        PinnedGrid::tr("Drop a folder or file here, or right-click any item and pick “Add to Favorites.”"), 11,
        QFont::Normal, empty);
    hint->setObjectName(QStringLiteral("pinnedEmptyHint"));
    hint->setWordWrap(true);
    hint->setMaximumWidth(kEmptyTextWidth);
    stack->addWidget(symbol);
    stack->addWidget(title);
    // Centred by stretches rather than an alignment, so that the wrapped text gets the height
    // of all its lines.
    auto *hintRow = new QHBoxLayout;
    hintRow->addStretch();
    hintRow->addWidget(hint, 1);
    hintRow->addStretch();
    stack->addLayout(hintRow);
    // The symbol's pixmap and the label palettes hold fixed colours, so they must be set again
    // after a theme change. The captured labels are children of the widget that is passed to
    // followTheme() below.
    const auto recolor = [symbol, title, hint] {
        symbol->setPixmap(symbolPixmap(QStringLiteral("pin.fill"), kEmptySymbol, ControlColors::tertiary(),
                                       symbol->devicePixelRatioF()));
        QPalette palette = title->palette();
        palette.setColor(QPalette::WindowText, ControlColors::secondary());
        title->setPalette(palette);
        // The same palette copy is reused: only WindowText differs between title and hint.
        palette.setColor(QPalette::WindowText, ControlColors::tertiary());
        hint->setPalette(palette);
    };
    recolor();
    followTheme(empty, recolor);
    return empty;
}

} // namespace

PinnedGrid::PinnedGrid(StartItemActions actions, UrlAction onPin, UrlAction onUnpin, QWidget *parent)
    : QWidget(parent)
    , m_onPin(std::move(onPin))
    , m_onUnpin(std::move(onUnpin))
    , m_grid(new StartCardGrid(std::move(actions), this))
    , m_empty(makeEmptyState(this))
    , m_halo(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("pinnedGrid"));
    setAcceptDrops(true);
    auto *stack = new QVBoxLayout(this);
    // This margin is the room in which paintEvent() draws the highlight around the cards.
    stack->setContentsMargins(kHaloInset, kHaloInset, kHaloInset, kHaloInset);
    stack->setSpacing(0);
    stack->addWidget(m_grid);
    stack->addWidget(m_empty);
    // Until the first setPinned() the grid shows its empty state.
    m_grid->hide();
    m_halo->setDuration(kHaloMilliseconds);
    m_halo->setEasingCurve(QEasingCurve::InOutQuad);
    // Each step is stored, not just painted, so that a fade reversed halfway can start from the
    // value reached.
    connect(m_halo, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_highlight = value.toDouble();
        update();
    });
    followTheme(this);
}

QString PinnedGrid::provisionalSubtitle(const QUrl &url)
{
    // For /srv/docs/a.txt the parent is /srv/docs and the subtitle is "docs".
    const QString parent = platform::deletingLastPathComponent(platform::urlPath(url));
    return platform::displayText(platform::lastPathComponent(parent));
}

PinnedGrid::Loaded PinnedGrid::loadIconsAndSubtitles(const QList<QUrl> &urls)
{
    Loaded loaded;
    for (const QUrl &url : urls) {
        loaded.icons.insert(url, fileIconNow(url));
        const QString parent = platform::deletingLastPathComponent(platform::urlPath(url));
        // The root has no last component that would serve as a name, so items directly under it
        // get the volume's title instead.
        loaded.subtitles.insert(url, parent == u"/" ? rootVolumeTitle()
                                                    : platform::displayText(platform::lastPathComponent(parent)));
    }
    return loaded;
}

void PinnedGrid::setPinned(const QList<QUrl> &pinned)
{
    // m_applied lets the first call through even when its list is empty and therefore equal to the
    // initial m_pinned.
    if (m_applied && pinned == m_pinned)
        return;
    m_applied = true;
    m_pinned = pinned;
    QList<StartCardGrid::Entry> entries;
    for (const QUrl &url : pinned)
        entries.append({url, platform::displayText(platform::urlFileName(url)), provisionalSubtitle(url)});
    m_grid->setEntries(entries);
    m_grid->setVisible(!pinned.isEmpty());
    m_empty->setVisible(pinned.isEmpty());
    load();
}

void PinnedGrid::load()
{
    // Counted up before the check for an empty list, so that clearing the pins also makes a
    // running load stale.
    const quint64 generation = ++m_generation;
    if (m_pinned.isEmpty())
        return;
    const QPointer<PinnedGrid> self(this);
    // The task gets its own copy of the list and calls a static function, so the worker thread
    // never touches the widget.
    platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::userInitiated(),
                                                      [urls = m_pinned] { return loadIconsAndSubtitles(urls); }),
        this, [self, generation](const Loaded &loaded) {
            // If list A starts load 1 and list B then starts load 2, the result of load 1 finds
            // m_generation at 2 and is dropped, whichever finishes first.
            if (!self || self->m_generation != generation)
                return;
            self->m_grid->setIcons(loaded.icons);
            self->m_grid->setSubtitles(loaded.subtitles);
            Q_EMIT self->loaded();
        });
}

void PinnedGrid::refreshSelection()
{
    m_grid->refreshSelection();
}

void PinnedGrid::setDropTargeted(bool targeted)
{
    if (targeted == m_dropTargeted)
        return;
    m_dropTargeted = targeted;
    // The new fade starts from the current highlight to avoid a jump: a drag that leaves at 0.4
    // fades from 0.4 to 0, still over the full duration.
    m_halo->stop();
    m_halo->setStartValue(m_highlight);
    m_halo->setEndValue(targeted ? 1.0 : 0.0);
    m_halo->start();
}

void PinnedGrid::paintEvent(QPaintEvent *)
{
    if (m_highlight <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = ControlColors::accent();
    constexpr double ring = 1.2;
    // A pen is centred on its outline, so insetting by half its width (0.6 px) keeps the whole
    // ring inside the widget.
    const QRectF halo = QRectF(rect()).adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2);
    // Fill and ring scale with the highlight: at 0.5 the fill has an opacity of 0.04 and the ring
    // 0.3.
    painter.setBrush(ControlColors::withOpacity(accent, 0.08 * m_highlight));
    painter.setPen(QPen(ControlColors::withOpacity(accent, 0.6 * m_highlight), ring));
    painter.drawRoundedRect(halo, kHaloRadius, kHaloRadius);
}

void PinnedGrid::dragEnterEvent(QDragEnterEvent *event)
{
    // After a refused enter Qt sends this widget no moves for the drag, which is why
    // dragMoveEvent() accepts without looking at the data.
    if (droppedFileURLs(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    // Pinning keeps the items where they are: the source must never take this for a move.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    setDropTargeted(true);
}

void PinnedGrid::dragMoveEvent(QDragMoveEvent *event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void PinnedGrid::dragLeaveEvent(QDragLeaveEvent *event)
{
    QWidget::dragLeaveEvent(event);
    setDropTargeted(false);
}

void PinnedGrid::dropEvent(QDropEvent *event)
{
    // Qt sends no leave event after a drop, so the highlight must be ended here, before either way
    // out.
    setDropTargeted(false);
    const QList<QUrl> urls = droppedFileURLs(event->mimeData());
    if (urls.isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (!m_onPin)
        return;
    // The list is local, so a callback that leads to setPinned() cannot disturb this loop.
    for (const QUrl &url : urls)
        m_onPin(url);
}

} // namespace wf
