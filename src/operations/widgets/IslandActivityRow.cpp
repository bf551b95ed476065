#include "operations/widgets/IslandActivityRow.h"

#include "activity/ActivityActions.h"
#include "operations/ActivityUndo.h"
#include "activity/ActivityDayName.h"
#include "activity/widgets/ActivityChipView.h"
#include "activity/widgets/ActivityUndoSheet.h"
#include "platform/GuardedContinuation.h"
#include "platform/ThreadPools.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/PillButtonStyle.h"
#include "views/SymbolPixmap.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace wf {

namespace {

constexpr int kInset = 14;
constexpr int kSpacing = 8;
constexpr int kSymbolWidth = 18;
constexpr int kSymbolSize = 12;
constexpr double kHoverOpacity = 0.45;

/// The entry's symbol and its summary cut in the middle, in the row's colours.
class SymbolAndSummary : public QWidget
{
public:
    SymbolAndSummary(QString symbol, QString text, std::function<QColor()> symbolColor, std::function<QColor()> textColor,
                     QWidget *parent)
        : QWidget(parent)
        , m_symbol(std::move(symbol))
        , m_text(std::move(text))
        , m_symbolColor(std::move(symbolColor))
        , m_textColor(std::move(textColor))
    {
        setFont(controlFont(12.5));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setMinimumWidth(kSymbolWidth + kSpacing + 40);
    }
    QString shownText() const
    {
        return fontMetrics().elidedText(m_text, Qt::ElideMiddle, width() - kSymbolWidth - kSpacing);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QPixmap pixmap = symbolPixmap(m_symbol, kSymbolSize, m_symbolColor(), devicePixelRatioF());
        const QSizeF size = pixmap.deviceIndependentSize();
        painter.drawPixmap(QPointF((kSymbolWidth - size.width()) / 2, (height() - size.height()) / 2), pixmap);
        painter.setPen(m_textColor());
        painter.drawText(QRect(kSymbolWidth + kSpacing, 0, width() - kSymbolWidth - kSpacing, height()),
                         Qt::AlignVCenter | Qt::AlignLeft, shownText());
    }

private:
    QString m_symbol;
    QString m_text;
    std::function<QColor()> m_symbolColor;
    std::function<QColor()> m_textColor;
};

/// Asks on `window` what to do with the edited and missing files of an undo.
QCoro::Task<ActivityPendingUndo::Answer> askOnSheet(QPointer<QWidget> window, ActivityEntry entry, ActivityUndoCheck check)
{
    auto [pending, answer] = ActivityPendingUndo::ask(entry, check);
    auto *sheet = new ActivityUndoSheet(pending, window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    QCoro::Task<ActivityPendingUndo::Answer> answering = ActivityPendingUndo::answered(answer);
    co_return co_await std::move(answering);
}

/// Undoes the row's entry after a look at its files, asking on the row's window when files
/// were edited or are missing.
QCoro::Task<> undoEntry(QPointer<IslandActivityRow> row, ActivityEntry entry)
{
    const QPointer<QWidget> window = row ? row->window() : nullptr;
    const ActivityActions::ConfirmUndo confirm = [window](const ActivityEntry &asked, const ActivityUndoCheck &check) {
        return askOnSheet(window, asked, check);
    };
    QCoro::Task<> undoing = ActivityActions::undoAfterCheck(entry, confirm, window.data());
    co_await std::move(undoing);
}

} // namespace

IslandActivityRow::IslandActivityRow(const ActivityEntry &entry, QWidget *parent)
    : QWidget(parent)
    , m_entry(entry)
{
    setObjectName(QStringLiteral("island.activityRow"));
    setAccessibleName(entry.summary());
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kInset, 0, kInset, 0);
    row->setSpacing(kSpacing);
    // The colours are read while painting, so a history that marks the entry undone later
    // shows it at the next repaint of a new row.
    m_summary = new SymbolAndSummary(
        m_entry.symbol(), entry.summary(),
        [this] { return isUndone() ? ControlColors::secondary() : m_entry.tint(); },
        [this] { return isUndone() ? ControlColors::secondary() : ControlColors::primary(); }, this);
    row->addWidget(m_summary, 1);
    m_chip = new ActivityChipView(this);
    row->addWidget(m_chip);

