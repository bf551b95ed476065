#include "operations/widgets/IslandActivityRow.h"

#include "activity/ActivityDayName.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QLocale>
#include <QtGui/QPainter>

#include <algorithm>

namespace wf {

namespace {

constexpr int kInset = 14;
constexpr int kSpacing = 8;
constexpr int kSymbolWidth = 18;
constexpr int kSymbolSize = 12;

bool isUndone(const ActivityEntry &entry)
{
    return entry.status == ActivityStatus::undone || entry.undoneBy.has_value();
}

/// "deleteForever" → "Delete forever".
QString kindName(ActivityKind kind)
{
    const QString raw = rawValue(kind);
    QString name;
    for (const QChar c : raw) {
        if (c.isUpper() && !name.isEmpty())
            name += QLatin1Char(' ') + c.toLower();
        else
            name += name.isEmpty() ? c.toUpper() : c;
    }
    return name;
}

} // namespace

IslandActivityRow::IslandActivityRow(const ActivityEntry &entry, QWidget *parent)
    : QWidget(parent)
    , m_entry(entry)
{
    setObjectName(QStringLiteral("island.activityRow"));
    setAccessibleName(summary(entry));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString IslandActivityRow::summary(const ActivityEntry &entry)
{
    //: Activity summary stand-in: the kind and the item count
    return tr("%1 \u00B7 %n items", nullptr, int(entry.items.size())).arg(kindName(entry.kind));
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

void IslandActivityRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool undone = isUndone(m_entry);
    const QColor tint = undone ? ControlColors::secondary() : ControlColors::accent();
    const QPixmap symbol = symbolPixmap(wf::symbol(m_entry.kind), kSymbolSize, tint, devicePixelRatioF());
    const QSizeF symbolSize = symbol.deviceIndependentSize();
    painter.drawPixmap(QPointF(kInset + (kSymbolWidth - symbolSize.width()) / 2, (height() - symbolSize.height()) / 2), symbol);

    const QFont timeFont = controlFont(11);
    const QString time = timeLabel(m_entry.date);
    const int timeWidth = QFontMetrics(timeFont).horizontalAdvance(time);
    painter.setFont(timeFont);
    painter.setPen(ControlColors::secondary());
    painter.drawText(QRect(width() - kInset - timeWidth, 0, timeWidth, height()), Qt::AlignVCenter | Qt::AlignRight, time);

    const QFont summaryFont = controlFont(12.5);
    const int left = kInset + kSymbolWidth + kSpacing;
    const int room = std::max(0, width() - kInset - timeWidth - 6 - left);
    painter.setFont(summaryFont);
    painter.setPen(undone ? ControlColors::secondary() : ControlColors::primary());
    painter.drawText(QRect(left, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(summaryFont).elidedText(summary(m_entry), Qt::ElideMiddle, room));
}

} // namespace wf
