#pragma once

#include "ui/SystemColorsExtra.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QUuid>

namespace wf {

/// One bullet of a tour page: a symbol and a line of text.
struct OnboardingHighlight {
    QUuid id;
    QString symbol;
    QString text;
};

/// One page of the onboarding's tour: a symbol tile (or the app's own icon) in the page's
/// colour, a title, a subtitle and the highlights.
struct OnboardingPage {
    QUuid id;
    QString symbol;
    SystemColor tint;
    QString title;
    QString subtitle;
    QList<OnboardingHighlight> highlights;
    /// The app's own icon stands in place of the symbol tile.
    bool usesAppIcon = false;

    /// The tour pages, in order (only what the app does today), their texts translated in the locale in force when first
    /// asked for; built once per process and shared by every onboarding. GUI thread.
    static const QList<OnboardingPage> &tour();
    /// The same list built afresh (with fresh ids).
    static QList<OnboardingPage> makeTour();
};

} // namespace wf
