/*
 * Draws the small parts of the sidebar editor, which know nothing of the draft. State comes in
 * through constructors and setters, a click goes out as a signal or through a std::function, and
 * the painting code asks for colours and fonts anew each time. Measuring and painting repeat the
 * same numbers and have to change together. The item label also waits for a file icon that may
 * arrive later, and follows the shared sidebar size.
 */
#include "sidebar/widgets/SidebarEditorControls.h"

#include "model/icons/FileIcons.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "sidebar/FileIconLookup.h"
#include "sidebar/widgets/SidebarRow.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QHBoxLayout>

namespace wf {

namespace {

// Shared by cards and rows, so that both draw the same insertion line.
constexpr double kLineHeight = 2, kLineRadius = 1.5;

// Centres a symbol on the frame: 12 points in a frame of 26 × 22, whose centre is (13, 11), start
// at (7, 5).
void drawSymbol(QPainter &painter, const QString &name, int points, const QColor &color, const QRectF &frame, double ratio)
{
    painter.drawPixmap(QPointF(frame.center().x() - points / 2.0, frame.center().y() - points / 2.0),
                       symbolPixmap(name, points, color, ratio));
}

} // namespace

QColor cardFill()
{
    // In the dark scheme the fill is a translucent white with alpha int(0.08 × 255) = 20, so the
    // background shows through; otherwise it is opaque.
    return ControlColors::scheme() == ColorScheme::dark ? QColor(255, 255, 255, int(0.08 * 255)) : QColor(Qt::white);
}

// ---- Card -----------------------------------------------------------------------------------

SidebarEditorCard::SidebarEditorCard(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    // The same margins as in cardRect(), so the contents stay inside the painted card: kLineRoom
    // above for the insertion line, 1 px below for the shadow.
    m_layout->setContentsMargins(0, kLineRoom, 0, 1);
    m_layout->setSpacing(0);
    setAcceptDrops(true);
    followTheme(this);
}

void SidebarEditorCard::setHighlighted(bool highlighted)
{
    // The arrival fade calls this at each step with a value that rarely differs; only a real
    // change repaints.
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void SidebarEditorCard::setInsertionAbove(bool above)
{
    if (m_insertionAbove == above)
        return;
    m_insertionAbove = above;
    update();
}

QRectF SidebarEditorCard::cardRect() const
{
    return QRectF(0, kLineRoom, width(), height() - kLineRoom - 1);
}

void SidebarEditorCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    // The shadow: black at 6 %, half a px down.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(0.06 * 255)));
    // Has to come before the fill, or it would darken the card's face.
    painter.drawRoundedRect(card.translated(0, 0.5), kRadius, kRadius);
    painter.setBrush(cardFill());
    painter.drawRoundedRect(card, kRadius, kRadius);
    // The border is always drawn, only its alpha follows `highlighted`.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ControlColors::withOpacity(ControlColors::accent(), m_highlighted ? 0.55 : 0), 2));
    // A 2 px pen lies half on each side of its path. Moving the path in by 1 and cutting the
    // radius by 1 makes the border's outer edge follow the card's outline.
    painter.drawRoundedRect(card.adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
    if (m_insertionAbove) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::accent());
        // Lies between kLineRoom - 5 and kLineRoom - 3, which leaves 3 px to the card. With a
        // kLineRoom under 5 its top would be cut off.
        painter.drawRoundedRect(QRectF(0, kLineRoom - 5, width(), kLineHeight), kLineRadius, kLineRadius);
    }
}

// ---- Row ------------------------------------------------------------------------------------

SidebarEditorRow::SidebarEditorRow(bool handle, bool dimmed, bool insertionAbove, QWidget *label, QWidget *trailing,
                                   QWidget *parent)
    : QWidget(parent)
    , m_handle(handle)
    , m_dimmed(!dimmed)
    , m_insertionAbove(insertionAbove)
    , m_label(label)
    , m_trailing(trailing)
{
    setMinimumHeight(kMinimumHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(kPadding, 0, kPadding, 0);
    layout->setSpacing(kSpacing);
    layout->addSpacing(kHandleColumn); // the handle is painted in this column
    if (label) {
        label->setParent(this);
        // Ignored drops the label's width hint, so a long name cannot widen the row; the label
        // gets what is left and shortens its text.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout->addWidget(label, 1);
    }
    if (trailing) {
        trailing->setParent(this);
        trailing->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        layout->addWidget(trailing, 0);
    }
    // m_dimmed starts as the opposite of `dimmed`, so that this call gets past the early return.
    // For a shown row it is true, setDimmed(false) sees a difference, and the label gets opacity
    // 1.
    setDimmed(dimmed);
    followTheme(this);
}

void SidebarEditorRow::setDimmed(bool dimmed)
{
    if (m_dimmed == dimmed)
        return;
    m_dimmed = dimmed;
    if (!m_label)
        return;
    // Only the label dims: the handle and the control stay at full strength.
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_label->graphicsEffect());
    // Made once and then reused; setGraphicsEffect() hands it to the label, which deletes it.
    if (!effect) {
        effect = new QGraphicsOpacityEffect(m_label);
        m_label->setGraphicsEffect(effect);
    }
    effect->setOpacity(dimmed ? 0.4 : 1);
}

