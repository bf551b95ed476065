/*
 * Lays out the current location as a row of chips, with the reload and history buttons after it.
 * Signals from the model, its pane and the device service lead to refresh(), which gathers
 * input(), has SegmentRow turn it into pieces and calls rebuild() only when the result differs.
 * rebuild() swaps the whole area for one made by makeCrumbs() or makeScroller(), which both read
 * m_pieces and m_trailingPadding and fill in m_chips, m_filler and m_areaPadding.
 */
#include "window/widgets/CrumbRow.h"

#include "browser/BrowserState.h"
#include "browser/widgets/PaneStateStyle.h"
#include "model/MobileDeviceService.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/ScrollEdgeFade.h"
#include "window/BreadcrumbModel.h"
#include "window/widgets/AddressChips.h"
#include "window/widgets/ChevronDropdown.h"
#include "window/widgets/TrailingCrumbsLayout.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>

namespace wf {

CrumbRow::CrumbRow(BreadcrumbModel *model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_layout(new QHBoxLayout(this))
    , m_reload(new ReloadButton(model, this))
    , m_history(new HistoryButton(model, this))
{
    setObjectName(QStringLiteral("breadcrumb.row"));
    m_layout->setContentsMargins(0, 0, kAfterHistory, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_reload);
    m_layout->addWidget(m_history);
    // The row's own width wish is ignored, so a long path cannot widen the bar.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    const auto follow = [this] { refresh(); };
    if (model) {
        connect(model, &BreadcrumbModel::segmentsChanged, this, follow);
        if (BrowserState *state = model->state()) {
            connect(state, &BrowserState::currentURLChanged, this, follow);
            connect(state, &BrowserState::isSearchingChanged, this, follow);
            connect(state, &BrowserState::isLargeFilesChanged, this, follow);
            connect(state, &BrowserState::searchScopeURLChanged, this, follow);
        }
    }
    connect(&MobileDeviceService::shared(), &MobileDeviceService::devicesChanged, this, follow);
    // Chips take their colours when they are made.
    const auto recolour = [this] { rebuild(); };
    // A theme change skips refresh(), which would find the pieces unchanged and return with the
    // old colours still in the chips.
    connect(&ThemeService::shared(), &ThemeService::colorsChanged, this, recolour);
    connect(&ThemeService::shared(), &ThemeService::colorSchemeChanged, this, recolour);
    refresh();
}

// Walks back from the end past separators, which can be chips too: for a, separator, b, separator
// it gives b. Null when there are no chips, or only separators.
RowChip *CrumbRow::lastChip() const
{
    for (auto it = m_chips.crbegin(); it != m_chips.crend(); ++it) {
        if ((*it)->piece().kind != RowPiece::Kind::separator)
            return *it;
    }
    return nullptr;
}

SegmentRow::Input CrumbRow::input() const
{
    SegmentRow::Input input;
    if (!m_model)
        return input;
    if (const BrowserState *state = m_model->state()) {
        input.url = state->currentURL();
        input.isSearching = state->isSearching();
        input.isLargeFiles = state->isLargeFiles();
        // Outside a search the scope label is left unset, so a change of scope then does not alter
        // the input.
        if (input.isSearching)
            input.scopeLabel = state->searchScopeLabel();
    }
    input.segments = m_model->cachedSegments();
    input.labels = m_model->cachedLabels();
    return input;
}

void CrumbRow::refresh()
{
    const SegmentRow::Input now = input();
    const bool crumbs = SegmentRow::showsCrumbs(now);
    QList<RowPiece> pieces = SegmentRow::pieces(now);
    // m_built makes the first call go through: the pieces of an empty row could equal the members'
    // initial values, and no area would be made.
    if (m_built && crumbs == m_showsCrumbs && pieces == m_pieces)
        return;
    // Both are stored before rebuild(), which takes the form and the pieces from these members.
    m_showsCrumbs = crumbs;
    m_pieces = std::move(pieces);
    rebuild();
}

void CrumbRow::rebuild()
{
    if (m_area) {
        // The click that moved the pane may still be on its way through one of these chips.
        m_layout->removeWidget(m_area);
        m_area->hide();
        m_area->deleteLater();
    }
    // These point into the old area, which the event loop deletes later; left alone they would
    // dangle. m_scroller stays null after makeCrumbs().
    m_chips.clear();
    m_filler = nullptr;
    m_scroller = nullptr;
    m_areaPadding = nullptr;
    m_area = m_showsCrumbs ? makeCrumbs() : makeScroller();
    m_area->setObjectName(m_showsCrumbs ? QStringLiteral("breadcrumb.crumbs") : QStringLiteral("breadcrumb.scroller"));
    // Index 0 keeps the area ahead of the two buttons, which stay in the layout through a rebuild,
    // and stretch 1 gives it the width they leave.
    m_layout->insertWidget(0, m_area, 1);
    m_built = true;
    ++m_buildCount;
    // The chip under the pointer went with the old area; the new ones learn of the pointer
    // when it next moves.
    if (m_model)
        m_model->setHoveredSegment(std::nullopt);
}

// Adjusts the present area's right margin in place, so its chips survive, and stores the value for
// the areas rebuild() makes later.
void CrumbRow::setTrailingPadding(int padding)
{
    if (padding == m_trailingPadding)
        return;
    m_trailingPadding = padding;
    if (m_areaPadding) {
        const QMargins margins = m_areaPadding->contentsMargins();
        m_areaPadding->setContentsMargins(margins.left(), margins.top(), padding, margins.bottom());
    }
}

QWidget *CrumbRow::makeCrumbs()
{
    auto *area = new QWidget(this);
    area->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *padding = new QHBoxLayout(area);
    padding->setContentsMargins(kSidePadding, 0, m_trailingPadding, 0);
    m_areaPadding = padding;
    auto *row = new QWidget(area);
    row->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    padding->addWidget(row);
    auto *crumbs = new TrailingCrumbsLayout(row);

    auto *ellipsis = new QLabel(QStringLiteral("\u2026"), row);
    ellipsis->setObjectName(QStringLiteral("breadcrumb.ellipsis"));
    ellipsis->setFont(controlFont(12, QFont::DemiBold));
    ellipsis->setContentsMargins(kEllipsisPadding, 0, 0, 0);
    QPalette palette = ellipsis->palette();
    palette.setColor(QPalette::WindowText, paneState::tertiaryText());
    ellipsis->setPalette(palette);
    TrailingCrumbsLayout::setRole(ellipsis, CrumbRole::Kind::ellipsis);
    crumbs->addWidget(ellipsis);

    const QPointer<BreadcrumbModel> model = m_model;
    const SubfolderAction select = [model](const QUrl &url) {
        if (model)
            model->navigate(url);
    };
    for (qsizetype i = 0; i < m_pieces.size(); ++i) {
        // A dropdown sits between two neighbours and gets the URLs of both: pieces A, B, C give A,
        // dropdown(A, B), B, dropdown(B, C), C.
        if (i > 0)
            crumbs->addWidget(new ChevronDropdown(m_pieces[i - 1].url, m_pieces[i].url, select, row));
        auto *chip = new RowChip(m_pieces[i], m_model, row);
        m_chips << chip;
        crumbs->addWidget(chip);
    }
    m_filler = new RowFiller(m_model, false, row);
    crumbs->addWidget(m_filler);
    return area;
}

QWidget *CrumbRow::makeScroller()
{
    auto *scroller = new QScrollArea(this);
    // The bar is the stop (Tab edits it): its scroller takes no keys of its own.
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the content grow to the viewport's width, so the filler's stretch has spare room to
    // take when the chips are short; wider content keeps its minimum width and can be scrolled.
    scroller->setWidgetResizable(true);
    // The bar decides the height: a scroll area's own wish would stretch the row.
    scroller->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    scroller->viewport()->setAutoFillBackground(false);

    auto *content = new QWidget(scroller);
    content->setObjectName(QStringLiteral("breadcrumb.content"));
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(kSidePadding, 0, m_trailingPadding, 0);
    m_areaPadding = row;
    row->setSpacing(1);
    for (const RowPiece &piece : std::as_const(m_pieces)) {
        auto *chip = new RowChip(piece, m_model, content);
        m_chips << chip;
        row->addWidget(chip);
    }
    // Scrolled crumbs keep a strip of the filler to click for editing; the search title keeps
    // nothing back from its text, which is cut only when the capsule has no room left.
    const bool searching = std::ranges::any_of(m_pieces, [](const RowPiece &piece) { return piece.kind == RowPiece::Kind::searchTitle; });
    m_filler = new RowFiller(m_model, !searching, content);
    row->addWidget(m_filler, 1);
    // The scroll area takes ownership of the content, so deleting the area deletes the chips with
    // it. The content's layout has to be in place before this call.
    scroller->setWidget(content);
    // setWidget() turns the content's background filling on, which would hide the capsule.
    content->setAutoFillBackground(false);
    new ScrollEdgeFade(scroller, kFadeWidth);
    m_scroller = scroller;
    return scroller;
}

} // namespace wf
