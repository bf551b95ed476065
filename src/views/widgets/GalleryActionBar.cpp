/*
 * Offers the actions on one gallery item and carries them out. The constructor fixes the item and
 * its primary action, then builds the buttons and the More menu from them, reading once which
 * commands are ready. Clicks end in small handlers that act on the stored item through the pane,
 * the shelf or the file operations. The pane is held weakly and tested before it is called, and
 * rotating and duplicating run as coroutines that can outlive the bar.
 */
#include "views/widgets/GalleryActionBar.h"

#include "app/AppState.h"
#include "window/CommandReadiness.h"
#include "browser/BrowserState.h"
#include "browser/InspectorBridge.h"
#include "drawer/ShelfService.h"
#include "operations/FileOperations.h"
#include "operations/ImageRotation.h"
#include "platform/Beep.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "views/SymbolPixmap.h"
#include "window/FileManagerReveal.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <QCoro/QCoroTask>

namespace wf {

namespace {

// The radius in the style sheet is half the fixed size, 16 of 32, which makes the button a circle;
// change both together. The symbol is drawn for the parent's pixel ratio, and the name serves as
// both tooltip and accessible name because the chip has no text.
QPushButton *roundChip(const QString &name, const QString &symbol, QWidget *parent)
{
    auto *chip = new QPushButton(parent);
    chip->setIcon(QIcon(symbolPixmap(symbol, 13, ControlColors::primary(), parent->devicePixelRatioF())));
    chip->setFixedSize(32, 32);
    chip->setToolTip(name);
    chip->setAccessibleName(name);
    chip->setCursor(Qt::PointingHandCursor);
    // A round chip: a menu's drop-down arrow has no place on it.
    chip->setStyleSheet(QStringLiteral("QPushButton { border-radius: 16px; background: %1; }"
                                       " QPushButton::menu-indicator { image: none; width: 0; }")
                            .arg(ControlColors::withOpacity(ControlColors::primary(), 0.1).name(QColor::HexArgb)));
    return chip;
}

} // namespace

GalleryActionBar::GalleryActionBar(const FileItem &item, BrowserState *state, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
    , m_state(state)
    , m_primary(GalleryActions::primary(item))
{
    setObjectName(QStringLiteral("galleryActionBar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Anything that is neither extract nor rotate falls through to Open, here and in the symbol
    // choice below. The two chains must name the same cases in step, or the button would show one
    // action's text beside another's symbol.
    const QString text = m_primary == GalleryActions::Primary::extract ? tr("Extract", "Gallery action: extract an archive")
                         : m_primary == GalleryActions::Primary::rotate ? tr("Rotate", "Gallery action: turn a picture")
                                                                        : tr("Open", "Gallery action: open the item");
    m_primaryButton = new QPushButton(text, this);
    m_primaryButton->setObjectName(QStringLiteral("galleryPrimaryAction"));
    m_primarySymbol = m_primary == GalleryActions::Primary::extract  ? QStringLiteral("archivebox")
                      : m_primary == GalleryActions::Primary::rotate ? QStringLiteral("rotate.right")
                                                                     : QStringLiteral("arrow.up.forward.app");
    m_primaryButton->setIcon(QIcon(symbolPixmap(m_primarySymbol, 12, Qt::white, devicePixelRatioF(), true)));
    m_primaryButton->setIconSize(QSize(12, 12));
    m_primaryButton->setFixedHeight(32);
    m_primaryButton->setFont(controlFont(12.5, QFont::DemiBold));
    m_primaryButton->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border-radius: 16px; }")
                                       .arg(ControlColors::accent().name(QColor::HexArgb)));
    connect(m_primaryButton, &QPushButton::clicked, this, &GalleryActionBar::runPrimary);
    // What waits for its feature is greyed here as everywhere else it is offered.
    const AppState *window = state ? qobject_cast<const AppState *>(state->host()) : nullptr;
    // Extract is the one primary action that depends on readiness; rotate and open leave the
    // button enabled whatever the window says. The window is null when there is no pane or its
    // host is not an AppState.
    m_primaryButton->setEnabled(m_primary != GalleryActions::Primary::extract || isReady(CommandID::extract, window));
    column->addWidget(m_primaryButton);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addStretch(1);
    QPushButton *look = roundChip(tr("Quick Look", "Gallery action chip"), QStringLiteral("eye"), this);
    connect(look, &QPushButton::clicked, this, &GalleryActionBar::quickLook);
    look->setEnabled(isReady(CommandID::quickLook, window));
    QPushButton *shareChip = roundChip(tr("Share", "Gallery action chip"), QStringLiteral("square.and.arrow.up"), this);
    connect(shareChip, &QPushButton::clicked, this, &GalleryActionBar::share);
    QPushButton *more = roundChip(tr("More", "Gallery action chip"), QStringLiteral("ellipsis"), this);
    // QPushButton::setMenu does not take ownership, so the menu is made a child of the button and
    // goes with it.
    m_more = new QMenu(more);
    // Open is listed here just when the primary button does something else, so the bar offers it
    // exactly once.
    if (m_primary != GalleryActions::Primary::open)
        m_more->addAction(tr("Open", "Gallery More menu entry"));
    m_more->addAction(tr("Add to Shelf", "Gallery More menu entry"))->setEnabled(isReady(Offer::shelf));
    m_more->addAction(tr("Get Info", "Gallery More menu entry"))->setEnabled(isReady(CommandID::getInfo, window));
    m_more->addAction(tr("Duplicate", "Gallery More menu entry"));
    // Only while another program answers for the file manager: asking Wrenfold to show it
    // elsewhere would come back here.
    if (FileManagerReveal::reachesAnotherFileManager())
        m_more->addAction(tr("Show in File Manager", "Gallery More menu entry"));
    // The menu hands over the entry's text, not an identifier. Each label and its disambiguation
    // string must therefore be the same here and in runMore, or the entry would do nothing when
    // chosen.
    connect(m_more, &QMenu::triggered, this, [this](QAction *action) { runMore(action->text()); });
    more->setMenu(m_more);
    chips->addWidget(look);
    chips->addWidget(shareChip);
    chips->addWidget(more);
    chips->addStretch(1);
    column->addLayout(chips);
}

QStringList GalleryActionBar::moreEntries() const
{
    QStringList entries;
    for (const QAction *action : m_more->actions())
        entries.append(action->text());
    return entries;
}

// Matches the translated text against the same tr() calls that built the menu. A text that matches
// no entry is ignored, and Open is accepted even when the menu leaves it out because it is the
// primary action.
void GalleryActionBar::runMore(const QString &entry)
{
    if (entry == tr("Open", "Gallery More menu entry"))
        open();
    else if (entry == tr("Add to Shelf", "Gallery More menu entry"))
        ShelfService::shared().add({m_item.url});
    else if (entry == tr("Get Info", "Gallery More menu entry"))
        getInfo();
    else if (entry == tr("Duplicate", "Gallery More menu entry"))
        duplicate();
    else if (entry == tr("Show in File Manager", "Gallery More menu entry"))
        FileManagerReveal::showItems({m_item.url});
}

// Each case returns and there is no default, so a compiler that warns about unhandled enumerators
// can point here when a primary action is added.
void GalleryActionBar::runPrimary()
{
    switch (m_primary) {
    case GalleryActions::Primary::extract: extract(); return;
    case GalleryActions::Primary::rotate: rotate(); return;
    case GalleryActions::Primary::open: open(); return;
    }
}

void GalleryActionBar::quickLook()
{
    InspectorBridge::showQuickLook({m_item.url}, m_state);
}

void GalleryActionBar::share()
{
    ShelfService::showSharePicker({m_item.url});
}

void GalleryActionBar::open()
{
    if (m_state)
        m_state->open(m_item);
}

void GalleryActionBar::extract()
{
    if (m_state)
        m_state->extractBeside(m_item.url);
}

// showInfoForSelection works from the selection and takes no item, so the selection is replaced by
// this item first; whatever else was selected is dropped.
void GalleryActionBar::getInfo()
{
    // The item itself, also when the gallery shows it without its being selected.
    if (!m_state)
        return;
    m_state->setSelection({m_item.url});
    m_state->showInfoForSelection();
}

void GalleryActionBar::rotate()
{
    // The pane and address are parameters, not captures: a coroutine copies its parameters into
    // its own frame, while captures would die with this temporary lambda at the first suspension.
    // The returned task is dropped, and the coroutine runs on without it.
    [](QPointer<BrowserState> pane, QUrl url) -> QCoro::Task<> {
        // The turn itself beeps when the file cannot be turned; the pane reloads either way.
        QCoro::Task<> turning = ImageRotation::rotate(url, true, pane ? pane->keyWindowUndoManager() : nullptr);
        // The pane can close during this wait, which is why it is tested again before the reload.
        co_await std::move(turning);
        if (pane)
            pane->reload();
    }(m_state, m_item.url);
}

void GalleryActionBar::duplicate()
{
    // Takes its pane and address as parameters for the same reason as rotate, so neither depends
    // on the bar still being there when the copy is done.
    [](QPointer<BrowserState> pane, QUrl url) -> QCoro::Task<> {
        QCoro::Task<std::expected<QUrl, QString>> copying =
            FileOperations::duplicate(url, pane ? pane->keyWindowUndoManager() : nullptr);
        // Holds the copy's address, or an error text. On an error the text is not shown: the beep
        // is the sole sign, and the selection and listing stay as they were.
        const std::expected<QUrl, QString> copy = co_await copying;
        if (!copy) {
            platform::beep();
            co_return;
        }
        // Without a pane the copy still exists on disk; just the selecting and reloading are
        // skipped.
        if (pane) {
            pane->setSelection({*copy});
            pane->reload();
        }
    }(m_state, m_item.url);
}

} // namespace wf
