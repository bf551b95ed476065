/*
 * Shows one item's facts in a row and keeps them current from three sources: the selection, the
 * listing and the tag notification. A change of selection or listing goes through refresh(), which
 * reads on a pool thread and hands the result to apply(); apply() stores it, starts the image
 * metadata load for a new URL, calls sync() to fill the widgets and then emits the signals.
 * Members and widgets are touched on the GUI thread only, and late results are checked against the
 * generation number or the URL before they land.
 */
#include "window/widgets/CompactInfoBar.h"

#include "window/CommandReadiness.h"

#include "browser/BrowserState.h"
#include "browser/InspectorBridge.h"
#include "drawer/ShelfService.h"
#include "model/FileItemReader.h"
#include "model/icons/FileTags.h"
#include "platform/GuardedContinuation.h"
#include "platform/NotificationCenter.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "ui/ControlColors.h"
#include "ui/ThemeService.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/SurfaceBackground.h"
#include "ui/widgets/SymbolButton.h"
#include "views/widgets/ThumbnailView.h"
#include "window/CompactInfoText.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include <algorithm>
#include <functional>

namespace wf {

namespace {

constexpr int kThumbnail = 28;
constexpr int kDot = 7;
constexpr int kDotSpacing = 3;

/// The item's colour-tag dots, 7 px circles 3 px apart.
class TagDots final : public QWidget
{
public:
    TagDots(const QList<TagColor> &colors, QWidget *parent)
        : QWidget(parent)
        , m_colors(colors)
    {
        setObjectName(QStringLiteral("compactInfoTagDots"));
        // The name gives way first: the dots always show whole.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // The size hint depends on the number of dots, so the layout has to be told as well as the
    // painting.
    void setColors(const QList<TagColor> &colors)
    {
        m_colors = colors;
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        const int count = int(m_colors.size());
        // Gaps lie between dots only: three dots take 3 * 7 + 2 * 3 = 27 px. The test for none
        // avoids a width of -3.
        return {count > 0 ? count * kDot + (count - 1) * kDotSpacing : 0, kDot};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const double top = (height() - kDot) / 2.0;
        double x = 0;
        for (const TagColor color : std::as_const(m_colors)) {
            painter.setBrush(ThemeService::tagColor(color));
            painter.drawEllipse(QRectF(x, top, kDot, kDot));
            x += kDot + kDotSpacing;
        }
    }

private:
    QList<TagColor> m_colors;
};

/// One line of text cut in the middle to its width, in a colour asked for while painting so
/// that a theme change re-colours it.
class MiddleElidedLabel final : public QLabel
{
public:
    MiddleElidedLabel(const QFont &font, std::function<QColor()> color, QWidget *parent)
        : QLabel(parent)
        , m_color(std::move(color))
    {
        setFont(font);
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // A minimum width of 0 lets the layout squeeze the label below its text's width; without it a
    // long name would push the buttons out instead of being cut.
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(m_color());
        // Only the painted text is cut. text() keeps the full string, which CompactInfoBar::text()
        // and subtitle() hand out.
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), Qt::ElideMiddle, width()));
    }

private:
    std::function<QColor()> m_color;
};

/// The selected URLs in display order, then any not shown, by path.
QList<QUrl> selectedInDisplayOrder(BrowserState &state)
{
    // The selection can hold URLs that selectedItems() doesn't give. With items b, a and a
    // selection of a, b, d, c the result is b, a, c, d; sorting the rest keeps it independent of
    // the selection's own order.
    QList<QUrl> urls = FileItem::urls(state.selectedItems());
    QList<QUrl> rest;
    for (const QUrl &url : state.selection()) {
        if (!urls.contains(url))
            rest.append(url);
    }
    std::sort(rest.begin(), rest.end(), [](const QUrl &a, const QUrl &b) { return a.path() < b.path(); });
    return urls + rest;
}

} // namespace

