#include "ui/widgets/CollapsibleSection.h"

#include "platform/CountedText.h"
#include "platform/DefaultsStore.h"
#include "ui/widgets/ControlAccessibility.h"
#include "ui/widgets/ControlStyle.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"
#include "views/widgets/ThemedColor.h"

#include <QtCore/QLocale>
#include <QtCore/QtMath>
#include <QtCore/QVariantAnimation>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace wf {

namespace {

constexpr int kRowHeight = 22;
constexpr int kRowPadding = 4;
constexpr int kRowSpacing = 9;
constexpr int kSectionSpacing = 10;
constexpr qreal kHoverRadius = 6;
constexpr double kHoverOpacity = 0.06;
constexpr qreal kExpandedAngle = 90;

/// The header's chevron, turned by the header's angle about its centre.
class ChevronGlyph : public QWidget
{
public:
    explicit ChevronGlyph(CollapsibleSectionHeader *header)
        : QWidget(header)
        , m_header(header)
    {
        setFixedSize(10, kRowHeight);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        constexpr int points = 9;
        const QPixmap glyph = symbolPixmap(QStringLiteral("chevron.right"), points,
                                           themedColor(&ThemeColors::textTertiary, SystemColors::textTertiary),
                                           devicePixelRatioF());
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(QRectF(rect()).center());
        painter.rotate(m_header->chevronAngle());
        painter.drawPixmap(QPointF(-points / 2.0, -points / 2.0), glyph);
    }

private:
    CollapsibleSectionHeader *m_header;
};

/// The count on a capsule in the control-hover fill.
class CountBadge : public QWidget
{
public:
    CountBadge(int count, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("countBadge"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setCount(count);
    }

    QString text() const { return m_text; }
    void setCount(int count)
    {
        m_text = QLocale().toString(count);
        const QFontMetricsF metrics(badgeFont());
        setFixedSize(qCeil(metrics.horizontalAdvance(m_text) + 2 * 6), qCeil(metrics.height() + 2 * 1.5));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF capsule = rect();
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemeService::controlHoverStyle());
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        painter.setFont(badgeFont());
        painter.setPen(themedColor(&ThemeColors::textSecondary, SystemColors::textSecondary));
        painter.drawText(capsule, Qt::AlignCenter, m_text);
    }

private:
    QFont badgeFont() const { return sizedFont(font(), 11, QFont::Medium); }

    QString m_text;
};

} // namespace

CollapsibleSectionHeader::CollapsibleSectionHeader(CollapsibleSection *section, const QString &icon, int count,
                                                   QWidget *trailing)
    : QWidget(section)
    , m_section(section)
    , m_icon(icon)
    , m_chevron(new ChevronGlyph(this))
    , m_iconLabel(new QLabel(this))
    , m_titleLabel(new QLabel(section->title(), this))
    , m_badge(new CountBadge(count, this))
{
    installControlAccessibility();
    setFixedHeight(kRowHeight + 2 * kRowPadding);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kRowPadding, kRowPadding, kRowPadding, kRowPadding);
    row->setSpacing(kRowSpacing);
    m_iconLabel->setFixedSize(kRowHeight, kRowHeight);
    m_iconLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setFont(sizedFont(font(), 13, QFont::DemiBold));
    m_titleLabel->setFixedHeight(kRowHeight);
    m_titleLabel->setTextFormat(Qt::PlainText);
    for (QWidget *part : {static_cast<QWidget *>(m_iconLabel), static_cast<QWidget *>(m_titleLabel)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_chevron);
    row->addWidget(m_iconLabel);
    row->addWidget(m_titleLabel);
    row->addWidget(m_badge);
    row->addSpacerItem(new QSpacerItem(6, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    if (trailing)
        row->addWidget(trailing);
    rereadTheme();
    followTheme(this, [this] { rereadTheme(); });
}

void CollapsibleSectionHeader::setCount(int count)
{
    static_cast<CountBadge *>(m_badge)->setCount(count);
}

void CollapsibleSectionHeader::rereadTheme()
{
    constexpr int points = 14;
    m_iconLabel->setPixmap(
        symbolPixmap(m_icon, points, themedColor(&ThemeColors::accent, SystemColors::accent), devicePixelRatioF()));
    m_chevron->update();
    m_badge->update();
}

void CollapsibleSectionHeader::setChevronAngle(qreal degrees)
{
    m_chevronAngle = degrees;
    m_chevron->update();
}

bool CollapsibleSectionHeader::event(QEvent *event)
{
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        m_hovered = event->type() == QEvent::Enter;
        update();
    }
    return QWidget::event(event);
}

void CollapsibleSectionHeader::mousePressEvent(QMouseEvent *event)
{
    event->setAccepted(event->button() == Qt::LeftButton);
}

void CollapsibleSectionHeader::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_section->toggle();
}

