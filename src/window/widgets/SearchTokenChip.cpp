#include "window/widgets/SearchTokenChip.h"

#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QHelpEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAccessibleWidget>
#include <QtWidgets/QToolTip>

namespace wf {

namespace {

/// The chip as one button named after its filter, whose one action removes it.
class ChipAccessible : public QAccessibleWidget
{
public:
    explicit ChipAccessible(SearchTokenChip *chip)
        : QAccessibleWidget(chip, QAccessible::Button)
    {
    }

    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QStringList actionNames() const override { return {removeAction()}; }
    QString localizedActionName(const QString &action) const override
    {
        return action == removeAction() ? SearchTokenChip::tr("Remove") : QAccessibleWidget::localizedActionName(action);
    }
    void doAction(const QString &action) override
    {
        if (action == removeAction())
            Q_EMIT static_cast<SearchTokenChip *>(widget())->removeRequested();
    }

    static QString removeAction() { return QStringLiteral("Remove"); }
};

QAccessibleInterface *chipAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(SearchTokenChip::staticMetaObject.className()))
        return new ChipAccessible(static_cast<SearchTokenChip *>(object));
    return nullptr;
}

constexpr int kLeading = 8;
constexpr int kTrailing = 4;
constexpr int kSpacing = 4;
constexpr QSize kRemoveSize{12, 16};
constexpr int kRemoveGlyph = 8;
constexpr qreal kFontPixels = 11.5;

} // namespace

SearchTokenChip::SearchTokenChip(const QString &title, const QString &value, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_value(value)
{
    static const bool accessible = [] {
        QAccessible::installFactory(chipAccessible);
        return true;
    }();
    Q_UNUSED(accessible);
    setObjectName(QStringLiteral("searchTokenChip"));
    setAttribute(Qt::WA_Hover);
    setFixedSize(sizeHint());
    //: A search chip read aloud: its title, then its value ("Kind Images")
    setAccessibleName(title.isEmpty() ? value : tr("%1 %2").arg(title, value));
    //: A search chip read aloud: what pressing its button does
    setAccessibleDescription(tr("Remove"));
    followTheme(this);
}

QFont SearchTokenChip::titleFont() const
{
    return controlFont(kFontPixels);
}

QFont SearchTokenChip::valueFont() const
{
    return controlFont(kFontPixels, QFont::DemiBold);
}

QSize SearchTokenChip::sizeHint() const
{
    int width = kLeading;
    if (!m_title.isEmpty())
        width += QFontMetrics(titleFont()).horizontalAdvance(m_title) + kSpacing;
    width += QFontMetrics(valueFont()).horizontalAdvance(m_value) + kSpacing + kRemoveSize.width() + kTrailing;
    return {width, chipHeight};
}

QRect SearchTokenChip::removeRect() const
{
    return {width() - kTrailing - kRemoveSize.width(), (chipHeight - kRemoveSize.height()) / 2, kRemoveSize.width(), kRemoveSize.height()};
}

bool SearchTokenChip::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (removeRect().contains(help->pos())) {
            //: The tooltip of a search chip's remove button
            QToolTip::showText(help->globalPos(), tr("Remove"), this, removeRect());
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

void SearchTokenChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = ControlColors::accent();
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = bounds.height() / 2;
    painter.setPen(QPen(ControlColors::withOpacity(accent, 0.55), 1));
    painter.setBrush(ControlColors::withOpacity(accent, 0.18));
    painter.drawRoundedRect(bounds, radius, radius);

    int x = kLeading;
    if (!m_title.isEmpty()) {
        painter.setFont(titleFont());
        painter.setPen(ControlColors::secondary());
        const int advance = QFontMetrics(titleFont()).horizontalAdvance(m_title);
        painter.drawText(QRect(x, 0, advance, chipHeight), Qt::AlignVCenter | Qt::AlignLeft, m_title);
        x += advance + kSpacing;
    }
    painter.setFont(valueFont());
    painter.setPen(ControlColors::primary());
    const int advance = QFontMetrics(valueFont()).horizontalAdvance(m_value);
    painter.drawText(QRect(x, 0, advance, chipHeight), Qt::AlignVCenter | Qt::AlignLeft, m_value);

    const QRect button = removeRect();
    const QPointF at(button.x() + (button.width() - kRemoveGlyph) / 2.0, button.y() + (button.height() - kRemoveGlyph) / 2.0);
    painter.drawPixmap(at, symbolPixmap(QStringLiteral("xmark"), kRemoveGlyph, ControlColors::secondary(), devicePixelRatioF()));
}

void SearchTokenChip::mousePressEvent(QMouseEvent *event)
{
    m_pressingRemove = event->button() == Qt::LeftButton && removeRect().contains(event->position().toPoint());
    event->accept();
}

void SearchTokenChip::mouseReleaseEvent(QMouseEvent *event)
{
    const bool remove = m_pressingRemove && event->button() == Qt::LeftButton && removeRect().contains(event->position().toPoint());
    m_pressingRemove = false;
    event->accept();
    if (remove)
        Q_EMIT removeRequested();
}

} // namespace wf