CompactInfoBar::CompactInfoBar(BrowserState *state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("compactInfoBar"));
    setFixedHeight(barHeight);
    auto *background = new SurfaceBackground(SurfaceBackground::Kind::sidebar, this);
    auto *fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(background);
    m_content = new QWidget(background);
    auto *inside = new QVBoxLayout(background);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->addWidget(m_content);

    auto *row = new QHBoxLayout(m_content);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);
    m_thumbnail = new ThumbnailView(kThumbnail, m_content);
    row->addWidget(m_thumbnail, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    m_name = new MiddleElidedLabel(controlFont(12, QFont::DemiBold), [] { return ControlColors::primary(); }, m_content);
    m_name->setObjectName(QStringLiteral("compactInfoName"));
    m_subtitle = new MiddleElidedLabel(controlFont(10.5), [] { return ControlColors::secondary(); }, m_content);
    m_subtitle->setObjectName(QStringLiteral("compactInfoSubtitle"));
    texts->addWidget(m_name);
    texts->addWidget(m_subtitle);
    row->addLayout(texts);

    m_dots = new TagDots({}, m_content);
    row->addWidget(m_dots, 0, Qt::AlignVCenter);
    // The spacer: the name and dots keep to the left, the buttons to the right, at least 12 apart.
    row->addStretch(1);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(6);
    // The order of the addButton() calls matters: sync() reaches the buttons by their index in
    // m_buttons.
    const auto addButton = [&](const char *symbol, const QString &tip, auto action) {
        auto *button = new SymbolButton(QString::fromLatin1(symbol), 13, 22, m_content, [] { return ControlColors::primary(); });
        button->setFixedSize(26, 22);
        button->setFont(controlFont(13, QFont::Medium));
        button->setObjectName(QStringLiteral("compactInfo.") + QString::fromLatin1(symbol));
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        connect(button, &QAbstractButton::clicked, this, action);
        actions->addWidget(button);
        m_buttons.append(button);
    };
    //: Compact info bar action
    addButton("eye", tr("Quick Look"), [this] {
        if (m_item)
            InspectorBridge::showQuickLook({m_item->url}, m_state);
    });
    //: Compact info bar action
    addButton("tray.and.arrow.down", tr("Add to Shelf"), [this] { addToShelf(); });
    //: Compact info bar action
    addButton("info.circle", tr("Get Info"), [this] {
        if (m_item)
            InspectorBridge::showProperties(*m_item);
    });
    row->addLayout(actions);

    if (state) {
        connect(state, &BrowserState::selectionChanged, this, &CompactInfoBar::followSelection);
        connect(state, &BrowserState::itemsChanged, this, &CompactInfoBar::itemsChanged);
        // Counted here so that an itemsChanged signal with the same number of items doesn't repeat
        // the first refresh.
        m_itemCount = state->items().size();
    }
    // The notification's content isn't looked at: a tag change on another file re-reads the
    // described item's tags too.
    platform::NotificationCenter::shared().addObserver(QString(kFileTagsDidChange), this, [this](const platform::Notification &) {
        reloadTagColors();
    });
    // Hides the content first, because refresh() applies nothing until its read is back when the
    // item isn't in the listing.
    sync();
    // The pane's identity is fixed for the bar's life: one refresh when it is made.
    refresh(state ? CompactInfoText::describedURL(FileItem::urls(state->selectedItems()), state->selection()) : std::nullopt);
}

CompactInfoBar::~CompactInfoBar() = default;

// Asks m_item first because sync() leaves the label's old text in place when the item goes away.
QString CompactInfoBar::text() const
{
    return m_item ? m_name->text() : QString();
}

QString CompactInfoBar::subtitle() const
{
    return m_item ? m_subtitle->text() : QString();
}

// Compares with the URL asked for, not with the item shown, so extending a selection whose first
// item stays the same doesn't restart a read under way.
void CompactInfoBar::followSelection()
{
    if (!m_state)
        return;
    const std::optional<QUrl> url = CompactInfoText::describedURL(FileItem::urls(m_state->selectedItems()), m_state->selection());
    if (url != m_url)
        refresh(url);
}

// The number of items is the trigger: going from 12 to 13 refreshes, a reordering of 12 doesn't.
// Unlike followSelection() it refreshes for an unchanged URL too.
void CompactInfoBar::itemsChanged()
{
    if (!m_state || m_state->items().size() == m_itemCount)
        return;
    m_itemCount = m_state->items().size();
    refresh(CompactInfoText::describedURL(FileItem::urls(m_state->selectedItems()), m_state->selection()));
}

void CompactInfoBar::refresh(const std::optional<QUrl> &url)
{
    // Raised even when there is no URL, so clearing the bar also discards a read still under way.
    const quint64 generation = ++m_generation;
    m_url = url;
    m_reading = url.has_value();
    if (!url) {
        apply(std::nullopt, {});
        return;
    }
    std::optional<FileItem> listed;
    if (m_state) {
        for (const FileItem &item : m_state->items()) {
            if (item.url == *url) {
                listed = item;
                break;
            }
        }
    }
    // The listing's entry shows at once; the file is read (when not listed) and the tags always,
    // off the GUI thread, since the file may sit on a share that hangs.
    if (listed)
        apply(listed, m_tagColors);
    QPointer<CompactInfoBar> self(this);
    // The worker gets its own copies of the URL and the listed item and touches no member of the
    // bar.
    platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [url = *url, listed] {
        std::optional<FileItem> item = listed ? listed : FileItemReader::fromUrl(url);
        return std::pair(item, CompactInfoText::tagDots(FileTags::colorTags(url)));
    }), this, [self, generation](const std::pair<std::optional<FileItem>, QList<TagColor>> &read) {
        // If A is asked for as number 5 and B as 6 before A is read, A's result arrives with 5
        // against 6 and is dropped.
        if (!self || self->m_generation != generation)
            return;
        // Cleared before apply(), whose signals would otherwise reach listeners while isReading()
        // still holds.
        self->m_reading = false;
        self->apply(read.first, read.second);
    });
}

