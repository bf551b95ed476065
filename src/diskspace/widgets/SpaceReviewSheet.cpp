#include "diskspace/widgets/SpaceReviewSheet.h"

#include "browser/BrowserState.h"
#include "diskspace/widgets/FreeUpSpaceParts.h"
#include "diskspace/widgets/SuggestionCard.h"
#include "inspect/QuickLookCoordinator.h"
#include "model/icons/FileIcons.h"
#include "model/icons/IconImage.h"
#include "operations/DiskSpaceTrash.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Paths.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/MiddleElidedLabel.h"
#include "ui/widgets/PillButtonStyle.h"
#include "ui/widgets/ThemeRedisplay.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QDir>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

namespace wf {

namespace {

QPixmap iconFor(const QUrl &url, double ratio)
{
    const QUrl standardized = platform::fileUrl(QDir::cleanPath(url.toLocalFile()));
    std::optional<IconImage> icon = FileIcons::cachedIcon(standardized);
    if (!icon) {
        const FileIcons::MadeIcon made = FileIcons::makeIcon(standardized, false, std::nullopt);
        if (made.cacheable)
            FileIcons::storeIcon(made.icon, standardized);
        icon = made.icon;
    }
    return cellIconPixmap(*icon, 22, ratio);
}

} // namespace

SpaceReviewSheet::SpaceReviewSheet(const SpaceSuggestion &card, BrowserState *state, QWidget *parent)
    : WindowSheet(title(card.kind), OwnChrome{}, parent)
    , m_choice(card)
    , m_state(state)
{
    setObjectName(QStringLiteral("spaceReviewSheet"));
    setFixedSize(620, 480);
    fillWithWindowStyle();
    QVBoxLayout *column = content();

    auto *header = new QHBoxLayout;
    header->setContentsMargins(18, 18, 18, 18);
    header->setSpacing(10);
    header->addWidget(new SuggestionKindTile(symbolName(card.kind), tint(card.kind), 14, 30, this), 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    QLabel *heading = makeLabel(title(card.kind), 15, QFont::DemiBold, false, this);
    heading->setObjectName(QStringLiteral("reviewTitle"));
    titles->addWidget(heading);
    QLabel *explained = makeLabel(explanation(card.kind, card.items), 12, QFont::Normal, true, this);
    explained->setObjectName(QStringLiteral("reviewExplanation"));
    explained->setWordWrap(true);
    titles->addWidget(explained);
    header->addLayout(titles, 1);
    column->addLayout(header);

    auto *scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("reviewList"));
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setMinimumHeight(240);
    auto *list = new QWidget(scroller);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(10, 0, 10, 0);
    rows->setSpacing(0);
    int index = 0;
    for (const SpaceSuggestion::Item &item : card.items) {
        auto *row = new ReviewRow(card.kind, item, index++, this, list);
        connect(row->checkBox(), &QCheckBox::toggled, this, [this, url = item.url](bool on) {
            m_choice.setChosen(url, on);
            showChoice();
        });
        m_rows << row;
        rows->addWidget(row);
    }
    rows->addStretch(1);
    scroller->setWidget(list);
    column->addWidget(scroller, 1);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(14, 14, 14, 14);
    m_select = makeLinkButton(m_choice.selectTitle(), {}, 13, QFont::Normal, this);
    m_select->setObjectName(QStringLiteral("reviewSelect"));
    m_select->setAutoDefault(false);
    connect(m_select, &QPushButton::clicked, this, [this] {
        m_choice.selectAllOrNone();
        showChoice();
    });
    footer->addWidget(m_select);
    footer->addStretch(1);
    //: Review sheet: closes it without moving anything
    m_cancel = new PillStyleButton(tr("Cancel"), PillButtonStyle{}, this);
    m_cancel->setObjectName(QStringLiteral("reviewCancel"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(m_cancel);
    m_main = new PillStyleButton(QString(), PillButtonStyle{.prominent = true}, this);
    m_main->setObjectName(QStringLiteral("reviewMain"));
    m_main->setDefault(true);
    connect(m_main, &QPushButton::clicked, this, &SpaceReviewSheet::confirm);
    footer->addWidget(m_main);
    column->addLayout(footer);

    m_choice.applyOpeningTicks();
    showChoice();
}

void SpaceReviewSheet::showChoice()
{
    for (ReviewRow *row : std::as_const(m_rows)) {
        const QSignalBlocker quiet(row->checkBox());
        row->checkBox()->setChecked(m_choice.isChosen(row->item().url));
    }
    m_select->setText(m_choice.selectTitle());
    m_select->adjustSize();
    m_main->setText(movesToTrash(m_choice.card().kind) ? m_choice.moveTitle()
                                                        //: Review sheet: the main button of a card whose command frees the space
                                                        : tr("Copy Command"));
    m_main->setEnabled(m_choice.count() > 0);
    m_main->updateGeometry();
}

void SpaceReviewSheet::toggle(const QUrl &url)
{
    m_choice.toggle(url);
    showChoice();
}

void SpaceReviewSheet::confirm()
{
    if (m_choice.count() == 0)
        return;
    const SpaceSuggestion::Kind kind = m_choice.card().kind;
    const QList<QUrl> urls = m_choice.chosenURLs();
    QList<SpaceSuggestion::Item> items;
    for (const SpaceSuggestion::Item &item : m_choice.card().items) {
        if (m_choice.isChosen(item.url))
            items << item;
    }
    const QPointer<BrowserState> state = m_state;
    accept();
    if (movesToTrash(kind))
        DiskSpaceTrash::moveToTrash(urls, state);
    else
        SuggestionCard::copyCommand(kind, items);
}

void SpaceReviewSheet::reveal(const QUrl &url)
{
    const QPointer<BrowserState> state = m_state;
    accept();
    showInNewTab(state, url);
}

void SpaceReviewSheet::quickLook(const QUrl &url)
{
    QuickLookCoordinator::shared().show({url});
}

QMenu *SpaceReviewSheet::makeMenu(const QUrl &url, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    //: Review sheet, a row's menu
    menu->addAction(tr("Quick Look"), this, [this, url] { quickLook(url); });
    //: Review sheet, a row's menu
    menu->addAction(tr("Show in Folder"), this, [this, url] { reveal(url); });
    return menu;
}

ReviewRow::ReviewRow(SpaceSuggestion::Kind kind, const SpaceSuggestion::Item &item, int index, SpaceReviewSheet *sheet, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
    , m_index(index)
    , m_sheet(sheet)
{
    setObjectName(QStringLiteral("reviewRow"));
    setFont(controlFont(13));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(10);
    m_check = new QCheckBox(this);
    row->addWidget(m_check);
    auto *icon = new QLabel(this);
    icon->setFixedSize(22, 22);
    icon->setPixmap(iconFor(item.url, devicePixelRatioF()));
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *name = new MiddleElidedLabel(this);
    name->setFont(controlFont(13));
    name->setFullText(FreeUpSpaceRules::reviewRowName(kind, item));
    m_name = name;
    texts->addWidget(m_name);
    m_detail = new ElidingLabel(FreeUpSpaceRules::reviewDetailLine(kind, item, QDir::homePath()), Qt::ElideLeft, this);
    m_detail->setFont(controlFont(11));
    drawInSecondaryColour(m_detail);
    texts->addWidget(m_detail);
    row->addLayout(texts, 1);
    row->addSpacing(8);
    QLabel *size = makeLabel(platform::formattedByteCount(item.size), 13, QFont::Normal, true, this);
    size->setObjectName(QStringLiteral("reviewSize"));
    row->addWidget(size);
    m_reveal = new QPushButton(this);
    m_reveal->setObjectName(QStringLiteral("reviewReveal"));
    m_reveal->setFlat(true);
    m_reveal->setAutoDefault(false);
    //: Review sheet: a row's button that shows the item in its folder
    m_reveal->setToolTip(tr("Show in Folder"));
    m_reveal->setAccessibleName(m_reveal->toolTip());
    m_reveal->setAccessibleDescription(nameText());
    const auto arrow = [this] {
        m_reveal->setIcon(QIcon(symbolPixmap(QStringLiteral("arrow.right.circle"), 14, ControlColors::secondary(), devicePixelRatioF())));
    };
    arrow();
    followTheme(m_reveal, arrow);
    connect(m_reveal, &QPushButton::clicked, this, [this] { m_sheet->reveal(m_item.url); });
    row->addWidget(m_reveal);
    m_check->setAccessibleName(nameText());
    m_check->setAccessibleDescription(detailText() + QStringLiteral(", ") + size->text());
}

QString ReviewRow::nameText() const
{
    return static_cast<MiddleElidedLabel *>(m_name)->fullText();
}

QString ReviewRow::detailText() const
{
    return static_cast<ElidingLabel *>(m_detail)->fullText();
}

void ReviewRow::paintEvent(QPaintEvent *)
{
    if (m_index % 2 == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ThemeService::alternateRowColor());
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

void ReviewRow::mousePressEvent(QMouseEvent *event)
{
    // Taken, so that the release comes here too.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ReviewRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        m_sheet->toggle(m_item.url);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ReviewRow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = m_sheet->makeMenu(m_item.url, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace wf
