#include "diskspace/widgets/DiskMapParts.h"

#include "diskspace/widgets/DiskMapCanvas.h"
#include "ui/ControlColors.h"
#include "ui/widgets/GlassChip.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QVariantAnimation>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QListWidget>

namespace wf {

namespace {

QColor faded(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

constexpr int kCrumbIcon = 12;

/// A segment of the style pill: its symbol alone, white while chosen (the pill draws the
/// capsule behind it).
class PillSegment : public QAbstractButton
{
public:
    PillSegment(const QString &symbol, const QString &label, QWidget *parent)
        : QAbstractButton(parent)
        , m_symbol(symbol)
    {
        setFixedSize(26, 22);
        setCheckable(true);
        setToolTip(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor color = isChecked() ? QColor(Qt::white) : faded(ControlColors::primary(), 0.8);
        const QPixmap symbol = symbolPixmap(m_symbol, 11, color, devicePixelRatioF(), true);
        const QSizeF size = QSizeF(symbol.size()) / symbol.devicePixelRatio();
        painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), symbol);
    }

private:
    QString m_symbol;
};

} // namespace

// --- Crumbs ------------------------------------------------------------------------------------

DiskMapCrumb::DiskMapCrumb(const QString &title, const QString &symbol, bool isFocus, QWidget *parent)
    : QPushButton(title, parent)
    , m_symbol(symbol)
    , m_isFocus(isFocus)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont DiskMapCrumb::labelFont() const
{
    return diskMapFont(font(), 12, m_isFocus ? QFont::DemiBold : QFont::Normal);
}

QSize DiskMapCrumb::sizeHint() const
{
    const QFontMetricsF metrics(labelFont());
    double width = 6 + metrics.horizontalAdvance(text()) + 6;
    if (!m_symbol.isEmpty())
        width += kCrumbIcon + 4;
    return QSize(int(std::ceil(width)), int(std::ceil(3 + std::max<double>(metrics.height(), kCrumbIcon) + 3)));
}

void DiskMapCrumb::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    if (m_isFocus) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(faded(ControlColors::primary(), 0.07));
        const double radius = frame.height() / 2;
        painter.drawRoundedRect(frame, radius, radius);
    }
    const QColor color = m_isFocus ? ControlColors::primary() : ControlColors::secondary();
    double x = 6;
    if (!m_symbol.isEmpty()) {
        const QPixmap symbol = symbolPixmap(m_symbol, kCrumbIcon, color, devicePixelRatioF());
        const QSizeF size = QSizeF(symbol.size()) / symbol.devicePixelRatio();
        painter.drawPixmap(QPointF(x, (frame.height() - size.height()) / 2), symbol);
        x += kCrumbIcon + 4;
    }
    painter.setFont(labelFont());
    painter.setPen(color);
    painter.drawText(QRectF(x, 0, frame.width() - x - 6, frame.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// --- The style pill ----------------------------------------------------------------------------

DiskMapStylePill::DiskMapStylePill(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    m_segments << new PillSegment(QStringLiteral("square.grid.2x2"), tr("Blocks"), this)
               << new PillSegment(QStringLiteral("chart.pie"), tr("Rings"), this);
    for (int index = 0; index < m_segments.size(); ++index) {
        row->addWidget(m_segments[index]);
        connect(m_segments[index], &QAbstractButton::clicked, this, [this, index] {
            // A click on the chosen segment leaves it chosen.
            m_segments[index]->setChecked(index == m_chosen);
            if (index != m_chosen)
                Q_EMIT picked(index);
        });
    }
    m_segments[0]->setChecked(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QAbstractButton *DiskMapStylePill::segment(int index) const
{
    return m_segments.value(index);
}

bool DiskMapStylePill::isSliding() const
{
    return m_slide && m_slide->state() == QAbstractAnimation::Running;
}

QRectF DiskMapStylePill::capsuleRect() const
{
    // Before the first layout the segments have no place yet: where the layout will put them.
    const QRectF to = m_segments[m_chosen]->geometry().isValid() && layout() && !layout()->geometry().isEmpty()
                          ? QRectF(m_segments[m_chosen]->geometry())
                          : QRectF(2 + m_chosen * (26 + 2), 2, 26, 22);
    if (!isSliding())
        return to;
    const double t = m_slide->currentValue().toDouble();
    return QRectF(m_slideFrom.left() + (to.left() - m_slideFrom.left()) * t, to.top(), to.width(), to.height());
}

void DiskMapStylePill::setChosen(int index)
{
    index = std::clamp(index, 0, int(m_segments.size()) - 1);
    for (int i = 0; i < m_segments.size(); ++i)
        m_segments[i]->setChecked(i == index);
    if (index == m_chosen)
        return;
    const QRectF from = capsuleRect();
    if (m_slide)
        m_slide->stop();
    m_chosen = index;
    if (!isVisible() || !DiskMapMotion::enabled()) {
        update();
        return;
    }
    m_slideFrom = from;
    QVariantAnimation *slide = DiskMapMotion::spring(this, kSlideMilliseconds);
    connect(slide, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    m_slide = slide;
    slide->start(QAbstractAnimation::DeleteWhenStopped);
    update();
}

void DiskMapStylePill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    GlassChip{.tint = 0.1}.paint(painter, QRectF(rect()));
    const QRectF capsule = capsuleRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::accent());
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
}

// --- The tray's chips -------------------------------------------------------------------------

namespace {

constexpr int kChipIcon = 18;
constexpr int kChipRemove = 16;
constexpr int kChipSpacing = 6;

/// The chip's remove button: a 9 pt bold cross in the secondary colour, on a faint circle while
/// pointed at. Drawn here: the themes' close symbols put the cross in a filled disc, a blot at
/// this size.
class RemoveMark : public QAbstractButton
{
public:
    explicit RemoveMark(QWidget *parent)
        : QAbstractButton(parent)
    {
        setFixedSize(kChipRemove, kChipRemove);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        // The button takes clicks in its circle only.
        setMask(QRegion(0, 0, kChipRemove, kChipRemove, QRegion::Ellipse));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(faded(ControlColors::primary(), isDown() ? 0.16 : 0.08));
            painter.drawEllipse(QRectF(rect()));
        }
        QPen pen(ControlColors::secondary(), 1.6);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const QRectF cross = QRectF(rect()).adjusted(4.75, 4.75, -4.75, -4.75);
        painter.drawLine(cross.topLeft(), cross.bottomRight());
        painter.drawLine(cross.topRight(), cross.bottomLeft());
    }
};

} // namespace

DiskMapTrayChip::DiskMapTrayChip(DiskNode *node, const QString &name, const QString &size, const QPixmap &icon, QWidget *parent)
    : QWidget(parent)
    , m_node(node)
    , m_name(name)
    , m_size(size)
    , m_icon(icon)
    , m_remove(new RemoveMark(this))
{
    setObjectName(QStringLiteral("diskMapTrayChip"));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAccessibleName(name + QStringLiteral(", ") + size);
    m_remove->setObjectName(QStringLiteral("diskMapTrayChipRemove"));
    m_remove->setToolTip(tr("Remove from Collected"));
    m_remove->setAccessibleName(tr("Remove %1 from Collected").arg(name));
    connect(m_remove, &QAbstractButton::clicked, this, &DiskMapTrayChip::removeClicked);
    const QSize resting = restingSize();
    m_remove->move(resting.width() - 4 - kChipRemove, (resting.height() - kChipRemove) / 2);
}

QFont DiskMapTrayChip::labelFont() const
{
    return diskMapFont(font(), 12);
}

double DiskMapTrayChip::widthBesidesName() const
{
    const QFontMetricsF metrics(labelFont());
    return 8 + kChipIcon + kChipSpacing + kChipSpacing + metrics.horizontalAdvance(m_size) + kChipSpacing + kChipRemove + 4;
}

QSize DiskMapTrayChip::restingSize() const
{
    const QFontMetricsF metrics(labelFont());
    const double name = std::min<double>(kNameWidth, metrics.horizontalAdvance(m_name));
    const double height = 6 + std::max<double>({double(kChipIcon), metrics.height(), double(kChipRemove)}) + 6;
    return QSize(int(std::ceil(widthBesidesName() + name)), int(std::ceil(height)));
}

QSize DiskMapTrayChip::sizeHint() const
{
    const QSize resting = restingSize();
    return QSize(int(std::round(resting.width() * std::max(0.0, m_presence))), resting.height());
}

QSize DiskMapTrayChip::minimumSizeHint() const
{
    if (m_presence < 1)
        return sizeHint();
    const QFontMetricsF metrics(labelFont());
    const double fewLetters = std::min(metrics.horizontalAdvance(m_name), metrics.horizontalAdvance(QStringLiteral("MMM…")));
    return QSize(int(std::ceil(widthBesidesName() + fewLetters)), restingSize().height());
}

double DiskMapTrayChip::nameWidth() const
{
    const double full = std::min<double>(kNameWidth, QFontMetricsF(labelFont()).horizontalAdvance(m_name));
    // While it slides, the chip is laid out at rest and clipped.
    if (m_presence < 1)
        return full;
    return std::clamp(width() - widthBesidesName(), 0.0, full);
}

void DiskMapTrayChip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QSize resting = restingSize();
    const int right = m_presence < 1 ? resting.width() : width();
    m_remove->move(right - 4 - kChipRemove, (resting.height() - kChipRemove) / 2);
}

void DiskMapTrayChip::arrive()
{
    run(0, 1);
}

void DiskMapTrayChip::leave()
{
    if (m_leaving)
        return;
    m_leaving = true;
    m_remove->hide();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    run(m_presence, 0);
}

void DiskMapTrayChip::run(double from, double to)
{
    if (m_motion)
        m_motion->stop();
    const auto settle = [this, to] {
        m_presence = to;
        updateGeometry();
        update();
        if (m_leaving) {
            hide();
            deleteLater();
        }
    };
    if (!DiskMapMotion::enabled() || !isVisible()) {
        settle();
        return;
    }
    QVariantAnimation *motion = DiskMapMotion::spring(this, DiskMapMotion::kSpringMs);
    connect(motion, &QVariantAnimation::valueChanged, this, [this, from, to](const QVariant &value) {
        m_presence = from + (to - from) * value.toDouble();
        updateGeometry();
        update();
    });
    connect(motion, &QVariantAnimation::finished, this, settle);
    m_motion = motion;
    m_presence = from;
    updateGeometry();
    motion->start(QAbstractAnimation::DeleteWhenStopped);
}

void DiskMapTrayChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    const double radius = frame.height() / 2;
    // The capsule in the tertiary fill: the text colour, faint.
    painter.setPen(Qt::NoPen);
    painter.setBrush(faded(ControlColors::primary(), 0.1));
    painter.drawRoundedRect(frame, radius, radius);
    QPainterPath capsule;
    capsule.addRoundedRect(frame, radius, radius);
    painter.setClipPath(capsule);
    painter.setOpacity(std::clamp(m_presence, 0.0, 1.0));
    double x = 8;
    painter.drawPixmap(QRectF(QPointF(x, (frame.height() - kChipIcon) / 2), QSizeF(kChipIcon, kChipIcon)), m_icon,
                       QRectF(QPointF(0, 0), m_icon.size()));
    x += kChipIcon + kChipSpacing;
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    const double name = nameWidth();
    painter.setPen(ControlColors::primary());
    painter.drawText(QRectF(x, 0, name, frame.height()), Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(m_name, Qt::ElideMiddle, name));
    x += name + kChipSpacing;
    painter.setPen(ControlColors::secondary());
    painter.drawText(QRectF(x, 0, metrics.horizontalAdvance(m_size) + 1, frame.height()), Qt::AlignLeft | Qt::AlignVCenter, m_size);
}

