#pragma once

#include "model/FileItem.h"
#include "views/GalleryActions.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QMenu;
class QPushButton;

namespace wf {

class BrowserState;

/// The row of actions under the info panel's name: the primary button (Extract, Rotate or
/// Open), then Quick Look, Share and a More menu (Open when the primary is not, Add to Shelf,
/// Get Info on the item itself, Duplicate, and Show in File Manager while another program
/// answers for it). Failures of direct actions beep. GUI thread.
class GalleryActionBar : public QWidget
{
    Q_OBJECT
public:
    GalleryActionBar(const FileItem &item, BrowserState *state, QWidget *parent = nullptr);

    GalleryActions::Primary primary() const { return m_primary; }
    QPushButton *primaryButton() const { return m_primaryButton; }
    /// The symbol beside the primary button's text.
    const QString &primarySymbol() const { return m_primarySymbol; }
    /// The More menu's entries in order, by text.
    QStringList moreEntries() const;
    /// Runs a More entry by its text (tests, and the menu itself).
    void runMore(const QString &entry);
    void runPrimary();
    void quickLook();
    void share();

private:
    void open();
    void extract();
    void rotate();
    void duplicate();
    void getInfo();

    FileItem m_item;
    QPointer<BrowserState> m_state;
    GalleryActions::Primary m_primary;
    QPushButton *m_primaryButton;
    QString m_primarySymbol;
    QMenu *m_more;
};

} // namespace wf
