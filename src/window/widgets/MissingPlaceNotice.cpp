/*
 * Builds a floating capsule with a warning sign, a message and, if a nearest folder is known, a
 * button to open it. The content is settled in the constructor from the place passed in, which is
 * kept as a copy, so another place needs another notice. The event filter sits on the button
 * alone: it reports focus changes to the model, turns Return into a click and sends Tab to the
 * return target.
 */
#include "window/widgets/MissingPlaceNotice.h"

#include "model/SystemColors.h"
#include "model/locations/LocationNames.h"
#include "platform/Paths.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/LineLimitedLabel.h"
#include "ui/widgets/PlainTextButton.h"
#include "ui/widgets/SymbolGlyph.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "window/widgets/AddressBarMonitor.h"
#include "window/widgets/TipBubble.h"

#include <QtGui/QAccessible>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QBoxLayout>

namespace wf {

namespace {

constexpr int kSpacing = 7;
constexpr int kLeading = 12;
constexpr int kTrailing = 12;
constexpr int kVertical = 7;
constexpr int kGlyph = 11;
constexpr qreal kTextFont = 11.5;
constexpr qreal kOfferFont = 11;

} // namespace

// The typed text goes in as it is: arg() does not scan what it inserts, so a path containing “%1”
// keeps it.
QString MissingPlaceNotice::messageFor(const QString &typed)
{
    //: Under the address field: the typed path names nothing on disk
    return tr("No folder named “%1”").arg(typed);
}

MissingPlaceNotice::MissingPlaceNotice(BreadcrumbModel *model, const BreadcrumbModel::MissingPlace &place, int maxWidth,
                                       QWidget *parent)
    : FloatingSurface(AnyInsettableShape::capsule(), parent)
    , m_model(model)
    , m_place(place)
{
    setObjectName(QStringLiteral("breadcrumb.missing"));
    setShadowLook(TipBubble::kShadow);
    // A press here belongs to the bar: it does not end editing (AddressBarMonitor).
    setProperty(kBelongsToAddressBarProperty, true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kLeading, kVertical, kTrailing, kVertical);
    row->setSpacing(kSpacing);
    // Holds the notice at the layout's size hint, so its width follows from the message; that is
    // why the text is cut to length before the label is made.
    row->setSizeConstraint(QLayout::SetFixedSize);
    // The warning sign at the notice's start, in the system's orange.
    auto *glyph = new SymbolGlyph(QStringLiteral("exclamationmark.triangle.fill"), kGlyph,
                                  [] { return SystemColors::orange.in(ControlColors::scheme()); }, this);
    glyph->setObjectName(QStringLiteral("breadcrumb.missing.glyph"));
    row->addWidget(glyph, 0, Qt::AlignVCenter);

    QString offerText;
    if (!place.nearestFolder.isEmpty()) {
        //: Button under the address field: opens the nearest folder that exists
        offerText = tr("Open “%1”").arg(platform::displayText(abbreviatingWithTilde(place.nearestFolder)));
    }
    const QFont textFont = controlFont(kTextFont);
    const QFont offerFont = controlFont(kOfferFont, QFont::Medium);
    // The message gives way to the offer: it is cut in the middle, where a path says least.
    const int room = maxWidth - kLeading - kTrailing - kGlyph - 2 * kSpacing
        - (offerText.isEmpty() ? 0 : QFontMetrics(offerFont).horizontalAdvance(offerText) + 8);
    // With maxWidth 400 and no offer, 400 - 12 - 12 - 11 - 14 leaves 351 px for the message; an
    // offer 100 px wide takes 108 more and leaves 243. The floor of 80 px keeps part of the
    // message readable, and there the notice may grow wider than maxWidth.
    const QString message = QFontMetrics(textFont).elidedText(messageFor(place.typed), Qt::ElideMiddle, std::max(room, 80));
    m_text = new LineLimitedLabel(message, 1, [] { return ControlColors::primary(); }, this);
    m_text->setObjectName(QStringLiteral("breadcrumb.missing.text"));
    m_text->setFont(textFont);
    m_text->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_text, 0, Qt::AlignVCenter);

    if (!offerText.isEmpty()) {
        auto *offer = new PlainTextButton(offerText, offerFont, [] { return ControlColors::accent(); }, this);
        offer->setObjectName(QStringLiteral("breadcrumb.missing.open"));
        // Tab reaches the offer but a press does not focus it, so a click leaves the focus where
        // it was.
        offer->setFocusPolicy(Qt::TabFocus);
        offer->installEventFilter(this);
        connect(offer, &QAbstractButton::clicked, this, [this] {
            if (m_model)
                m_model->openNearestFolder();
        });
        row->addWidget(offer, 0, Qt::AlignVCenter);
        m_offer = offer;
    }
    // The full message, even where the label shows a shortened one.
    setAccessibleName(messageFor(place.typed));
    followTheme(this);
}

QString MissingPlaceNotice::message() const
{
    return messageFor(m_place.typed);
}

void MissingPlaceNotice::showEvent(QShowEvent *event)
{
    FloatingSurface::showEvent(event);
    // Said at once, as an alert: the field keeps the keyboard meanwhile.
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

bool MissingPlaceNotice::eventFilter(QObject *watched, QEvent *event)
{
    // Once the model has gone, the button's events pass on without special treatment.
    if (watched == m_offer && m_model) {
        switch (event->type()) {
        case QEvent::FocusIn:
            m_model->setOfferFocused(true);
            break;
        case QEvent::FocusOut:
            m_model->setOfferFocused(false);
            break;
        case QEvent::KeyPress: {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Return and Enter do what a click does; Space is left to the button's own handling.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                m_offer->click();
                return true;
            }
            // Both directions lead to the same target and differ only in the reason given; without
            // a target the key follows the normal focus chain.
            if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && m_returnTarget) {
                m_returnTarget->setFocus(key->key() == Qt::Key_Tab ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return FloatingSurface::eventFilter(watched, event);
}

QColor MissingPlaceNotice::fillColor() const
{
    // Asked for afresh at each call; no colour is stored here, so a repaint after a theme change
    // uses the new one.
    return ThemeService::floatingStyle();
}

QColor MissingPlaceNotice::borderColor() const
{
    return ControlColors::separator();
}

} // namespace wf
