/*
 * Shows how an item has been used as a count line, a strip of day bars and a timeline, all drawn
 * from one set of facts. A timer loop that runs while the tab is visible sends a usage read and a
 * folder survey to worker threads, and the activity log's history is read again when the log
 * reports a change. Each result replaces its part of the facts and ends in refresh(), which
 * rebuilds the widgets. The layout must exist before the first refresh, and the history must be
 * stored before the button's folder is resolved.
 */
#include "inspect/widgets/PropertiesActivityTab.h"

#include "activity/ActivityLog.h"
#include "activity/ActivityStore.h"
#include "app/AppState.h"
#include "browser/BrowserState.h"
#include "model/locations/VirtualLocations.h"
#include "browser/WindowRegistry.h"
#include "model/RecentlyUsedList.h"
#include "model/locations/LocationPredicates.h"
#include "model/locations/RemoteUrl.h"
#include "platform/Beep.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/RelativeDate.h"
#include "platform/ThreadPools.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/LineLimitedLabel.h"
#include "ui/widgets/PlainTextButton.h"
#include "ui/widgets/RoundedFill.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QWindow>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <fcntl.h>
#include <sys/stat.h>

namespace wf {

namespace {

// The override is looked up only while a tab is constructed without a clock of its own, so setting
// it does not affect tabs that already exist.
std::optional<PropertiesActivityTab::Clock> &clockForTesting()
{
    static std::optional<PropertiesActivityTab::Clock> clock;
    return clock;
}

/// What one poll reads of the item itself.
struct UsageRead {
    QList<QDateTime> usedDates;
    std::optional<QDateTime> lastUsed;
    std::optional<QDateTime> modified;
};

/// Blocks on the disk: the recently-used list costs one stat while it is unchanged.
UsageRead readUsage(const QString &path)
{
    // Every field starts out empty and stays so when its source has nothing: no matching bookmark
    // leaves the used dates empty, and a failed statx leaves the modification date unset.
    UsageRead read;
    // Held for the loop: a read on another thread may put a newer list in the cache meanwhile,
    // and a temporary in the loop's head would be gone before the first turn (GCC 12 does not
    // extend its life), leaving the loop on a freed list.
    const RecentlyUsedList::Bookmarks bookmarks = RecentlyUsedList::read();
    for (const RecentlyUsedList::Bookmark &bookmark : *bookmarks) {
        if (platform::localPathOrEmpty(bookmark.url) != path)
            continue;
        // The first bookmark with this path supplies both values and ends the search; later ones
        // for the same path are not merged in.
        read.usedDates = bookmark.useDates;
        if (bookmark.lastUsed.isValid())
            read.lastUsed = bookmark.lastUsed;
        break;
    }
    if (const std::optional<QByteArray> native = platform::nativePath(path)) {
        struct statx status {};
        // For a symbolic link this reads the link's own time, not its target's. A successful call
        // may still lack a field the file system does not keep, so the returned mask is tested as
        // well.
        if (::statx(AT_FDCWD, native->constData(), AT_SYMLINK_NOFOLLOW, STATX_MTIME, &status) == 0
            && (status.stx_mask & STATX_MTIME)) {
            // Seconds and nanoseconds are joined into milliseconds, dropping the rest: 5 s and
            // 250,900,000 ns give 5250. The widening to qint64 comes before the multiplication.
            read.modified = QDateTime::fromMSecsSinceEpoch(qint64(status.stx_mtime.tv_sec) * 1000
                                                               + status.stx_mtime.tv_nsec / 1'000'000,
                                                           QTimeZone::utc());
        }
    }
    return read;
}

QColor barColor(bool active)
{
    // A theme's selection colour wins for active days, and the system accent stands in when no
    // theme is set. Inactive days ignore the theme.
    const std::optional<ThemeColors> theme = ThemeService::shared().colors();
    if (active)
        return theme ? theme->selection : ControlColors::systemAccent();
    return ControlColors::withOpacity(ControlColors::primary(), 0.14);
}

/// One day of the strip: its bar over its letter, the day's summary as tooltip.
class DayCell : public QWidget
{
public:
    DayCell(const PropertiesFacts::WeekDay &day, QWidget *parent)
        : QWidget(parent)
        , m_day(day)
    {
        // 16 px for the tallest bar, a 3 px gap and 12 px for the letter, 31 in all. paintEvent()
        // relies on the same numbers, so the two must change together.
        setFixedSize(12, 16 + 3 + 12);
        setToolTip(PropertiesFacts::daySummary(day));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool active = m_day.opened || m_day.edited;
        const qreal height = active ? 16 : 5;
        painter.setPen(Qt::NoPen);
        painter.setBrush(barColor(active));
        // Bars of both heights end at y = 16, so they share a baseline. An idle day's bar starts
        // at 11 and is 5 by 5 with a radius of 2.5, which makes it a dot; an active one starts at
        // 0.
        painter.drawRoundedRect(QRectF((width() - 5) / 2.0, 16 - height, 5, height), 2.5, 2.5);
        painter.setFont(controlFont(9, m_day.isToday ? QFont::Bold : QFont::Normal));
        painter.setPen(m_day.isToday ? ControlColors::primary() : ControlColors::tertiary());
        // The letter starts at 19, which is the bar's 16 px plus the gap.
        painter.drawText(QRect(0, 19, width(), 12), Qt::AlignHCenter | Qt::AlignTop, m_day.initial);
    }

private:
    PropertiesFacts::WeekDay m_day;
};

/// The symbol on its tinted circle.
class SymbolDisc : public QWidget
{
public:
    SymbolDisc(const QString &symbol, const QColor &tint, QWidget *parent)
        : QWidget(parent)
        , m_symbol(symbol)
        , m_tint(tint)
    {
        setFixedSize(26, 26);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(m_tint, 0.18));
        painter.drawEllipse(rect());
        const QPixmap pixmap = symbolPixmap(m_symbol, 11, m_tint, devicePixelRatioF());
        // The pixmap is rendered for the screen's pixel ratio but placed in logical units. One 22
        // pixels wide at ratio 2 counts as 11 and gets 7.5 px on either side of it in the 26 px
        // disc.
        const QSizeF size = pixmap.deviceIndependentSize();
        painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), pixmap);
    }

