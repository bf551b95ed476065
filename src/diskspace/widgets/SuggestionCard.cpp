#include "diskspace/widgets/SuggestionCard.h"

#include "diskspace/DiskSpaceService.h"
#include "diskspace/FreeUpSpaceRules.h"
#include "operations/widgets/TransferGauges.h"
#include "platform/ByteCountFormatter.h"
#include "ui/ControlColors.h"
#include "ui/IslandNoticeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/LineLimitedLabel.h"
#include "ui/widgets/PillButtonStyle.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QUuid>
#include <QtGui/QClipboard>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QBoxLayout>
#include <QtCore/QPropertyAnimation>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>

namespace wf {

namespace {

using Kind = SpaceSuggestion::Kind;

/// The kinds whose card trashes its items without a look first.
bool trashesFromTheCard(Kind kind)
{
    return movesToTrash(kind) && FreeUpSpaceRules::ticksAllWhenOpened(kind);
}

} // namespace

SuggestionCard::SuggestionCard(Kind kind, std::optional<SpaceSuggestion> card, std::function<void()> onReview,
                               std::function<void()> onTrash, QWidget *parent, std::optional<qint64> countFrom)
    : CardSurface(parent)
    , m_kind(kind)
    , m_card(std::move(card))
{
    setObjectName(QStringLiteral("suggestionCard"));
    setAccessibleName(title(kind));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    auto *top = new QHBoxLayout;
    m_top = top;
    top->setSpacing(10);
    top->addWidget(new SuggestionKindTile(symbolName(kind), tint(kind), 13, 28, this), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    auto *heading = new ElidingLabel(title(kind), Qt::ElideRight, this);
    heading->setFont(controlFont(13, QFont::DemiBold));
    heading->setObjectName(QStringLiteral("cardTitle"));
    titles->addWidget(heading);
    const QString countText = m_card ? DiskSpaceService::itemCountText(int(m_card->items.size()))
                                     //: Free Up Space: a card waiting for the first check
                                     : tr("Checking…");
    QLabel *count = makeLabel(countText, 11, QFont::Normal, true, this);
    count->setObjectName(QStringLiteral("cardCount"));
    titles->addWidget(count);
    top->addLayout(titles, 1);
    top->addSpacing(6);
    if (m_card) {
        QLabel *size = makeLabel({}, 17, QFont::DemiBold, false, this);
        size->setObjectName(QStringLiteral("cardSize"));
        m_sizeCount = countInto(size, countFrom, FreeUpSpaceRules::bytesOf(m_card->items),
                                [](qint64 bytes) { return platform::formattedByteCount(bytes); });
        top->addWidget(size, 0, Qt::AlignTop);
    } else {
        auto *spinner = new SmallSpinner(this);
        spinner->setObjectName(QStringLiteral("cardSpinner"));
        spinner->setAccessibleName(countText);
        top->addWidget(spinner, 0, Qt::AlignTop);
    }
    column->addLayout(top);

    const QString bodyText = m_card ? explanation(kind, m_card->items)
                                    //: Free Up Space: the body of a card waiting for the first check
                                    : tr("Filled in when the check finishes.");
    // A third line where the text needs it (what only an administrator can do is no part to cut).
    auto *body = new LineLimitedLabel(bodyText, 3, [] { return ControlColors::secondary(); }, this);
    body->setObjectName(QStringLiteral("cardBody"));
    body->setFont(controlFont(12));
    // Two lines are always kept, so cards of one row line up.
    body->setMinimumHeight(2 * QFontMetrics(body->font()).lineSpacing());
    column->addWidget(body);

    auto *actions = new QHBoxLayout;
    const PillButtonStyle compact{.compact = true};
    if (m_card && trashesFromTheCard(kind)) {
        //: Free Up Space: opens the review sheet of a card
        QPushButton *review = makeLinkButton(tr("Review"), {}, 13, QFont::Normal, this);
        review->setObjectName(QStringLiteral("review"));
        review->setAccessibleDescription(title(kind));
        connect(review, &QPushButton::clicked, this, [onReview] { onReview(); });
        actions->addWidget(review);
        actions->addStretch(1);
        //: Free Up Space: moves every item of a card to the Trash
        auto *trash = new PillStyleButton(tr("Move to Trash"), compact, this);
        trash->setObjectName(QStringLiteral("moveToTrash"));
        trash->setAccessibleDescription(title(kind));
        const auto trashIcon = [trash, compact] {
            trash->setIcon(QIcon(symbolPixmap(QStringLiteral("trash"), 12, pillTextColor(compact), trash->devicePixelRatioF())));
        };
        trashIcon();
        followTheme(trash, trashIcon);
        connect(trash, &QPushButton::clicked, this, [onTrash] { onTrash(); });
        actions->addWidget(trash);
    } else {
        actions->addStretch(1);
        //: Free Up Space: opens the review sheet of a card whose items want a look first
        auto *review = new PillStyleButton(tr("Review…"), compact, this);
        review->setObjectName(QStringLiteral("review"));
        review->setAccessibleDescription(title(kind));
        review->setEnabled(bool(m_card));
        connect(review, &QPushButton::clicked, this, [onReview] { onReview(); });
        actions->addWidget(review);
        if (m_card && !movesToTrash(kind)) {
            //: Free Up Space: puts the command that frees a card's space on the clipboard
            auto *copy = new PillStyleButton(tr("Copy Command"), compact, this);
            copy->setObjectName(QStringLiteral("copyCommand"));
            copy->setAccessibleDescription(title(kind));
            const QList<SpaceSuggestion::Item> items = m_card->items;
            connect(copy, &QPushButton::clicked, this, [kind, items] { copyCommand(kind, items); });
            actions->addWidget(copy);
        }
    }
    column->addLayout(actions);

    if (!m_card) {
        auto *dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(0.7);
        setGraphicsEffect(dim);
    }
}

void SuggestionCard::enter()
{
    auto *fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(0);
    setGraphicsEffect(fade);
    auto *run = new QPropertyAnimation(fade, "opacity", fade);
    run->setDuration(kEnterMs);
    run->setEasingCurve(QEasingCurve::OutCubic);
    run->setEndValue(opacity());
    // Drawn through the effect, the card's text loses its subpixel look: a real card leaves it
    // once it is in.
    connect(run, &QPropertyAnimation::finished, this, [this, fade] {
        if (m_card && graphicsEffect() == fade)
            setGraphicsEffect(nullptr);
    });
    run->start();
}

QSize SuggestionCard::minimumSizeHint() const
{
    const QMargins margins = contentsMargins() + layout()->contentsMargins();
    return {m_top->sizeHint().width() + margins.left() + margins.right(), CardSurface::minimumSizeHint().height()};
}

void SuggestionCard::copyCommand(Kind kind, const QList<SpaceSuggestion::Item> &items)
{
    QGuiApplication::clipboard()->setText(command(kind, items));
    IslandNoticeService::Notice notice;
    notice.id = QUuid::createUuid();
    notice.symbol = QStringLiteral("terminal");
    //: Island notice after a card's command went to the clipboard
    notice.title = tr("Command copied");
    //: Island notice after a card's command went to the clipboard
    notice.subtitle = tr("Paste it in a terminal to run it.");
    notice.autoDismiss = 4;
    IslandNoticeService::shared().show(notice);
}

} // namespace wf
