#include "window/widgets/AddressChips.h"

#include "browser/BrowserState.h"
#include "browser/widgets/PaneStateStyle.h"
#include "browser/widgets/TagMark.h"
#include "model/SystemColors.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/WordElision.h"
#include "ui/widgets/EasedFade.h"
#include "views/SymbolPixmap.h"
#include "window/BreadcrumbModel.h"
#include "window/CrumbRole.h"
#include "window/widgets/AddressBarAccessibility.h"
#include "window/widgets/BreadcrumbGlyphView.h"
#include "window/widgets/TrailingCrumbsLayout.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QVariantAnimation>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtWidgets/QHBoxLayout>

namespace wf {

namespace {

constexpr int kSymbolSize = 11;
constexpr int kReloadArrow = 10;  ///< the reload button's arrow, in points
constexpr int kHistoryChevron = 9; ///< the history button's chevron, in points
constexpr int kLabelSize = 12;

/// A symbol drawn in one colour, `size` square.
class SymbolGlyph : public QWidget
{
public:
    SymbolGlyph(const QString &symbol, int size, const QColor &color, QWidget *parent)
        : QWidget(parent)
        , m_symbol(symbol)
        , m_size(size)
        , m_color(color)
    {
        setObjectName(QStringLiteral("symbol"));
        setAccessibleName(symbol);
        setFixedSize(size, size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawPixmap(0, 0, symbolPixmap(m_symbol, m_size, m_color, devicePixelRatioF()));
    }

private:
    QString m_symbol;
    int m_size;
    QColor m_color;
};

/// How a chip's label gives way: not at all, cut in the middle (names), or cut in the middle
/// at word boundaries where that reads better (titles).
enum class Elision { none, middle, middleAtWords };

/// One line of text in one colour, cut to the width it gets as its elision says.
class ChipLabel : public QWidget
{
public:
    ChipLabel(const QString &text, const QFont &font, const QColor &color, Elision elision, QWidget *parent)
        : QWidget(parent)
        , m_text(text)
        , m_color(color)
        , m_elision(elision)
        , m_elides(elision != Elision::none)
    {
        setObjectName(QStringLiteral("label"));
        setAccessibleName(text);
        setFont(font);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(m_elides ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(m_text) + 1, fontMetrics().height()}; }
    QSize minimumSizeHint() const override
    {
        return m_elides ? QSize(fontMetrics().horizontalAdvance(QStringLiteral("\u2026")), fontMetrics().height()) : sizeHint();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(m_color);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
    }

public:
    QString shownText() const
    {
        switch (m_elision) {
        case Elision::none: break;
        case Elision::middle: return fontMetrics().elidedText(m_text, Qt::ElideMiddle, width());
        case Elision::middleAtWords: return elidedAtWordsInMiddle(m_text, QFontMetricsF(font()), width());
        }
        return m_text;
    }

private:
    QString m_text;
    QColor m_color;
    Elision m_elision;
    bool m_elides;
};

/// The kind of a server on an accent capsule: 9.5 px bold capitals, padded 5, 16 px high.
class SchemeBadge : public QWidget
{
public:
    SchemeBadge(const QString &text, QWidget *parent)
        : QWidget(parent)
        , m_text(text)
    {
        setObjectName(QStringLiteral("badge"));
        setAccessibleName(text);
        setFont(controlFont(9.5, QFont::Bold));
        setFixedSize(fontMetrics().horizontalAdvance(text) + 2 * kPadding, kHeight);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = ControlColors::accent();
        painter.setPen(Qt::NoPen);
        painter.setBrush(ControlColors::withOpacity(accent, 0.18));
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.setPen(accent);
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    static constexpr int kPadding = 5;
    static constexpr int kHeight = 16;
    QString m_text;
};

/// The search title's close button: "xmark.circle.fill" in the tertiary text colour.
class CloseSearchButton : public QAbstractButton
{
public:
    explicit CloseSearchButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("breadcrumb.closeSearch"));
        //: Tooltip of the button that ends a search in the address bar
        setToolTip(RowChip::tr("Close search"));
        setAccessibleName(toolTip());
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(kSymbolSize + 4, kSymbolSize + 4);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QPixmap mark = symbolPixmap(QStringLiteral("xmark.circle.fill"), kSymbolSize, paneState::tertiaryText(),
                                          devicePixelRatioF());
        painter.drawPixmap(QPointF((width() - kSymbolSize) / 2.0, (height() - kSymbolSize) / 2.0), mark);
    }
};

QFont labelFont(bool emphasised)
{
    return controlFont(kLabelSize, emphasised ? QFont::DemiBold : QFont::Normal);
}

} // namespace

// ---- RowChip ------------------------------------------------------------------------------

RowChip::RowChip(const RowPiece &piece, BreadcrumbModel *model, QWidget *parent)
    : QWidget(parent)
    , m_piece(piece)
    , m_model(model)
{
    setAttribute(Qt::WA_Hover);
    installAddressBarAccessibility();
    if (m_piece.isClickable() || m_piece.kind == RowPiece::Kind::networkButton)
        setFocusPolicy(Qt::TabFocus);
    build();
    if (m_piece.isClickable() && model) {
        connect(model, &BreadcrumbModel::hoveredSegmentChanged, this, &RowChip::followHover);
        followHover();
    }
}

void RowChip::build()
{
    using Kind = RowPiece::Kind;
    auto *row = new QHBoxLayout(this);
    row->setSpacing(5);
    row->setContentsMargins(kPaddingX, kPaddingY, kPaddingX, kPaddingY);
    const QColor primary = ControlColors::primary();
    const QColor secondary = ControlColors::secondary();
    const QColor accent = ControlColors::accent();
    const bool last = m_piece.isLast;
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    switch (m_piece.kind) {
    case Kind::pathChip: {
        setObjectName(QStringLiteral("breadcrumb.crumb"));
        TrailingCrumbsLayout::setRole(this, CrumbRole::Kind::chip);
        auto *glyph = new BreadcrumbGlyphView(m_piece.url, kSymbolSize, QFont::DemiBold, this);
        QPalette palette = glyph->palette();
        palette.setColor(glyph->foregroundRole(), last ? accent : secondary);
        glyph->setPalette(palette);
        glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(glyph);
        m_label = new ChipLabel(m_piece.text, labelFont(last), last ? primary : secondary, Elision::middle, this);
        row->addWidget(m_label, 1);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        break;
    }
    case Kind::searchTitle:
        setObjectName(QStringLiteral("breadcrumb.searchTitle"));
        row->setSpacing(6);
        row->addWidget(new SymbolGlyph(m_piece.symbol, kSymbolSize, accent, this));
        m_label = new ChipLabel(m_piece.text, labelFont(true), primary, Elision::middleAtWords, this);
        row->addWidget(m_label, 1);
        {
            auto *close = new CloseSearchButton(this);
            row->addWidget(close);
            connect(close, &QAbstractButton::clicked, this, [this] {
                if (m_model && m_model->state())
                    m_model->state()->endSearch(false);
            });
        }
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        break;
    case Kind::pageChip:
    case Kind::networkButton:
        setObjectName(m_piece.kind == Kind::pageChip ? QStringLiteral("breadcrumb.page") : QStringLiteral("breadcrumb.network"));
        row->addWidget(new SymbolGlyph(m_piece.symbol, kSymbolSize, accent, this));
        row->addWidget(m_label = new ChipLabel(m_piece.text, labelFont(true), primary, Elision::none, this));
        break;
    case Kind::tagChip:
        setObjectName(QStringLiteral("breadcrumb.tag"));
        row->addWidget(new TagMark(TagsService::Tag(m_piece.tagName), 10, this));
        row->addWidget(m_label = new ChipLabel(m_piece.text, labelFont(true), primary, Elision::none, this));
        break;
    case Kind::separator: {
        setObjectName(QStringLiteral("breadcrumb.separator"));
        row->setContentsMargins(0, 0, 0, 0);
        const bool compact = m_piece.symbol == u"chevron.compact.right";
        row->addWidget(new SymbolGlyph(m_piece.symbol, compact ? 12 : 9, paneState::tertiaryText(), this));
        break;
    }
    case Kind::plainName:
        setObjectName(QStringLiteral("breadcrumb.name"));
        row->setContentsMargins(0, kPaddingY, 0, kPaddingY);
        row->addWidget(m_label = new ChipLabel(m_piece.text, labelFont(true), primary, Elision::none, this));
        break;
    case Kind::deviceChip:
        setObjectName(QStringLiteral("breadcrumb.device"));
        row->setSpacing(6);
        row->addWidget(new SymbolGlyph(m_piece.symbol, kSymbolSize, accent, this));
        row->addWidget(m_label = new ChipLabel(m_piece.text, labelFont(false), secondary, Elision::none, this));
        break;
    case Kind::hostChip:
        setObjectName(QStringLiteral("breadcrumb.host"));
        row->setSpacing(6);
        row->addWidget(new SymbolGlyph(m_piece.symbol, kSymbolSize, accent, this));
        if (!m_piece.badge.isEmpty())
            row->addWidget(new SchemeBadge(m_piece.badge, this));
        row->addWidget(m_label = new ChipLabel(m_piece.text, labelFont(last), last ? primary : secondary, Elision::none, this));
        break;
    case Kind::nameChip:
        setObjectName(QStringLiteral("breadcrumb.folder"));
        row->addWidget(m_label = new ChipLabel(m_piece.text, labelFont(last), last ? primary : secondary, Elision::none, this));
        break;
    }
    setAccessibleName(m_piece.text);
}

QString RowChip::shownText() const
{
    return m_label ? static_cast<const ChipLabel *>(m_label)->shownText() : QString();
}

void RowChip::followHover()
{
    const bool tinted = m_model && m_model->hoveredSegment() == m_piece.url;
    if (tinted == m_tinted)
        return;
    m_tinted = tinted;
    update();
}

void RowChip::paintEvent(QPaintEvent *)
{
    if (!m_tinted && !hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(ControlColors::primary(), kHoverTint));
    const QRectF capsule = QRectF(rect());
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
}

void RowChip::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (m_piece.isClickable() && m_model)
        m_model->setHoveredSegment(m_piece.url);
}