    const PillButtonStyle style{.compact = true};
    //: Activity: reveal the files of an action
    m_show = new PillStyleButton(tr("Show"), style, this);
    m_show->setObjectName(QStringLiteral("island.show"));
    connect(m_show, &QAbstractButton::clicked, this, [this] { (void)ActivityActions::reveal(m_entry); });
    //: Activity: undo an action
    m_undo = new PillStyleButton(tr("Undo"), style, this);
    m_undo->setObjectName(QStringLiteral("island.undo"));
    connect(m_undo, &QAbstractButton::clicked, this, [this] { undoEntry(QPointer<IslandActivityRow>(this), m_entry); });
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    buttons->addWidget(m_show);
    buttons->addWidget(m_undo);
    row->addLayout(buttons);

    m_time = new QLabel(timeLabel(entry.date), this);
    m_time->setObjectName(QStringLiteral("island.activityTime"));
    // The UI fonts' digits are tabular already; this Qt has no font feature switch for them.
    m_time->setFont(controlFont(11));
    QPalette palette = m_time->palette();
    palette.setColor(QPalette::WindowText, ControlColors::secondary());
    m_time->setPalette(palette);
    row->addWidget(m_time);
    refreshButtons();
}

bool IslandActivityRow::isUndone() const
{
    return m_entry.status == ActivityStatus::undone || m_entry.undoneBy.has_value();
}

QString IslandActivityRow::timeLabel(const QDateTime &date, const QDateTime &now)
{
    const QLocale locale;
    const QString time = locale.toString(date.toLocalTime().time(), QLocale::ShortFormat);
    if (date.toLocalTime().date() == now.toLocalTime().date())
        return time;
    return activityDayName(date, now) + QLatin1Char(' ') + time;
}

QSize IslandActivityRow::sizeHint() const
{
    return {300, kHeight};
}

bool IslandActivityRow::showsChip(const std::optional<ActivityChip> &chip, bool hovered)
{
    return chip && (!hovered || chip->reportsTrouble());
}

void IslandActivityRow::refreshChip()
{
    const std::optional<ActivityChip> chip = m_entry.chip(m_availability, std::nullopt);
    m_chip->setChip(chip);
    m_chip->setVisible(showsChip(chip, m_hovered));
}

void IslandActivityRow::refreshButtons()
{
    refreshChip();
    m_show->setVisible(m_hovered && m_entry.canShowFiles(m_availability));
    m_undo->setVisible(m_hovered && m_availability == ActivityAvailability::undoable && !isUndone());
}

void IslandActivityRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    if (!std::exchange(m_asked, true)) {
        // It reads the disk: off the GUI thread, once per row; a row gone by then gets nothing.
        QFuture<ActivityAvailability> found = QtConcurrent::run(platform::ThreadPools::utility(),
                                                                [entry = m_entry] { return ActivityActions::availability(entry); });
        platform::whenFinished(found, this, [this](ActivityAvailability availability) {
            m_availability = availability;
            refreshButtons();
        });
    }
    refreshButtons();
    update();
}

void IslandActivityRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    refreshButtons();
    update();
}

void IslandActivityRow::paintEvent(QPaintEvent *)
{
    if (!m_hovered)
        return;
    QPainter painter(this);
    if (const std::optional<ThemeColors> colors = ThemeService::shared().colors())
        painter.fillRect(rect(), colors->rowHover);
    else
        painter.fillRect(rect(), ControlColors::withOpacity(ControlColors::selectionInactive(), kHoverOpacity));
}

} // namespace wf
