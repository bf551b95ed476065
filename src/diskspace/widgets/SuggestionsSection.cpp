#include "diskspace/widgets/SuggestionsSection.h"

#include "browser/BrowserState.h"
#include "diskspace/DiskSpaceService.h"
#include "diskspace/FreeUpSpaceRules.h"
#include "diskspace/widgets/FreeUpSpaceParts.h"
#include "diskspace/widgets/ManagedSpacePanel.h"
#include "diskspace/widgets/SuggestionCard.h"
#include "model/locations/TrashLocations.h"
#include "operations/DiskSpaceTrash.h"
#include "operations/TrashFolders.h"
#include "platform/ByteCountFormatter.h"
#include "ui/ControlColors.h"
#include "ui/CountUp.h"
#include "ui/widgets/PillButtonStyle.h"
#include "ui/widgets/SymbolGlyph.h"

#include <QtGui/QShowEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <algorithm>

namespace wf {

namespace {

using Kind = SpaceSuggestion::Kind;

/// What the main block shows, the first that applies.
enum class Mode { firstCheck, cards, startupEmpty, otherVolume };

std::optional<qint64> otherSegmentBytes()
{
    for (const DiskSpaceService::Segment &segment : DiskSpaceService::shared().segments()) {
        if (segment.kind == DiskSpaceService::Segment::Kind::other)
            return segment.bytes;
    }
    return std::nullopt;
}

} // namespace

/// What the section last built from, so that a check's progress reports, which change
/// nothing here, leave the cards (and the keyboard focus on them) alone.
struct SuggestionsSection::Shown {
    Mode mode = Mode::firstCheck;
    bool startup = false;
    QList<SpaceSuggestion> cards;
    qint64 reclaimable = 0;
    bool full = false;
    std::optional<qint64> trashBytes;
    std::optional<VolumeUsage> usage;
    std::optional<qint64> other;
    bool partial = false;
    bool operator==(const Shown &) const = default;
};

SuggestionsSection::SuggestionsSection(BrowserState *state, std::function<void(const SpaceSuggestion &)> review, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_review(std::move(review))
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("suggestionsSection"));
    setMaximumWidth(1320);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    DiskSpaceService &service = DiskSpaceService::shared();
    connect(&service, &DiskSpaceService::currentStateChanged, this, &SuggestionsSection::showState);
    connect(&service, &DiskSpaceService::selectedVolumeChanged, this, &SuggestionsSection::showState);
    connect(&service, &DiskSpaceService::trashBytesChanged, this, &SuggestionsSection::showState);
    showState();
}

SuggestionsSection::~SuggestionsSection() = default;

void SuggestionsSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        DiskSpaceService::shared().refreshTrashSize(allTrashFolderURLs());
}

void SuggestionsSection::showState()
{
    const DiskSpaceService &service = DiskSpaceService::shared();
    const DiskSpaceService::VolumeState &state = service.currentState();
    Shown shown;
    shown.startup = service.selectedVolume() == DiskSpaceService::startupVolume();
    const bool trashCards = std::any_of(state.suggestions.begin(), state.suggestions.end(),
                                        [](const SpaceSuggestion &card) { return movesToTrash(card.kind); });
    if (!state.checkedAt)
        shown.mode = Mode::firstCheck;
    else if (!shown.startup)
        shown.mode = Mode::otherVolume;
    else if (trashCards)
        shown.mode = Mode::cards;
    else
        shown.mode = Mode::startupEmpty;
    if (shown.startup && state.checkedAt)
        shown.cards = state.suggestions;
    shown.reclaimable = service.reclaimableBytes();
    shown.full = FreeUpSpaceRules::isLowOnSpace(state.usage);
    if (shown.startup && state.checkedAt && service.trashBytes().value_or(0) > 0)
        shown.trashBytes = service.trashBytes();
    if (shown.startup && state.usage) {
        shown.usage = state.usage;
        shown.other = otherSegmentBytes();
        shown.partial = state.partial;
    }
    if (m_shown && *m_shown == shown)
        return;
    build(shown);
    m_shown = std::make_unique<Shown>(shown);
}