void RowChip::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (m_piece.isClickable() && m_model)
        m_model->setHoveredSegment(std::nullopt);
}

void RowChip::mousePressEvent(QMouseEvent *event)
{
    const bool takesClicks = m_piece.isClickable() || m_piece.kind == RowPiece::Kind::networkButton;
    m_pressed = takesClicks && (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton);
    if (takesClicks)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void RowChip::mouseReleaseEvent(QMouseEvent *event)
{
    const bool pressed = std::exchange(m_pressed, false);
    const bool button = event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton;
    if (!pressed || !button || !rect().contains(event->position().toPoint()) || !m_model) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // A middle click opens the place in a new tab and leaves this pane where it is.
    if (event->button() == Qt::MiddleButton) {
        m_model->openInNewTab(m_piece.url);
        return;
    }
    activate();
}

void RowChip::activate()
{
    if (!m_model)
        return;
    // Either call may move the pane, after which the row makes new chips and lets this one go.
    if (m_piece.kind == RowPiece::Kind::networkButton)
        m_model->navigate(m_piece.url);
    else if (m_piece.isClickable())
        m_model->chipClicked(m_piece.url);
}

void RowChip::keyPressEvent(QKeyEvent *event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const bool press = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    if (press && plain && focusPolicy() != Qt::NoFocus) {
        event->accept();
        activate();
        return;
    }
    QWidget::keyPressEvent(event);
}

void RowChip::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void RowChip::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

// ---- RowFiller ----------------------------------------------------------------------------

RowFiller::RowFiller(BreadcrumbModel *model, bool inScroller, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_inScroller(inScroller)
{
    setObjectName(QStringLiteral("breadcrumb.filler"));
    TrailingCrumbsLayout::setRole(this, CrumbRole::Kind::filler);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSize RowFiller::sizeHint() const
{
    // No more than its least: a layout short of room takes it from the filler before the
    // search title, which otherwise lost characters beside a wide free space.
    return minimumSizeHint();
}

QSize RowFiller::minimumSizeHint() const
{
    return {m_inScroller ? 60 : 0, 22};
}

void RowFiller::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_model) {
        event->accept();
        m_model->handleFillerClick();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// ---- ReloadButton -------------------------------------------------------------------------

ReloadButton::ReloadButton(BreadcrumbModel *model, QWidget *parent)
    : QAbstractButton(parent)
    , m_model(model)
    , m_circle(new EasedFade(kCircleFadeMilliseconds, this))
{
    prepareSymbol(QStringLiteral("arrow.clockwise"), kReloadArrow, devicePixelRatioF());
    setObjectName(QStringLiteral("breadcrumb.reload"));
    //: Command title: reload the current folder
    setToolTip(tr("Reload"));
    setAccessibleName(toolTip());
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(kWidth, kHeight);
    if (model) {
        connect(this, &QAbstractButton::clicked, model, &BreadcrumbModel::reloadClicked);
        const auto follow = [this] { m_circle->runTowards(showsCircle()); };
        connect(model, &BreadcrumbModel::barHoveredChanged, this, follow);
        connect(model, &BreadcrumbModel::reloadHoveredChanged, this, follow);
        // A bar made under the pointer shows its circle at once.
        if (showsCircle())
            m_circle->setCurrentTime(kCircleFadeMilliseconds);
    }
}

qreal ReloadButton::circleOpacity() const
{
    return m_circle->value();
}

bool ReloadButton::showsCircle() const
{
    return m_model && (m_model->barHovered() || m_model->reloadHovered());
}

void ReloadButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    if (const qreal shown = circleOpacity(); shown > 0) {
        painter.setOpacity(shown);
        const QRectF circle(centre.x() - kCircle / 2.0, centre.y() - kCircle / 2.0, kCircle, kCircle);
        painter.setPen(Qt::NoPen);
        painter.setBrush(SystemColors::regularMaterial.in(ControlColors::scheme()));
        painter.drawEllipse(circle);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ControlColors::withOpacity(ControlColors::separator(), 0.5), 0.5));
        painter.drawEllipse(circle.adjusted(0.25, 0.25, -0.25, -0.25));
        painter.setOpacity(1);
    }
    const QPixmap arrow = symbolPixmap(QStringLiteral("arrow.clockwise"), kReloadArrow, ControlColors::secondary(), devicePixelRatioF());
    painter.drawPixmap(QPointF(centre.x() - kReloadArrow / 2.0, centre.y() - kReloadArrow / 2.0 - 1.25), arrow);
}