private:
    QString m_symbol;
    QColor m_tint;
};

// Builds one timeline entry as a child of `parent`; refresh() deletes it when the rows are next
// rebuilt, so no pointer to a row should be kept beyond that.
QWidget *makeRow(const TimelineRow &row, const QDateTime &now, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(QStringLiteral("properties.timelineRow"));
    auto *layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(10);
    layout->addWidget(new SymbolDisc(row.symbol, row.tint, widget), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *title = new LineLimitedLabel(row.title, 2, [] { return ControlColors::primary(); }, widget);
    title->setObjectName(QStringLiteral("properties.timelineTitle"));
    title->setFont(controlFont(12, QFont::Medium));
    texts->addWidget(title);
    // The text is fixed when the row is built. It moves on, from one relative wording to the next,
    // only because refresh() makes new rows with a new `now`.
    QString subtitle = platform::relativeDateText(row.date, now, platform::RelativeDateStyle::words);
    if (!row.who.isEmpty())
        subtitle += QStringLiteral(" \u00B7 ") + row.who;
    auto *detail = new QLabel(subtitle, widget);
    detail->setObjectName(QStringLiteral("properties.timelineDetail"));
    // QLabel would otherwise guess the format, and a name containing markup could be rendered as
    // rich text.
    detail->setTextFormat(Qt::PlainText);
    detail->setFont(controlFont(10.5));
    QPalette palette = detail->palette();
    palette.setColor(QPalette::WindowText, ControlColors::secondary());
    detail->setPalette(palette);
    texts->addWidget(detail);
    layout->addLayout(texts, 1);
    return widget;
}

} // namespace

PropertiesActivityTab::Clock PropertiesActivityTab::Clock::system()
{
    return {platform::TimeSource::system(), [] { return QDateTime::currentDateTime(); }, QTimeZone::systemTimeZone()};
}

void PropertiesActivityTab::setClockForTesting(std::optional<Clock> clock) { clockForTesting() = std::move(clock); }

// Delegates with the clock resolved at this moment: the testing clock when one is set, else the
// system's.
PropertiesActivityTab::PropertiesActivityTab(const FileItem &item, QWidget *parent)
    : PropertiesActivityTab(item, clockForTesting().value_or(Clock::system()), parent)
{
}