void SuggestionsSection::build(const Shown &shown)
{
    // A size that stays on the page counts from what it showed to what it is now.
    const std::optional<qint64> headlineFrom = m_headlineCount ? std::optional(m_headlineCount->shown()) : std::nullopt;
    QHash<int, qint64> cardFrom;
    for (auto it = m_cardCounts.cbegin(); it != m_cardCounts.cend(); ++it) {
        if (it.value())
            cardFrom.insert(it.key(), it.value()->shown());
    }
    m_headlineCount.clear();
    m_cardCounts.clear();
    // Cards of a kind the page did not show yet come in with a fade; the first build shows
    // everything at once.
    std::optional<QSet<int>> shownKinds;
    if (m_shown) {
        shownKinds.emplace();
        for (const SuggestionCard *card : cards())
            shownKinds->insert(int(card->kind()));
    }

    // The old content may hold the button whose click led here: it goes once that is over.
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    switch (shown.mode) {
    case Mode::firstCheck:
        //: Free Up Space: the headline while the first check runs
        addHeadline(tr("Checking your disk"),
                    //: Free Up Space: under the headline while the first check runs
                    tr("Suggestions appear as soon as the check finishes. You can keep working meanwhile."));
        addCards({}, FreeUpSpaceRules::placeholderKinds(shown.startup));
        break;
    case Mode::cards:
    {
        QLabel *headline = addHeadline({},
                                       //: Free Up Space: under the headline over the cards
                                       tr("Everything you move goes to the Trash first, so you can always put it back."));
        m_headlineCount = countInto(headline, headlineFrom, shown.reclaimable, [](qint64 bytes) {
            //: Free Up Space: the headline over the cards; %1 is a size ("3.4 GB")
            return tr("You can free up %1").arg(platform::formattedByteCount(bytes));
        });
        addCards(shown.cards, {}, cardFrom, shownKinds);
        break;
    }
    case Mode::startupEmpty:
        if (shown.full) {
            addEmptyState(QStringLiteral("magnifyingglass"),
                          //: Free Up Space: a full disk without suggestions
                          tr("Nothing obvious to remove"),
                          tr("No forgotten installers or old copies turned up. The disk map shows what takes the most space."));
        } else {
            addEmptyState(QStringLiteral("checkmark.circle"),
                          //: Free Up Space: a disk with room and without suggestions
                          tr("Your computer has plenty of space"),
                          tr("Nothing here needs your attention right now. Wrenfold will let you know if space starts to run low."));
        }
        // What only root or a tool can free still gets its cards.
        addCards(shown.cards, {}, cardFrom, shownKinds);
        break;
    case Mode::otherVolume:
        addEmptyState(QStringLiteral("externaldrive"),
                      //: Free Up Space: a volume other than the startup one
                      tr("See what's on this disk"),
                      tr("Suggestions cover your startup disk. The disk map shows what takes space here."));
        break;
    }

    if (shown.trashBytes) {
        m_column->addSpacing(18);
        auto *line = new QWidget(this);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(new SymbolGlyph(QStringLiteral("trash"), 12, [] { return ControlColors::secondary(); }, line));
        //: Free Up Space: under the cards; %1 is the size of what is in the Trash ("800 MB")
        QLabel *text = makeLabel(tr("Plus %1 already in the Trash.").arg(platform::formattedByteCount(*shown.trashBytes)), 12,
                                 QFont::Normal, true, line);
        text->setObjectName(QStringLiteral("trashLine"));
        row->addWidget(text);
        //: Free Up Space: opens the Trash in this pane
        QPushButton *open = makeLinkButton(tr("Open Trash"), {}, 12, QFont::Normal, line);
        open->setObjectName(QStringLiteral("openTrash"));
        connect(open, &QPushButton::clicked, this, &SuggestionsSection::openTrash);
        row->addWidget(open);
        row->addStretch(1);
        m_column->addWidget(line);
    }
    if (shown.usage) {
        const QList<ManagedSpacePanel::Cell> cells = ManagedSpacePanel::cells(*shown.usage, shown.other, shown.partial);
        if (!cells.isEmpty()) {
            m_column->addSpacing(18);
            m_column->addWidget(new ManagedSpacePanel(*shown.usage, shown.other, shown.partial, this));
        }
    }
    m_column->addStretch(1);
}

QLabel *SuggestionsSection::addHeadline(const QString &headline, const QString &subline)
{
    auto *block = new QWidget(this);
    auto *stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    QLabel *title = makeLabel(headline, 22, QFont::Bold, false, block);
    title->setObjectName(QStringLiteral("suggestionsHeadline"));
    stack->addWidget(title);
    QLabel *under = makeLabel(subline, 13, QFont::Normal, true, block);
    under->setObjectName(QStringLiteral("suggestionsSubline"));
    under->setWordWrap(true);
    stack->addWidget(under);
    m_column->addWidget(block);
    return title;
}

