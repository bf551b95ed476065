#pragma once

#include "ui/widgets/FloatingSurface.h"
#include "window/NavbarCommand.h"

#include <QtCore/QPointer>

namespace wf {

class BreadcrumbModel;

/// The bubble under the address bar that teaches a keyword command: a light bulb, the tip,
/// "Don't show again" (BreadcrumbModel::turnTipsOff()) and a dismiss button
/// (BreadcrumbModel::dismissTip()), on a floating capsule with a separator-coloured outline.
/// It is as large as its content: the tip is never wrapped or cut. Colours are read while
/// painting. GUI thread.
class TipBubble : public FloatingSurface
{
    Q_OBJECT
public:
    /// Black at 0.3, blurred over 14, 6 px down.
    static constexpr ShadowLook kShadow{.opacity = 0.3, .radius = 14, .reach = 24, .offset = 6};

    TipBubble(BreadcrumbModel *model, const NavbarCommand &command, QWidget *parent = nullptr);

    const NavbarCommand &command() const { return m_command; }

protected:
    QColor fillColor() const override;
    QColor borderColor() const override;

private:
    QPointer<BreadcrumbModel> m_model;
    NavbarCommand m_command;
};

} // namespace wf
