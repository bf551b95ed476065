#include "diskspace/widgets/PermissionBanner.h"

#include "browser/BrowserState.h"
#include "model/locations/LocationNames.h"
#include "platform/Paths.h"
#include "ui/ControlColors.h"
#include "ui/widgets/PillButtonStyle.h"
#include "ui/widgets/SymbolGlyph.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

namespace wf {

PermissionBanner::PermissionBanner(BrowserState *state, QWidget *parent)
    : CardSurface(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("permissionBanner"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    row->addWidget(new SymbolGlyph(QStringLiteral("lock.shield"), 18, [] { return ControlColors::secondary(); }, this));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    //: Free Up Space: the banner after a check that could not read some folders
    QLabel *title = makeLabel(tr("Some folders were skipped"), 13, QFont::DemiBold, false, this);
    texts->addWidget(title);
    m_body = makeLabel({}, 12, QFont::Normal, true, this);
    m_body->setObjectName(QStringLiteral("permissionBannerBody"));
    m_body->setWordWrap(true);
    texts->addWidget(m_body);
    row->addLayout(texts, 1);
    row->addSpacing(12);
    //: Free Up Space: lists the folders the check could not read
    m_button = new PillStyleButton(tr("Show Skipped Folders…"), PillButtonStyle{.prominent = true}, this);
    m_button->setObjectName(QStringLiteral("showSkippedFolders"));
    connect(m_button, &QPushButton::clicked, this, &PermissionBanner::showSkippedFolders);
    row->addWidget(m_button);
    setAccessibleName(title->text());
    setSkipped(std::nullopt, 0);
}

void PermissionBanner::setSkipped(std::optional<QList<QUrl>> skipped, qint64 count)
{
    m_skipped = skipped.value_or(QList<QUrl>{});
    m_count = count;
    if (skipped) {
        //: Free Up Space: the banner's body; %n folders the check could not read
        m_body->setText(tr("Wrenfold couldn't read %n folders, so these numbers may be missing some space.", nullptr, int(count)));
    } else {
        //: Free Up Space: the banner's body when the figures come from an earlier run
        m_body->setText(tr("Wrenfold couldn't read some folders, so these numbers may be missing some space."));
    }
    m_button->setVisible(bool(skipped));
    setAccessibleDescription(m_body->text());
}

QString PermissionBanner::bodyText() const
{
    return m_body->text();
}

void PermissionBanner::showSkippedFolders()
{
    auto *sheet = new SkippedFoldersSheet(m_skipped, m_count, m_state, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

SkippedFoldersSheet::SkippedFoldersSheet(const QList<QUrl> &skipped, qint64 count, BrowserState *state, QWidget *parent)
    //: Title of the sheet listing the folders a disk check could not read
    : WindowSheet(tr("Folders Wrenfold couldn't read"), parent)
{
    setObjectName(QStringLiteral("skippedFoldersSheet"));
    auto *scroller = new QScrollArea(this);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setMinimumSize(480, 260);
    auto *list = new QWidget(scroller);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    const QPointer<BrowserState> pane(state);
    for (const QUrl &url : skipped) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        QLabel *path = makeLabel(abbreviatingWithTilde(url.toLocalFile()), 12, QFont::Normal, false, list);
        path->setObjectName(QStringLiteral("skippedFolder"));
        path->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(path, 1);
        //: The skipped-folders sheet: opens the folder's parent in a new tab with it selected
        QPushButton *reveal = makeLinkButton(tr("Show in Folder"), {}, 12, QFont::Normal, list);
        reveal->setAccessibleDescription(path->text());
        connect(reveal, &QPushButton::clicked, this, [this, pane, url] {
            accept();
            showInNewTab(pane, url);
        });
        row->addWidget(reveal);
        rows->addLayout(row);
    }
    if (count > skipped.size()) {
        //: The skipped-folders sheet: after the list; %n folders not listed
        QLabel *more = makeLabel(tr("and %n more", nullptr, int(count - skipped.size())), 12, QFont::Normal, true, list);
        more->setObjectName(QStringLiteral("skippedFoldersMore"));
        rows->addWidget(more);
    }
    rows->addStretch(1);
    scroller->setWidget(list);
    content()->addWidget(scroller);
}

QStringList SkippedFoldersSheet::paths() const
{
    QStringList paths;
    for (const QLabel *label : findChildren<QLabel *>(QStringLiteral("skippedFolder")))
        paths << label->text();
    return paths;
}

QString SkippedFoldersSheet::moreText() const
{
    const auto *more = findChild<QLabel *>(QStringLiteral("skippedFoldersMore"));
    return more ? more->text() : QString();
}

} // namespace wf