// --- The largest items -------------------------------------------------------------------------

LargestRowDelegate::LargestRowDelegate(QListWidget *list)
    : QStyledItemDelegate(list)
    , m_list(list)
{
}

void LargestRowDelegate::setHoveredRow(int row)
{
    if (row == m_hovered)
        return;
    m_hovered = row;
    m_list->viewport()->update();
}

QSize LargestRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), kRowHeight);
}

void LargestRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The row leaves 2 pt between rows.
    const QRectF row = QRectF(option.rect).adjusted(0, 1, 0, -1);
    // The map's selection, or the row the keyboard moved the list's selection to.
    const bool selected = index.data(selectedRole).toBool() || (option.state & QStyle::State_Selected);
    const bool hovered = index.row() == m_hovered;
    if (selected || hovered) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(selected ? faded(ControlColors::accent(), 0.15) : faded(ControlColors::primary(), 0.05));
        painter->drawRoundedRect(row, 6, 6);
    }
    const QColor color = diskMapColor(DiskMapColor(index.data(colorRole).toInt()));
    const QRectF inner = row.adjusted(8, 6, -8, -6);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    painter->drawEllipse(QRectF(inner.left(), inner.center().y() - 3.5, 7, 7));

    const QFont font = diskMapFont(option.font, 12);
    const QFontMetricsF metrics(font);
    const QString sizeText = index.data(sizeTextRole).toString();
    const double sizeWidth = metrics.horizontalAdvance(sizeText);
    double right = inner.right() - sizeWidth - 8;
    if (hovered)
        right -= 16 + 8; // the eye button's place
    const double left = inner.left() + 7 + 8;
    const double width = std::max(0.0, right - left);
    const double nameHeight = metrics.height();
    const double top = inner.center().y() - (nameHeight + 3 + 3) / 2;
    painter->setFont(font);
    painter->setPen(ControlColors::primary());
    painter->drawText(QRectF(left, top, width, nameHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, width));
    const QRectF track(left, top + nameHeight + 3, width, 3);
    painter->setPen(Qt::NoPen);
    painter->setBrush(faded(ControlColors::primary(), 0.08));
    painter->drawRoundedRect(track, 1.5, 1.5);
    const double fraction = std::clamp(index.data(fractionRole).toDouble(), 0.0, 1.0);
    if (fraction > 0) {
        painter->setBrush(faded(color, 0.6));
        painter->drawRoundedRect(QRectF(track.topLeft(), QSizeF(std::max(3.0, width * fraction), 3)), 1.5, 1.5);
    }
    painter->setPen(ControlColors::secondary());
    painter->drawText(QRectF(inner.right() - sizeWidth, inner.top(), sizeWidth, inner.height()), Qt::AlignRight | Qt::AlignVCenter,
                      sizeText);
    painter->restore();
}

} // namespace wf
