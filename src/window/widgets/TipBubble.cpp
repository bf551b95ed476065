#include "window/widgets/TipBubble.h"

#include "model/SystemColors.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/LineLimitedLabel.h"
#include "ui/widgets/PlainTextButton.h"
#include "ui/widgets/SymbolButton.h"
#include "ui/widgets/SymbolGlyph.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "window/BreadcrumbModel.h"

#include <QtWidgets/QBoxLayout>

namespace wf {

namespace {

constexpr int kSpacing = 7;
constexpr int kLeading = 12;
constexpr int kTrailing = 8;
constexpr int kVertical = 7;
constexpr int kBulbGlyph = 10;
constexpr qreal kTipFont = 11.5;
constexpr qreal kTurnOffFont = 10.5;
constexpr int kDismissGlyph = 8;
constexpr int kDismissFrame = 16;

} // namespace

TipBubble::TipBubble(BreadcrumbModel *model, const NavbarCommand &command, QWidget *parent)
    : FloatingSurface(AnyInsettableShape::capsule(), parent)
    , m_model(model)
    , m_command(command)
{
    setObjectName(QStringLiteral("breadcrumb.tip"));
    setShadowLook(kShadow);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kLeading, kVertical, kTrailing, kVertical);
    row->setSpacing(kSpacing);
    // Never narrower than the content: the bubble neither wraps nor cuts the tip.
    row->setSizeConstraint(QLayout::SetFixedSize);

    // The yellow light bulb at the bubble's start.
    auto *bulb = new SymbolGlyph(QStringLiteral("lightbulb.fill"), kBulbGlyph,
                                 [] { return SystemColors::yellow.in(ControlColors::scheme()); }, this);
    bulb->setObjectName(QStringLiteral("breadcrumb.tip.bulb"));
    row->addWidget(bulb, 0, Qt::AlignVCenter);

    auto *tip = new LineLimitedLabel(command.tip, 1, [] { return ControlColors::secondary(); }, this);
    tip->setObjectName(QStringLiteral("breadcrumb.tip.text"));
    tip->setFont(controlFont(kTipFont));
    tip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(tip, 0, Qt::AlignVCenter);

    //: Tip bubble button that turns address-bar tips off
    auto *turnOff = new PlainTextButton(tr("Don't show again"), controlFont(kTurnOffFont, QFont::Medium),
                                        [] { return ControlColors::accent(); }, this);
    turnOff->setObjectName(QStringLiteral("breadcrumb.tip.turnOff"));
    turnOff->setToolTip(tr("You can turn tips back on in Settings → General."));
    connect(turnOff, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->turnTipsOff();
    });
    row->addWidget(turnOff, 0, Qt::AlignVCenter);

    auto *dismiss = new SymbolButton(QStringLiteral("xmark"), kDismissGlyph, kDismissFrame, this);
    dismiss->setObjectName(QStringLiteral("breadcrumb.tip.dismiss"));
    dismiss->setToolTip(tr("Dismiss"));
    dismiss->setAccessibleName(tr("Dismiss"));
    connect(dismiss, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->dismissTip();
    });
    row->addWidget(dismiss, 0, Qt::AlignVCenter);

    followTheme(this);
}

QColor TipBubble::fillColor() const
{
    return ThemeService::floatingStyle();
}

QColor TipBubble::borderColor() const
{
    return ControlColors::separator();
}

} // namespace wf
