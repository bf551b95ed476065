#pragma once

#include "diskspace/widgets/FreeUpSpaceParts.h"
#include "ui/widgets/WindowSheet.h"

#include <QtCore/QPointer>
#include <QtCore/QUrl>

#include <optional>

class QLabel;
class QPushButton;

namespace wf {

class BrowserState;
class PillStyleButton;

/// Says that the last check could not read some folders of the person's own, so the figures
/// may fall short; with the folders of this run's check at hand, a button lists them. GUI
/// thread.
class PermissionBanner : public CardSurface
{
    Q_OBJECT
public:
    PermissionBanner(BrowserState *state, QWidget *parent = nullptr);

    /// The folders of this run's check that could not be read (the first 200 of `count`), or
    /// none when the figures came from the cache file and the folders are not known.
    void setSkipped(std::optional<QList<QUrl>> skipped, qint64 count);

    QString bodyText() const;
    /// "Show Skipped Folders…", shown while the folders are known.
    PillStyleButton *showButton() const { return m_button; }
    /// Opens the list of the skipped folders.
    void showSkippedFolders();

private:
    QPointer<BrowserState> m_state;
    QLabel *m_body;
    PillStyleButton *m_button;
    QList<QUrl> m_skipped;
    qint64 m_count = 0;
};

/// "Folders Wrenfold couldn't read": each skipped folder by its path (the home as "~") with a
/// button that shows it in its folder in a new tab (closing the sheet), then "and %n more"
/// for those past the list. GUI thread.
class SkippedFoldersSheet : public WindowSheet
{
    Q_OBJECT
public:
    SkippedFoldersSheet(const QList<QUrl> &skipped, qint64 count, BrowserState *state, QWidget *parent);

    /// The paths listed, as shown.
    QStringList paths() const;
    /// "and %n more", or empty.
    QString moreText() const;
};

} // namespace wf
