#include "ui/OnboardingPage.h"

#include <QtCore/QCoreApplication>

namespace wf {

namespace {

class Onboarding
{
    Q_DECLARE_TR_FUNCTIONS(Onboarding)
public:
    static OnboardingHighlight highlight(const char *symbol, const QString &text)
    {
        return OnboardingHighlight{QUuid::createUuid(), QString::fromLatin1(symbol), text};
    }

    static QList<OnboardingPage> pages()
    {
        QList<OnboardingPage> pages;
        pages << OnboardingPage{
            QUuid::createUuid(), QStringLiteral("sparkles"), SystemColors::orange,
            //: Onboarding tour page title
            tr("Welcome to Wrenfold"),
            //: Onboarding tour page subtitle
            tr("The native file manager your Linux desktop deserves: fast, beautiful, and built for it."),
            {
                //: Onboarding tour highlight
                highlight("bolt.fill", tr("Instant: listings and icons render with no spinners")),
                //: Onboarding tour highlight
                highlight("macwindow", tr("Looks and feels like part of your desktop")),
                //: Onboarding tour highlight: privacy
                highlight("lock.shield", tr("Your files stay on your computer")),
            },
            true};
        pages << OnboardingPage{
            QUuid::createUuid(), QStringLiteral("rectangle.split.2x1"), SystemColors::blue,
            //: Onboarding tour page title
            tr("Browse with power"),
            //: Onboarding tour page subtitle
            tr("Panes side by side, a live folder diff, and the keys you already know."),
            {
                //: Onboarding tour highlight
                highlight("rectangle.split.2x1", tr("Up to six panes, side by side")),
                //: Onboarding tour highlight
                highlight("arrow.left.arrow.right", tr("Compare two folders at a glance")),
                //: Onboarding tour highlight
                highlight("arrow.up.arrow.down.circle", tr("Copies and moves with live progress, queue and pause")),
            },
            false};
        // TODO(stand-in): the pages about connecting to servers ("Connect anywhere"), cloud
        // folders in the sidebar ("All your clouds, unified") and the organizing tools
        // ("Organize faster": sorting into subfolders, Quick Actions, batch rename, the address
        // bar's commands) come back with those features.
        return pages;
    }
};

} // namespace

QList<OnboardingPage> OnboardingPage::makeTour()
{
    return Onboarding::pages();
}

const QList<OnboardingPage> &OnboardingPage::tour()
{
    static const QList<OnboardingPage> pages = makeTour();
    return pages;
}

} // namespace wf