void CollapsibleSectionHeader::paintEvent(QPaintEvent *)
{
    if (!m_hovered)
        return;
    const QColor tint = withOpacity(themedColor(&ThemeColors::text, SystemColors::text), kHoverOpacity);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(QRectF(rect()), kHoverRadius, kHoverRadius);
}

CollapsibleSection::CollapsibleSection(const QString &id, const QString &icon, const QString &title, int count,
                                       const QString &collapsedKey, QWidget *content, QWidget *trailing,
                                       QWidget *parent)
    : QWidget(parent)
    , m_id(id)
    , m_title(title)
    , m_count(count)
    , m_key(collapsedKey)
    , m_content(content)
    , m_contentFrame(new QWidget(this))
    , m_fade(new QGraphicsOpacityEffect(m_contentFrame))
    , m_fold(new QVariantAnimation(this))
{
    m_header = new CollapsibleSectionHeader(this, icon, count, trailing);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(kSectionSpacing);
    stack->addWidget(m_header);
    stack->addWidget(m_contentFrame);
    auto *indent = new QVBoxLayout(m_contentFrame);
    indent->setContentsMargins(CollapsibleSection::kContentIndent, 0, 0, 0);
    if (content)
        indent->addWidget(content);

    // The fade runs only while folding; a still section draws its content directly.
    m_fade->setEnabled(false);
    m_contentFrame->setGraphicsEffect(m_fade);
    m_fold->setDuration(kFoldMilliseconds);
    m_fold->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fold, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double openness = value.toDouble();
        m_fade->setOpacity(openness);
        m_header->setChevronAngle(kExpandedAngle * openness);
    });
    connect(m_fold, &QAbstractAnimation::finished, this, [this] {
        m_fade->setEnabled(false);
        m_contentFrame->setVisible(!m_collapsed);
    });

    platform::DefaultsStore &store = platform::DefaultsStore::shared();
    applyCollapsed(store.boolValue(m_key).value_or(false), false);
    // Another section under the same key changed the flag.
    connect(&store, &platform::DefaultsStore::valueChanged, this, [this](const QString &key) {
        if (key != m_key)
            return;
        const bool collapsed = platform::DefaultsStore::shared().boolValue(m_key).value_or(false);
        if (collapsed != m_collapsed) {
            applyCollapsed(collapsed, true);
            Q_EMIT collapsedChanged(collapsed);
        }
    });
}

void CollapsibleSection::setCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    m_header->setCount(count);
}

void CollapsibleSection::setContentOutset(int margin)
{
    m_contentFrame->layout()->setContentsMargins(kContentIndent - margin, 0, 0, 0);
    layout()->setSpacing(kSectionSpacing - margin);
}

QWidget *CollapsibleSection::header() const
{
    return m_header;
}

QString CollapsibleSection::accessibleLabel() const
{
    //: Accessible name of a sidebar section: its title, how many items it holds, collapsed or expanded
    return platform::countedText("CollapsibleSection", "%1, %n items, %2", "%1, 1 item, %2", m_count)
        .arg(m_title, m_collapsed ? tr("collapsed") : tr("expanded"));
}

void CollapsibleSection::toggle()
{
    const bool collapsed = !m_collapsed;
    applyCollapsed(collapsed, true);
    platform::DefaultsStore::shared().setBool(m_key, collapsed);
    Q_EMIT collapsedChanged(collapsed);
}

void CollapsibleSection::applyCollapsed(bool collapsed, bool animated)
{
    m_collapsed = collapsed;
    const double target = collapsed ? 0 : 1;
    m_fold->stop();
    if (!animated) {
        m_fade->setEnabled(false);
        m_fade->setOpacity(target);
        m_header->setChevronAngle(kExpandedAngle * target);
        m_contentFrame->setVisible(!collapsed);
        return;
    }
    m_contentFrame->setVisible(true);
    m_fade->setEnabled(true);
    m_fold->setStartValue(m_fade->opacity());
    m_fold->setEndValue(target);
    m_fold->start();
}

} // namespace wf