PropertiesActivityTab::PropertiesActivityTab(const FileItem &item, Clock clock, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
    , m_clock(std::move(clock))
    , m_pollable(item.url.isLocalFile() && !isInAppRemote(item.url))
    // Every directory is a real folder here: there are no packages.
    , m_realFolder(item.isDirectory)
{
    setObjectName(QStringLiteral("propertiesActivityTab"));
    // Comes first because refresh() writes to the label, the strip and the rows without checking
    // that they exist.
    buildLayout();
    connect(&ActivityLog::shared(), &ActivityLog::revisionChanged, this, &PropertiesActivityTab::loadHistory);
    // The history arrives through a callback. The refresh after it fills the tab meanwhile with
    // what the item alone can tell.
    loadHistory();
    refresh();
}

PropertiesActivityTab::~PropertiesActivityTab() = default;

void PropertiesActivityTab::buildLayout()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto *card = new RoundedFill([] { return ControlColors::withOpacity(ControlColors::primary(), 0.05); }, 12, this);
    card->setObjectName(QStringLiteral("properties.activitySummary"));
    auto *cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(12, 10, 12, 10);
    cardRow->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_usage = new QLabel(card);
    m_usage->setObjectName(QStringLiteral("properties.usageLine"));
    m_usage->setFont(controlFont(12.5, QFont::DemiBold));
    texts->addWidget(m_usage);
    auto *caption = new QLabel(tr("Last 7 Days"), card);
    caption->setFont(controlFont(11));
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, ControlColors::secondary());
    caption->setPalette(palette);
    texts->addWidget(caption);
    cardRow->addLayout(texts);
    cardRow->addStretch(1);
    cardRow->addSpacing(8);
    m_strip = new QWidget(card);
    m_strip->setObjectName(QStringLiteral("properties.weekStrip"));
    auto *stripRow = new QHBoxLayout(m_strip);
    stripRow->setContentsMargins(0, 0, 0, 0);
    stripRow->setSpacing(2);
    cardRow->addWidget(m_strip, 0, Qt::AlignBottom);
    column->addWidget(card);

    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    column->addLayout(m_rows);

    m_showInActivity = new PlainTextButton(tr("Show in Activity"), controlFont(12, QFont::Medium), [] {
        const std::optional<ThemeColors> theme = ThemeService::shared().colors();
        return theme ? theme->accent : ControlColors::systemAccent();
    }, this);
    m_showInActivity->setObjectName(QStringLiteral("properties.showInActivity"));
    m_showInActivity->hide();
    // The folder is looked up at the click rather than captured here, so the button follows the
    // latest result of resolveActivityFolder().
    connect(m_showInActivity, &QAbstractButton::clicked, this, [this] {
        if (m_activityFolder)
            showInActivity(*m_activityFolder);
    });
    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(4, 0, 4, 0);
    buttonRow->addWidget(m_showInActivity);
    buttonRow->addStretch(1);
    column->addLayout(buttonRow);
    column->addStretch(1);
}

QString PropertiesActivityTab::usageText() const { return m_usage->text(); }

// Computed again from the facts with the current time, not read back from the cells, by the same
// steps refresh() uses to fill the strip.
QList<PropertiesFacts::WeekDay> PropertiesActivityTab::week() const
{
    return ActivityTimeline::week(ActivityTimeline::openDates(m_item, m_facts), ActivityTimeline::editDates(m_item, m_facts),
                                  m_clock.now(), m_clock.zone);
}

QList<TimelineRow> PropertiesActivityTab::timeline() const
{
    return ActivityTimeline::build(m_item, m_facts, ControlColors::scheme());
}

bool PropertiesActivityTab::isPolling() const { return m_timer && m_timer->isActive(); }

// Showing and hiding drive the loop, so a tab that is not visible starts no disk reads.
void PropertiesActivityTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    startPolling();
}

void PropertiesActivityTab::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    stopPolling();
}

void PropertiesActivityTab::startPolling()
{
    // A further show event while the loop runs must not start a second chain of cycles.
    if (!m_pollable || isPolling())
        return;
    if (!m_timer)
        m_timer = m_clock.time->makeTimer();
    // Starting again from 0 makes the folder survey due in the very first cycle after each
    // showing, rather than up to four cycles later.
    m_cycle = 0;
    pollCycle();
}

void PropertiesActivityTab::stopPolling()
{
    if (m_timer)
        m_timer->stop();
}

// Starts whichever reads are due and then arms the timer for the next cycle. It does not wait for
// results: they come back through callbacks, each of which clears its own in-flight flag, stores
// its part of the facts and refreshes.
void PropertiesActivityTab::pollCycle()
{
    // The tab may be gone when a result comes back: nothing is applied to a tab that no
    // longer exists.
    const QString path = platform::localPathOrEmpty(m_item.url);
    // A read that takes longer than the interval makes later cycles skip theirs, so slow disks do
    // not pile up work on the pool.
    if (!m_usageInFlight) {
        m_usageInFlight = true;
        ++m_usageReads;
        // The worker gets a copy of the path and never touches the tab; members change only in the
        // callback tied to `this`.
        platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::utility(), [path] { return readUsage(path); }),
            this, [this](const UsageRead &read) {
                m_usageInFlight = false;
                // All three values are replaced, even by empty ones, so an item dropped from the
                // recently-used list loses its old dates here too.
                m_facts.usedDates = read.usedDates;
                m_facts.lastUsed = read.lastUsed;
                m_facts.modified = read.modified;
                refresh();
            });
    }
    // Due on cycles 0, 5, 10 and so on, about every 15 s. The counter rises even when a survey is
    // skipped, so one still running at cycle 5 puts the next off until cycle 10.
    if (m_realFolder && m_cycle % kSurveyEvery == 0 && !m_surveyInFlight) {
        m_surveyInFlight = true;
        ++m_surveyReads;
        // The time and zone are copied here so that the worker need not read m_clock, and the
        // start date and the survey itself share one `now`.
        const QDateTime now = m_clock.now();
        const QTimeZone zone = m_clock.zone;
        const QDateTime since = ActivityTimeline::usageStart(now, zone);
        const QUrl url = m_item.url;
        platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::utility(), [url, since, now, zone] {
            return FolderUsage(url, since, now, zone);
        }), this, [this](const FolderUsage &usage) {
            m_surveyInFlight = false;
            m_facts.inside = usage;
            refresh();
        });
    }
    ++m_cycle;
    m_timer->start(kPollInterval, [this] { pollCycle(); });
}

