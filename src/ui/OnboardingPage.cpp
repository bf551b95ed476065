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
        pages << OnboardingPage{
            QUuid::createUuid(), QStringLiteral("network"), SystemColors::teal,
            //: Onboarding tour page title
            tr("Connect anywhere"),
            //: Onboarding tour page subtitle
            tr("Mount remote servers natively and move files with a real transfer manager."),
            {
                //: Onboarding tour highlight
                highlight("network", tr("SFTP, SMB, WebDAV & FTP built right in")),
                //: Onboarding tour highlight
                highlight("arrow.up.arrow.down.circle", tr("Live transfer progress, queue & retries")),
                //: Onboarding tour highlight
                highlight("lock.fill", tr("No third-party clients to install")),
            },
            false};
        // Linux keeps no download state for synced folders, so the page promises only what
        // the sidebar shows.
        pages << OnboardingPage{
            QUuid::createUuid(), QStringLiteral("cloud.fill"), SystemColors::cyan,
            //: Onboarding tour page title
            tr("All your clouds, unified"),
            //: Onboarding tour page subtitle
            tr("Every provider you already use, side by side in one sidebar."),
            {
                //: Onboarding tour highlight
                highlight("cloud", tr("Dropbox, Google Drive, OneDrive & Box")),
                //: Onboarding tour highlight
                highlight("wand.and.stars", tr("They just appear when their app is installed")),
            },
            false};
        pages << OnboardingPage{
            QUuid::createUuid(), QStringLiteral("wand.and.stars"), SystemColors::purple,
            //: Onboarding tour page title
            tr("Organize faster"),
            //: Onboarding tour page subtitle
            tr("Power tools that turn busywork into one click."),
            {
                //: Onboarding tour highlight
                highlight("square.grid.3x1.folder.badge.plus", tr("Sort a messy folder into subfolders by kind or date")),
                //: Onboarding tour highlight
                highlight("photo.on.rectangle.angled", tr("Quick Actions: convert, resize & combine right in the menu")),
                //: Onboarding tour highlight
                highlight("pencil.and.list.clipboard", tr("Batch rename with a live preview")),
                //: Onboarding tour highlight
                highlight("terminal", tr("Type a command in the address bar to open a terminal here")),
            },
            false};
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
