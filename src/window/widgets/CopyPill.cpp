/*
 * Draws a capsule button that copies the folder's path and confirms it for a moment. Signals of
 * the model and its pane lead to follow(), which asks the model whether the pill is offered and
 * starts one fade; a second fade follows the model's justCopied. paintEvent() reads both, the
 * first for the whole pill and the second for the mix of its two faces. A click is handed on to
 * the model.
 */
#include "window/widgets/CopyPill.h"

#include "browser/BrowserState.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/EasedFade.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"
#include "window/BreadcrumbModel.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace wf {

namespace {

constexpr int kGlyph = 10;
constexpr qreal kLabelFont = 11;
constexpr double kOutlineOpacity = 0.5;
constexpr qreal kOutlineWidth = 0.5;

// Gives the free functions below a tr() in the "Breadcrumb" translation context, without being a
// QObject itself.
class PillText
{
    Q_DECLARE_TR_FUNCTIONS(Breadcrumb)
};

QString copyText()
{
    //: Address bar's copy pill: copies the folder's path
    return PillText::tr("Copy");
}

QString copiedText()
{
    //: Address bar's copy pill, just after a click
    return PillText::tr("Copied");
}

} // namespace

CopyPill::CopyPill(BreadcrumbModel *model, QWidget *parent)
    : QAbstractButton(parent)
    , m_model(model)
    , m_fade(new EasedFade(kFadeMilliseconds, this))
    , m_copiedFade(new EasedFade(kCopiedFadeMilliseconds, this))
{
    setObjectName(QStringLiteral("breadcrumb.copyPill"));
    //: Tooltip of the address bar's copy pill
    setToolTip(PillText::tr("Copy path"));
    // The button's own text is not set, as both labels are painted by hand, so assistive tools
    // need the name given here.
    setAccessibleName(PillText::tr("Copy path"));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->copyFromPill();
    });
    if (m_model) {
        connect(m_model, &BreadcrumbModel::justCopiedChanged, this, [this] {
            m_copiedFade->runTowards(m_model && m_model->justCopied());
            updateGeometry();
        });
        for (const auto signal : {&BreadcrumbModel::editingChanged, &BreadcrumbModel::barHoveredChanged,
                                  &BreadcrumbModel::segmentsChanged})
            connect(m_model, signal, this, &CopyPill::follow);
        if (BrowserState *pane = m_model->state()) {
            connect(pane, &BrowserState::currentURLChanged, this, &CopyPill::follow);
            connect(pane, &BrowserState::isSearchingChanged, this, &CopyPill::follow);
        }
    }
    followTheme(this);
    follow();
}

QString CopyPill::label() const
{
    return m_model && m_model->justCopied() ? copiedText() : copyText();
}

qreal CopyPill::opacity() const
{
    return m_fade->value();
}

// Measures both labels and keeps the wider, so the pill has one width whichever it shows. With
// texts of 28 and 38 px it asks for 2 * 9 + 10 + 5 + 38 = 71 px.
QSize CopyPill::sizeHint() const
{
    const QFontMetrics metrics(controlFont(kLabelFont, QFont::Medium));
    const int text = std::max(metrics.horizontalAdvance(copyText()), metrics.horizontalAdvance(copiedText()));
    return {2 * kPaddingX + kGlyph + kSpacing + text, kHeight};
}

void CopyPill::follow()
{
    const bool offered = m_model && m_model->copyPillShown();
    // A hidden pill lets clicks through to the capsule under it.
    setAttribute(Qt::WA_TransparentForMouseEvents, !offered);
    // The attribute above is set before this return because at construction m_offered is already
    // false: returning first would leave a pill that is not offered in the way of clicks.
    if (offered == m_offered)
        return;
    m_offered = offered;
    m_fade->runTowards(offered);
}

void CopyPill::paintEvent(QPaintEvent *)
{
    const qreal shown = opacity();
    if (shown <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(shown);
    // Pulled in by half the pen's width, 0.25 px a side, because a stroke is centred on its path
    // and its outer half would be clipped at the widget's edge. At 22 px the capsule is 21.5 high
    // with a radius of 10.75.
    const QRectF outer = QRectF(rect()).adjusted(kOutlineWidth / 2, kOutlineWidth / 2, -kOutlineWidth / 2, -kOutlineWidth / 2);
    QPainterPath capsule;
    capsule.addRoundedRect(outer, outer.height() / 2, outer.height() / 2);
    painter.fillPath(capsule, ThemeService::floatingStyle());
    painter.setPen(QPen(ControlColors::withOpacity(ControlColors::separator(), kOutlineOpacity), kOutlineWidth));
    painter.drawPath(capsule);

    // The two faces cross-fade as justCopied changes.
    const qreal copied = m_copiedFade->value();
    const QFont font = controlFont(kLabelFont, QFont::Medium);
    const auto drawFace = [&](const QString &symbol, const QString &text, const QColor &color, qreal faceOpacity) {
        if (faceOpacity <= 0)
            return;
        // setOpacity() replaces the earlier value instead of multiplying it, so the pill's own
        // opacity goes in again. With shown at 0.5 and copied at 0.2, the faces are drawn at 0.4
        // and 0.1.
        painter.setOpacity(shown * faceOpacity);
        painter.drawPixmap(kPaddingX, (height() - kGlyph) / 2, symbolPixmap(symbol, kGlyph, color, devicePixelRatioF()));
        painter.setFont(font);
        painter.setPen(color);
        const int left = kPaddingX + kGlyph + kSpacing;
        painter.drawText(QRect(left, 0, width() - left, height()), Qt::AlignVCenter | Qt::AlignLeft, text);
    };
    drawFace(QStringLiteral("doc.on.doc"), copyText(), ControlColors::secondary(), 1 - copied);
    drawFace(QStringLiteral("checkmark"), copiedText(), ControlColors::accent(), copied);
}

void CopyPill::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    if (m_model)
        m_model->barHoverChanged(true);
}

void CopyPill::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    if (m_model)
        m_model->barHoverChanged(false);
}

} // namespace wf