void SidebarEditorRow::setInsertionAbove(bool above)
{
    if (m_insertionAbove == above)
        return;
    m_insertionAbove = above;
    update();
}

void SidebarEditorRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_handle) {
        // The same padding and width as the space reserved in the constructor, so the handle
        // cannot run into the label.
        const QRectF column(kPadding, 0, kHandleColumn, height());
        drawSymbol(painter, QStringLiteral("line.3.horizontal"), 10, ControlColors::tertiary(), column, devicePixelRatioF());
    }
    if (m_insertionAbove) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::accent());
        painter.drawRoundedRect(QRectF(10, -1, width() - 20, kLineHeight), kLineRadius, kLineRadius);
    }
}

void SidebarEditorRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the row cancels the click, as with a button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

// ---- Chip -----------------------------------------------------------------------------------

HiddenSectionChip::HiddenSectionChip(const QString &id, const QString &title, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent)
    , m_action(std::move(action))
{
    setText(title);
    setObjectName(QStringLiteral("sidebarEditor.add.") + id);
    //: Sidebar edit mode: bring a hidden section back; placeholder is its name
    setAccessibleName(tr("Show %1").arg(title));
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function would throw, so a chip without an action does nothing.
        if (m_action)
            m_action();
    });
    followTheme(this);
}

QSize HiddenSectionChip::sizeHint() const
{
    const QFontMetricsF metrics(controlFont(12, QFont::Medium));
    // Left padding 10, plus sign 10, gap 4, text, right padding 10: a text 60 px wide gives 94.
    return QSize(int(std::ceil(10 + 10 + 4 + metrics.horizontalAdvance(text()) + 10)), kHeight);
}

void HiddenSectionChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(cardFill());
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    drawSymbol(painter, QStringLiteral("plus"), 10, ControlColors::accent(), QRectF(10, 0, 10, height()), devicePixelRatioF());
    painter.setFont(controlFont(12, QFont::Medium));
    painter.setPen(ControlColors::primary());
    // The text starts at 10 + 10 + 4 = 24 and leaves 10 on the right, which makes the 34 taken
    // off; these are the sums of sizeHint().
    painter.drawText(QRectF(24, 0, width() - 34, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

// ---- Eye ------------------------------------------------------------------------------------

EyeToggle::EyeToggle(bool shown, QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    // Comes before the connection, so the first texts need the direct call to updateTexts() below.
    setChecked(shown);
    setFixedSize(26, 22);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::toggled, this, &EyeToggle::updateTexts);
    updateTexts();
    followTheme(this);
}

QString EyeToggle::symbol() const
{
    return isChecked() ? QStringLiteral("eye") : QStringLiteral("eye.slash");
}

QColor EyeToggle::symbolColor() const
{
    return isChecked() ? ControlColors::secondary() : ControlColors::tertiary();
}

void EyeToggle::updateTexts()
{
    // The text names what a click will do, not the present state.
    const QString text = isChecked()
                             //: Sidebar edit mode: the eye on a shown row
                             ? tr("Hide from the sidebar")
                             //: Sidebar edit mode: the eye on a hidden row
                             : tr("Show in the sidebar");
    setToolTip(text);
    setAccessibleName(text);
    update();
}

void EyeToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawSymbol(painter, symbol(), 12, symbolColor(), QRectF(rect()), devicePixelRatioF());
}

// ---- Minus ----------------------------------------------------------------------------------