// Runs once from the constructor and again on each revision. Calls may overlap, which does no harm
// to the result because each one replaces the whole history.
void PropertiesActivityTab::loadHistory()
{
    // The revision rises when an action is recorded, before its row is written: the item's
    // steps are read once the writer has caught up.
    platform::whenFinished(ActivityLog::shared().store().writesDrained(), this, [this] { readHistory(); });
}

void PropertiesActivityTab::readHistory()
{
    // An item that is not pollable gets an empty history without the log being asked. The
    // assignment has to precede resolveActivityFolder(), which decides by this list for files.
    m_facts.history = m_pollable ? ActivityLog::shared().fileEvents(m_item.url, 3) : QList<ActivityFileEvent>{};
    resolveActivityFolder();
    refresh();
}

void PropertiesActivityTab::resolveActivityFolder()
{
    const QUrl &url = m_item.url;
    // Cleared first, so every early return below means that there is no folder and the button
    // stays hidden.
    m_activityFolder.reset();
    // This test is separate from m_pollable, so an item that is polled can still end up without a
    // folder.
    if (!url.isLocalFile() || isRemoteOrNetworkMount(url) || isVirtualLocation(url))
        return;
    if (!m_item.isDirectory) {
        // A file leads to the folder holding it, and only if the log knows the file: with one
        // event, /data/notes.txt gives /data.
        if (!m_facts.history.isEmpty())
            m_activityFolder = platform::fileUrl(platform::deletingLastPathComponent(platform::localPathOrEmpty(url)));
        return;
    }
    ActivityStore::Query query;
    query.folders = {platform::localPathOrEmpty(url)};
    query.withinFolders = true;
    // Only whether an entry exists matters, so one is enough.
    query.limit = 1;
    if (!ActivityLog::shared().store().entries(query).isEmpty())
        m_activityFolder = url;
}

// Rebuilds everything shown from the facts, keeping no widget of the strip or the rows. The single
// `now` is used for the count, the strip and the row dates, so they agree even when midnight
// passes during the call.
void PropertiesActivityTab::refresh()
{
    const QDateTime now = m_clock.now();
    const QList<QDateTime> opens = ActivityTimeline::openDates(m_item, m_facts);
    const QList<QDateTime> edits = ActivityTimeline::editDates(m_item, m_facts);
    const QDateTime start = ActivityTimeline::countStart(now, m_clock.zone);
    m_usage->setText(PropertiesFacts::usageSummary(PropertiesFacts::activeDays(opens, start, m_clock.zone),
                                                   PropertiesFacts::activeDays(edits, start, m_clock.zone)));

    QLayout *strip = m_strip->layout();
    // takeAt() only detaches the layout item; its widget would stay behind as a visible child of
    // the strip, so both are deleted.
    while (QLayoutItem *child = strip->takeAt(0)) {
        delete child->widget();
        delete child;
    }
    for (const PropertiesFacts::WeekDay &day : ActivityTimeline::week(opens, edits, now, m_clock.zone))
        strip->addWidget(new DayCell(day, m_strip));

    while (QLayoutItem *child = m_rows->takeAt(0)) {
        delete child->widget();
        delete child;
    }
    for (const TimelineRow &row : timeline())
        m_rows->addWidget(makeRow(row, now, this));

    m_showInActivity->setVisible(m_activityFolder.has_value());
    // Sent last, so a receiver finds the new widgets and the button's state already in place.
    Q_EMIT refreshed();
}

void PropertiesActivityTab::showInActivity(const QUrl &folder)
{
    // The first entry that is visible and has both an app state and an active browser is used;
    // others are passed over. The return after raising it keeps the beep for the case where none
    // qualified.
    for (WindowEntry *entry : WindowRegistry::shared().focusOrder()) {
        QWindow *window = entry->window();
        auto *state = qobject_cast<AppState *>(entry->appState());
        if (!window || !window->isVisible() || !state || !state->activeBrowser())
            continue;
        state->activeBrowser()->navigate(ActivityLog::activityURL(folder), true, false);
        state->raiseWindow();
        return;
    }
    platform::beep();
}

} // namespace wf
