#include "diskspace/widgets/CapacityLegend.h"

#include "diskspace/widgets/LegendFlowLayout.h"
#include "diskspace/widgets/SegmentFill.h"
#include "model/SystemColors.h"
#include "platform/ByteCountFormatter.h"
#include "ui/ThemeService.h"
#include "views/widgets/ThemedColor.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

namespace wf {

namespace {

using Segment = DiskSpaceService::Segment;

constexpr int kDot = 8;

/// The legend's dot: the segment's fill in a circle, ringed only for Available, which is too
/// faint to see otherwise. Reads the theme as it paints.
class LegendDot : public QWidget
{
public:
    LegendDot(Segment::Kind kind, QWidget *parent)
        : QWidget(parent)
        , m_kind(kind)
    {
        setObjectName(QStringLiteral("legendDot"));
        setFixedSize(kDot, kDot);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF dot(0, 0, kDot, kDot);
        QPainterPath circle;
        circle.addEllipse(dot);
        painter.save();
        painter.setClipPath(circle);
        SegmentFill::paint(painter, dot, m_kind);
        painter.restore();
        if (m_kind == Segment::Kind::available) {
            QColor ring = themedColor(&ThemeColors::text, SystemColors::text);
            ring.setAlphaF(float(ring.alphaF() * 0.2));
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(ring, 0.5));
            painter.drawEllipse(dot.adjusted(0.25, 0.25, -0.25, -0.25));
        }
    }

private:
    Segment::Kind m_kind;
};

QFont legendFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(11);
    return font;
}

} // namespace

CapacityLegend::CapacityLegend(QWidget *parent)
    : QWidget(parent)
    , m_layout(new LegendFlowLayout(14, 6, this))
{
    setObjectName(QStringLiteral("capacityLegend"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The names take the theme's secondary colour and the dots its Still sorting and Available.
    connect(&ThemeService::shared(), &ThemeService::colorsChanged, this, &CapacityLegend::rebuild);
    connect(&ThemeService::shared(), &ThemeService::colorSchemeChanged, this, &CapacityLegend::rebuild);
}

void CapacityLegend::setSegments(const QList<Segment> &segments, bool partial)
{
    if (segments == m_segments && partial == m_partial)
        return;
    m_segments = segments;
    m_partial = partial;
    rebuild();
}

QList<QPair<QString, QString>> CapacityLegend::entries() const
{
    QList<QPair<QString, QString>> shown;
    for (int i = 0; i < m_layout->count(); ++i) {
        QWidget *item = m_layout->itemAt(i)->widget();
        shown << qMakePair(item->findChild<QLabel *>(QStringLiteral("legendLabel"))->text(),
                           item->findChild<QLabel *>(QStringLiteral("legendSize"))->text());
    }
    return shown;
}

void CapacityLegend::rebuild()
{
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QFont font = legendFont(this->font());
    for (const Segment &segment : m_segments) {
        auto *item = new QWidget(this);
        item->setObjectName(QStringLiteral("legendItem"));
        auto *row = new QHBoxLayout(item);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(5);
        row->addWidget(new LegendDot(segment.kind, item), 0, Qt::AlignVCenter);
        const QString name = SegmentFill::label(segment.kind, m_partial);
        const QString size = platform::formattedByteCount(segment.bytes);
        auto *label = new QLabel(name, item);
        label->setObjectName(QStringLiteral("legendLabel"));
        label->setTextFormat(Qt::PlainText);
        label->setFont(font);
        QPalette secondary = label->palette();
        secondary.setColor(QPalette::WindowText, themedColor(&ThemeColors::textSecondary, SystemColors::textSecondary));
        label->setPalette(secondary);
        row->addWidget(label, 0, Qt::AlignVCenter);
        auto *sizeLabel = new QLabel(size, item);
        sizeLabel->setObjectName(QStringLiteral("legendSize"));
        sizeLabel->setTextFormat(Qt::PlainText);
        sizeLabel->setFont(font);
        QPalette primary = sizeLabel->palette();
        primary.setColor(QPalette::WindowText, themedColor(&ThemeColors::text, SystemColors::text));
        sizeLabel->setPalette(primary);
        row->addWidget(sizeLabel, 0, Qt::AlignVCenter);
        item->setAccessibleName(name + u' ' + size);
        m_layout->addWidget(item);
        item->show();
    }
    updateGeometry();
}

} // namespace wf