MinusButton::MinusButton(const QString &label, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent)
    , m_action(std::move(action))
{
    setFixedSize(26, 22);
    setFocusPolicy(Qt::NoFocus);
    // Verbatim: the editor passes a text already in the person's language.
    setToolTip(label);
    setAccessibleName(label);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

void MinusButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A white minus on a red disc, 14 px.
    constexpr double disc = 14;
    // In a button of 26 × 22 the disc starts at (6, 4). The minus then starts at x 9.5, is 14 - 7
    // = 7 px wide and lies 1 px above and below the centre line.
    const QRectF circle((width() - disc) / 2, (height() - disc) / 2, disc, disc);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::systemRed());
    painter.drawEllipse(circle);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(circle.left() + 3.5, circle.center().y() - 1, disc - 7, 2), 1, 1);
}

// ---- Label ----------------------------------------------------------------------------------

SidebarEditorLabel::Metrics SidebarEditorLabel::metricsFor(SidebarIconSize size)
{
    switch (size) {
    case SidebarIconSize::small: return {16, 12, 11};
    // Medium leaves the switch for the last return, which also answers for a value outside the
    // enum.
    case SidebarIconSize::medium: break;
    case SidebarIconSize::large: return {24, 18, 15};
    }
    return {18, 15, 13};
}

SidebarEditorLabel::SidebarEditorLabel(SidebarItem item, QWidget *parent)
    : QWidget(parent)
    , m_item(std::move(item))
{
    if (const std::optional<QUrl> location = m_item.iconLocation()) {
        // A cached icon is there for the first paint, which counts because the editor makes new
        // labels at each rebuild.
        if (std::optional<IconImage> cached = FileIcons::cachedIcon(platform::canonicalUrl(*location))) {
            m_icon = std::move(cached);
        } else {
            // Never made here: a sleeping disk or a dead share would hold the editor.
            const QPointer<SidebarEditorLabel> self(this);
            // Until the icon arrives its place stays empty. The name does not move then, since its
            // position depends on the icon frame and not on the icon.
            platform::whenFinished(fileIcon(*location), this, [self](IconImage icon) {
                if (!self)
                    return;
                self->m_icon = std::move(icon);
                self->update();
                Q_EMIT self->iconLoaded();
            });
        }
    }
    connect(&SidebarMetrics::shared(), &SidebarMetrics::sizeChanged, this, [this] {
        // Both size hints depend on the shared size, so the layout has to ask again; update()
        // alone would repaint in the old geometry.
        updateGeometry();
        update();
    });
    followTheme(this);
}

QSize SidebarEditorLabel::sizeHint() const
{
    const Metrics m = metricsFor(SidebarMetrics::shared().size());
    const QFontMetricsF metrics(controlFont(m.name));
    // Rounded up so the name is not elided at its own preferred width: a frame of 18, the gap of 8
    // and a name of 60.4 give 87.
    return QSize(int(std::ceil(m.iconFrame + 8 + metrics.horizontalAdvance(m_item.name))),
                 int(std::ceil(std::max(m.iconFrame, metrics.height()))));
}

// Room for the icon and the gap only, since the name can be elided.
QSize SidebarEditorLabel::minimumSizeHint() const
{
    const Metrics m = metricsFor(SidebarMetrics::shared().size());
    return QSize(int(m.iconFrame + 8), sizeHint().height());
}

void SidebarEditorLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Metrics m = metricsFor(SidebarMetrics::shared().size());
    const QRectF frame(0, (height() - m.iconFrame) / 2, m.iconFrame, m.iconFrame);
    const double ratio = devicePixelRatioF();
    // A symbol or template image carried by the item goes before a loaded file icon. With none of
    // the three only the name is drawn.
    if (const auto *symbol = std::get_if<SidebarItem::Symbol>(&m_item.icon)) {
        drawSymbol(painter, symbol->name, int(m.symbol), SidebarRow::tintColor(symbol->tint), frame, ratio);
    } else if (const auto *image = std::get_if<SidebarItem::TemplateImage>(&m_item.icon)) {
        const QImage tinted = SidebarRow::tintedTemplate(image->image, ControlColors::primary());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(frame, tinted);
    } else if (m_icon) {
        painter.drawPixmap(frame.topLeft(), cellIconPixmap(*m_icon, m.iconFrame, ratio));
    }
    const QFont font = controlFont(m.name);
    const QFontMetricsF metrics(font);
    const double x = m.iconFrame + 8;
    // A label narrower than the icon and gap would otherwise get a negative text width.
    const double width = std::max(0.0, this->width() - x);
    painter.setFont(font);
    painter.setPen(ControlColors::withOpacity(ControlColors::primary(), 0.88));
    // Eliding in the middle keeps the start and the end of a long name, where similar names often
    // differ.
    painter.drawText(QRectF(x, 0, width, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(m_item.name, Qt::ElideMiddle, width));
}

} // namespace wf