void ReloadButton::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    if (m_model)
        m_model->setReloadHovered(true);
}

void ReloadButton::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    if (m_model)
        m_model->setReloadHovered(false);
}

// ---- HistoryButton ------------------------------------------------------------------------

HistoryButton::HistoryButton(BreadcrumbModel *model, QWidget *parent)
    : QAbstractButton(parent)
    , m_model(model)
    , m_turn(new QVariantAnimation(this))
{
    prepareSymbol(QStringLiteral("chevron.down"), kHistoryChevron, devicePixelRatioF());
    setObjectName(QStringLiteral("breadcrumb.history"));
    //: Tooltip of the address bar's button that lists the remembered paths
    setToolTip(tr("Recent paths"));
    setAccessibleName(toolTip());
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(kWidth, kHeight);
    m_turn->setDuration(kTurnMilliseconds);
    m_turn->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_angle = value.toDouble();
        update();
    });
    if (model) {
        connect(this, &QAbstractButton::clicked, model, &BreadcrumbModel::historyClicked);
        connect(model, &BreadcrumbModel::showingHistoryChanged, this, &HistoryButton::followHistory);
        m_angle = model->showingHistory() ? 180 : 0;
    }
}

void HistoryButton::followHistory()
{
    const double target = m_model && m_model->showingHistory() ? 180 : 0;
    m_turn->stop();
    m_turn->setStartValue(m_angle);
    m_turn->setEndValue(target);
    m_turn->start();
    update();
}

void HistoryButton::paintEvent(QPaintEvent *)
{
    const bool open = m_model && m_model->showingHistory();
    const QPixmap chevron = symbolPixmap(QStringLiteral("chevron.down"), kHistoryChevron,
                                         open ? ControlColors::accent() : ControlColors::secondary(), devicePixelRatioF());
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(m_angle);
    painter.drawPixmap(QPointF(-kHistoryChevron / 2.0, -kHistoryChevron / 2.0), chevron);
}

} // namespace wf