void CompactInfoBar::reloadTagColors()
{
    if (!m_item)
        return;
    // Takes the current number without raising it: a refresh still reading stays valid, and one
    // started meanwhile discards these tags.
    const quint64 generation = m_generation;
    const QUrl url = m_item->url;
    QPointer<CompactInfoBar> self(this);
    platform::whenFinished(platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [url] {
        return CompactInfoText::tagDots(FileTags::colorTags(url));
    }), this, [self, generation](const QList<TagColor> &tags) {
        if (self && self->m_generation == generation && self->m_item)
            self->apply(self->m_item, tags);
    });
}

// Both parameters are copies, so callers can pass m_item and m_tagColors themselves even though
// they are overwritten here.
void CompactInfoBar::apply(std::optional<FileItem> item, QList<TagColor> tags)
{
    const bool wasEmpty = isEmpty();
    // Must be worked out before m_item is replaced. Compared as optionals, none against none is no
    // change, and none against a URL is one.
    const bool newURL = (item ? std::optional(item->url) : std::nullopt) != (m_item ? std::optional(m_item->url) : std::nullopt);
    m_item = std::move(item);
    m_tagColors = std::move(tags);
    // For the same URL the metadata stays, so new tags alone don't load the image again.
    if (newURL) {
        m_metadata.reset();
        loadImageMetadata();
    }
    // The widgets are filled before the signals go out, so a listener that asks for text() gets
    // the new name.
    sync();
    if (wasEmpty != isEmpty())
        Q_EMIT emptyChanged();
    Q_EMIT contentChanged();
}

void CompactInfoBar::loadImageMetadata()
{
    if (!m_item || m_item->isDirectory)
        return;
    const QUrl url = m_item->url;
    QPointer<CompactInfoBar> self(this);
    // Checked by URL rather than by generation: a refresh of the same URL raises the number
    // without starting another load, and would otherwise throw away the only result.
    platform::whenFinished(ImageMetadata::load(url), this, [self, url](const std::optional<ImageMetadata> &metadata) {
        // A size read for an item shown before never lands on the one shown now.
        if (!self || !self->m_item || self->m_item->url != url || self->m_metadata == metadata)
            return;
        // Reached only when the value differs: a load that yields nothing equals the reset
        // m_metadata and sends no further contentChanged.
        self->m_metadata = metadata;
        self->sync();
        Q_EMIT self->contentChanged();
    });
}

// Takes the live selection, so with three files selected all three go although the bar describes
// one. With neither selection nor item, add() gets an empty list.
void CompactInfoBar::addToShelf()
{
    QList<QUrl> urls;
    if (m_state && !m_state->selection().isEmpty())
        urls = selectedInDisplayOrder(*m_state);
    else if (m_item)
        urls = {m_item->url};
    ShelfService::shared().add(urls);
}

// The one place that fills the widgets; it has to run after each change to m_item, m_tagColors or
// m_metadata. Without an item it stops early, and the old texts stay behind the hidden content.
void CompactInfoBar::sync()
{
    m_content->setVisible(m_item.has_value());
    m_thumbnail->setItem(m_item);
    if (!m_item)
        return;
    const QString name = platform::displayText(m_item->name);
    m_name->setText(name);
    m_name->setToolTip(name);
    m_subtitle->setText(CompactInfoText::subtitle(*m_item, m_metadata));
    // The cast holds because the constructor makes m_dots a TagDots and nothing reassigns it.
    static_cast<TagDots *>(m_dots)->setColors(m_tagColors);
    // Hidden rather than left at zero width, since a visible empty widget would still cost the row
    // a 10 px gap.
    m_dots->setVisible(!m_tagColors.isEmpty());
    // As the window's commands and the Shelf are offered everywhere else.
    m_buttons.at(0)->setEnabled(isReady(CommandID::quickLook, nullptr));
    m_buttons.at(1)->setEnabled(isReady(Offer::shelf));
    m_buttons.at(2)->setEnabled(isReady(CommandID::getInfo, nullptr));
}

} // namespace wf
