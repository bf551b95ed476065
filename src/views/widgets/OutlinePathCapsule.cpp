/*
 * Draws a rounded floating strip showing a folder path, a "position / total" counter and a round
 * button that calls onUp. setValues stores the three values and asks for a new layout and a
 * repaint. The size hint asks for room for the unshortened path, but a layout may give less, so
 * painting runs the path through fittedSegments again with the width really left. Measuring and
 * drawing share pathFont, segmentWidth and the digit cells, so a change to one side has to be made
 * on the other. The strip sits inside kShadowMargins, which leave room for the painted shadow.
 */
#include "views/widgets/OutlinePathCapsule.h"

#include "platform/CountedText.h"
#include "views/SymbolPixmap.h"
#include "views/widgets/ThemedColor.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QAbstractButton>

namespace wf {

namespace {

constexpr int kLeadingPadding = 14;
constexpr int kTrailingPadding = 5;
constexpr int kVerticalPadding = 5;
constexpr int kSpacing = 8;
constexpr int kPathSpacing = 4;
constexpr int kChevronPoints = 8;
constexpr int kFolderPoints = 13;
constexpr int kButtonSize = 22;
const QString kEllipsis = QStringLiteral("…");

// Scales the opacity the colour already has instead of replacing it: a colour at 0.5 passed with
// 0.22 ends at 0.11.
QColor alpha(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

/// The round button that scrolls back to the folder.
class UpButton final : public QAbstractButton
{
public:
    explicit UpButton(QWidget *parent) : QAbstractButton(parent)
    {
        setFixedSize(kButtonSize, kButtonSize);
        setCursor(Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(alpha(themedColor(&ThemeColors::accent, SystemColors::accent), 0.22));
        painter.drawEllipse(QRectF(rect()));
        const QPixmap arrow = symbolPixmap(QStringLiteral("arrow.up"), 11, themedColor(&ThemeColors::text, SystemColors::text),
                                           devicePixelRatioF());
        // The pixmap is rendered for the screen's pixel ratio, so centring needs its size in
        // logical pixels; its raw width would shift the arrow on a scaled display.
        const QSizeF size = arrow.deviceIndependentSize();
        painter.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), arrow);
    }
};

} // namespace

OutlinePathCapsule::OutlinePathCapsule(QWidget *parent)
    : QWidget(parent)
    , m_upButton(new UpButton(this))
{
    m_upButton->setObjectName(QStringLiteral("outline.pathCapsule.up"));
    //: List view: the path capsule's button that scrolls back to the folder.
    m_upButton->setToolTip(tr("Go to the folder"));
    // onUp is looked up at each click, so it can be set or replaced after construction, and an
    // unset one makes the click do nothing.
    connect(m_upButton, &QAbstractButton::clicked, this, [this] {
        if (onUp)
            onUp();
    });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

void OutlinePathCapsule::setValues(const QStringList &path, int position, int total)
{
    m_path = path;
    m_position = position;
    m_total = total;
    // The size hint depends on the path and the counter, so the layout has to ask again; the
    // repaint is requested separately because the new text may need no new geometry.
    updateGeometry();
    update();
}

QFont OutlinePathCapsule::pathFont(bool last) const
{
    QFont result = font();
    result.setPixelSize(12);
    result.setWeight(last ? QFont::DemiBold : QFont::Normal);
    return result;
}

// Covers one segment with its own icons but not the gap to the next one, which callers add. A
// chevron adds 8 + 4 and the folder icon 13 + 4. The name is measured in the semi-bold font when
// it is the folder, as it is drawn.
int OutlinePathCapsule::segmentWidth(const Segment &segment) const
{
    int width = QFontMetrics(pathFont(segment.folder)).horizontalAdvance(segment.name);
    if (segment.chevron)
        width += kChevronPoints + kPathSpacing;
    if (segment.folder)
        width += kFolderPoints + kPathSpacing;
    return width;
}

QString OutlinePathCapsule::counterText() const
{
    return QStringLiteral("%1 / %2").arg(platform::localNumber(m_position), platform::localNumber(m_total));
}

namespace {

/// Digits in cells of one width, so that the counter does not jitter as it changes.
int digitCell(const QFontMetrics &metrics)
{
    int cell = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        cell = std::max(cell, metrics.horizontalAdvance(QChar::fromLatin1(digit)));
    return cell;
}

int monospacedDigitsWidth(const QFontMetrics &metrics, const QString &text)
{
    const int cell = digitCell(metrics);
    int width = 0;
    for (const QChar c : text)
        width += c.isDigit() ? cell : metrics.horizontalAdvance(c);
    return width;
}

void drawMonospacedDigits(QPainter &painter, QPointF origin, const QString &text)
{
    const QFontMetrics metrics(painter.font());
    const int cell = digitCell(metrics);
    double x = origin.x();
    for (const QChar c : text) {
        const int advance = metrics.horizontalAdvance(c);
        const int box = c.isDigit() ? cell : advance;
        // Each glyph is centred in its cell: a digit 6 wide in a cell of 8 starts 1 further right,
        // and x still moves on by 8. monospacedDigitsWidth has to add up the same boxes.
        painter.drawText(QPointF(x + (box - advance) / 2.0, origin.y()), QString(c));
        x += box;
    }
}

} // namespace

int OutlinePathCapsule::counterWidth() const
{
    return monospacedDigitsWidth(QFontMetrics(pathFont(false)), counterText());
}

QList<OutlinePathCapsule::Segment> OutlinePathCapsule::fittedSegments(int width) const
{
    QList<Segment> segments;
    for (qsizetype i = 0; i < m_path.size(); ++i)
        segments.append({m_path.at(i), i > 0, i == m_path.size() - 1});
    const auto total = [&] {
        int sum = 0;
        for (const Segment &segment : segments)
            sum += segmentWidth(segment);
        return sum + kPathSpacing * int(std::max<qsizetype>(0, segments.size() - 1));
    };
    // Shortened in the middle: inner folders give way to one ellipsis, then the ends shrink.
    qsizetype ellipsis = -1;
    while (total() > width) {
        if (ellipsis < 0) {
            if (segments.size() < 3)
                break;
            // With three or more segments the middle index is never the first or last, so both
            // ends survive.
            ellipsis = segments.size() / 2;
            segments[ellipsis].name = kEllipsis;
            continue;
        }
        // Counts the inner folders left on each side of the ellipsis, the ends excluded. For A B C
        // D E, C becomes the ellipsis with one on each side; the tie removes B, then D goes,
        // leaving A … E.
        const qsizetype before = ellipsis - 1;
        const qsizetype after = segments.size() - 2 - ellipsis;
        if (before > 0 && before >= after) {
            segments.removeAt(ellipsis - 1);
            --ellipsis;
        } else if (after > 0) {
            segments.removeAt(ellipsis + 1);
        } else {
            break;
        }
    }
    // Elides names from the folder back to the front, stopping once the whole fits. Room is the
    // width minus everything except this name, and is held at 0 when the icons and gaps alone are
    // too wide.
    for (qsizetype i = segments.size() - 1; i >= 0 && total() > width; --i) {
        Segment &segment = segments[i];
        const QFontMetrics metrics(pathFont(segment.folder));
        const int nameWidth = metrics.horizontalAdvance(segment.name);
        const int room = std::max(0, width - (total() - nameWidth));
        segment.name = metrics.elidedText(segment.name, Qt::ElideMiddle, room);
    }
    return segments;
}

QSize OutlinePathCapsule::sizeHint() const
{
    int path = 0;
    // The limit is far beyond any real path, so nothing is shortened here. A gap is added after
    // every segment, the last included, leaving 4 px more than fittedSegments needs.
    for (const Segment &segment : fittedSegments(std::numeric_limits<int>::max() / 4))
        path += segmentWidth(segment) + kPathSpacing;
    const int width = kLeadingPadding + path + kSpacing + counterWidth() + kSpacing + kButtonSize + kTrailingPadding;
    const int height = kButtonSize + 2 * kVerticalPadding;
    return QSize(width, height).grownBy(kShadowMargins);
}

void OutlinePathCapsule::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QRect capsule = rect().marginsRemoved(kShadowMargins);
    // QRect::right() is the last pixel inside, hence the + 1. At the hinted height of 32 the
    // centre is 15 below the top, and 15 - 11 + 1 gives the 5 px of vertical padding.
    m_upButton->move(capsule.right() + 1 - kTrailingPadding - kButtonSize, capsule.center().y() - kButtonSize / 2 + 1);
}

void OutlinePathCapsule::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect().marginsRemoved(kShadowMargins));
    const double radius = capsule.height() / 2;

    // Shadow: black at 35 % spread over a radius of 10, 3 below.
    painter.setPen(Qt::NoPen);
    constexpr int kShadowSteps = 10;
    // Rings are drawn from the largest inwards and overlap, so the shadow darkens towards the
    // capsule: alpha is 1 at step 9 and 8 at step 1. Moved down by 3, they extend up to 13 px
    // below and 7 above.
    for (int step = kShadowSteps; step >= 1; --step) {
        const QRectF ring = capsule.translated(0, 3).adjusted(-step, -step, step, step);
        painter.setBrush(QColor(0, 0, 0, int(0.35 * 255 / kShadowSteps * (1.0 - double(step) / (kShadowSteps + 1)))));
        painter.drawRoundedRect(ring, radius + step, radius + step);
    }

    const QColor secondary = themedColor(&ThemeColors::textSecondary, SystemColors::textSecondary);
    painter.setBrush(ThemeService::floatingStyle());
    painter.setPen(QPen(alpha(secondary, 0.35), 1));
    // The half-pixel inset centres the 1 px outline on whole pixels and keeps it inside the
    // capsule.
    painter.drawRoundedRect(capsule.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    const double middle = capsule.center().y();
    // Laid out from the right: button, counter, then whatever remains for the path. The paddings
    // must match those in sizeHint, or a capsule at its hinted size would shorten its path.
    const int right = int(capsule.right()) - kTrailingPadding - kButtonSize - kSpacing;
    const int counter = counterWidth();
    painter.setFont(pathFont(false));
    painter.setPen(secondary);
    const QRectF counterRect(right - counter, capsule.top(), counter, capsule.height());
    const QFontMetrics counterMetrics(painter.font());
    // Puts the text's ascent and descent evenly around the middle: with 12 and 3 the baseline lies
    // 4.5 below it.
    const double baseline = middle + (counterMetrics.ascent() - counterMetrics.descent()) / 2.0;
    drawMonospacedDigits(painter, QPointF(counterRect.left(), baseline), counterText());

    const double ratio = devicePixelRatioF();
    const int pathWidth = int(counterRect.left()) - kSpacing - int(capsule.left()) - kLeadingPadding;
    double x = capsule.left() + kLeadingPadding;
    const QColor text = themedColor(&ThemeColors::text, SystemColors::text);
    for (const Segment &segment : fittedSegments(pathWidth)) {
        if (segment.chevron) {
            const QPixmap chevron = symbolPixmap(QStringLiteral("chevron.right"), kChevronPoints, alpha(secondary, 0.7), ratio);
            painter.drawPixmap(QPointF(x, middle - kChevronPoints / 2.0), chevron);
            x += kChevronPoints + kPathSpacing;
        }
        if (segment.folder) {
            const QPixmap folder = symbolPixmap(QStringLiteral("folder.fill"), kFolderPoints,
                                                themedColor(&ThemeColors::accent, SystemColors::accent), ratio);
            painter.drawPixmap(QPointF(x, middle - kFolderPoints / 2.0), folder);
            x += kFolderPoints + kPathSpacing;
        }
        const QFont font = pathFont(segment.folder);
        const int width = QFontMetrics(font).horizontalAdvance(segment.name);
        painter.setFont(font);
        painter.setPen(segment.folder ? text : secondary);
        painter.drawText(QRectF(x, capsule.top(), width + 1, capsule.height()), Qt::AlignVCenter | Qt::AlignLeft, segment.name);
        x += width + kPathSpacing;
    }
}

} // namespace wf