void SuggestionsSection::addEmptyState(const QString &symbol, const QString &title, const QString &message)
{
    auto *block = new QWidget(this);
    block->setObjectName(QStringLiteral("suggestionsEmpty"));
    block->setProperty("symbol", symbol);
    auto *stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 50, 0, 50);
    stack->setSpacing(10);
    const bool healthy = symbol == u"checkmark.circle";
    stack->addWidget(new SymbolGlyph(symbol, 34, [healthy] { return healthy ? ControlColors::systemGreen() : ControlColors::secondary(); }, block),
                     0, Qt::AlignHCenter);
    QLabel *heading = makeLabel(title, 16, QFont::DemiBold, false, block);
    heading->setObjectName(QStringLiteral("suggestionsEmptyTitle"));
    stack->addWidget(heading, 0, Qt::AlignHCenter);
    QLabel *text = makeLabel(message, 12, QFont::Normal, true, block);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter);
    text->setMaximumWidth(360);
    // Centred by stretches, not by the column's alignment: an aligned item gets its size hint,
    // which is one line tall, and the message was cut after its first line.
    auto *centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addWidget(text, 100);
    centred->addStretch(1);
    stack->addLayout(centred);
    stack->addSpacing(4);
    //: Free Up Space: shows the disk map in place of the suggestions
    auto *map = new PillStyleButton(tr("Show Disk Map"), PillButtonStyle{.compact = true}, block);
    map->setObjectName(QStringLiteral("showDiskMap"));
    connect(map, &QPushButton::clicked, this, &SuggestionsSection::showDiskMap);
    stack->addWidget(map, 0, Qt::AlignHCenter);
    block->setAccessibleName(title);
    m_column->addWidget(block);
}

void SuggestionsSection::addCards(const QList<SpaceSuggestion> &cards, const QList<Kind> &placeholders,
                                  const QHash<int, qint64> &countFrom, const std::optional<QSet<int>> &shownKinds)
{
    if (cards.isEmpty() && placeholders.isEmpty())
        return;
    m_column->addSpacing(18);
    auto *gridBox = new QWidget(this);
    gridBox->setObjectName(QStringLiteral("suggestionsGrid"));
    auto *grid = new CardGridLayout(14, Qt::AlignHCenter, gridBox);
    for (const Kind kind : placeholders)
        grid->addWidget(new SuggestionCard(kind, std::nullopt, [] {}, [] {}, gridBox));
    for (const SpaceSuggestion &card : cards) {
        const auto from = countFrom.constFind(int(card.kind));
        auto *widget = new SuggestionCard(
            card.kind, card, [this, card] { m_review(card); }, [this, card] { moveToTrash(card); }, gridBox,
            from == countFrom.cend() ? std::nullopt : std::optional(*from));
        m_cardCounts.insert(int(card.kind), widget->sizeCount());
        grid->addWidget(widget);
        if (shownKinds && !shownKinds->contains(int(card.kind)))
            widget->enter();
    }
    m_column->addWidget(gridBox);
}

void SuggestionsSection::moveToTrash(const SpaceSuggestion &card)
{
    QList<QUrl> urls;
    for (const SpaceSuggestion::Item &item : card.items)
        urls << item.url;
    DiskSpaceTrash::moveToTrash(urls, m_state);
}

void SuggestionsSection::openTrash()
{
    if (m_state)
        m_state->navigate(homeTrashURL(), true, false);
}

void SuggestionsSection::showDiskMap()
{
    if (m_state)
        m_state->setShowsDiskMap(true);
}

QString SuggestionsSection::headlineText() const
{
    // Where it counts, the text it counts to.
    const auto *label = findChild<QLabel *>(QStringLiteral("suggestionsHeadline"));
    if (!label)
        return {};
    return label->accessibleName().isEmpty() ? label->text() : label->accessibleName();
}

QString SuggestionsSection::sublineText() const
{
    const auto *label = findChild<QLabel *>(QStringLiteral("suggestionsSubline"));
    return label ? label->text() : QString();
}

QString SuggestionsSection::emptyTitle() const
{
    const auto *label = findChild<QLabel *>(QStringLiteral("suggestionsEmptyTitle"));
    return label ? label->text() : QString();
}

QString SuggestionsSection::emptySymbol() const
{
    const auto *block = findChild<QWidget *>(QStringLiteral("suggestionsEmpty"));
    return block ? block->property("symbol").toString() : QString();
}

QList<SuggestionCard *> SuggestionsSection::cards() const
{
    return findChildren<SuggestionCard *>();
}

QString SuggestionsSection::trashLineText() const
{
    const auto *label = findChild<QLabel *>(QStringLiteral("trashLine"));
    return label ? label->text() : QString();
}

QWidget *SuggestionsSection::managedPanel() const
{
    return findChild<ManagedSpacePanel *>();
}

} // namespace wf
