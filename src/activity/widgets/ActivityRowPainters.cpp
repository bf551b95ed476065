#include "activity/widgets/ActivityRowPainters.h"

#include "activity/ActivityPlaceTexts.h"
#include "activity/ActivityRowValues.h"
#include "activity/widgets/ActivityColors.h"
#include "activity/widgets/ActivityTitleElision.h"
#include "model/SystemColors.h"
#include "platform/Paths.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/PillButtonStyle.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtGui/QPainter>
#include <QtGui/QStaticText>

#include <algorithm>
#include <array>

namespace wf {

namespace {

class RowTexts
{
    Q_DECLARE_TR_FUNCTIONS(ActivityRows)
};

} // namespace

/// The laid-out texts of one row, kept between paints: a row is repainted on every hover,
/// scroll and selection change while its texts stay the same, and shaping them is most of what
/// painting a row costs. Each slot holds one text in one font and lays it out again only when
/// either changes (the font does when the person's does).
class ActivityRowTextStamps
{
public:
    enum Slot { time, before, folder, after, whole, actor, size, chip, sessionTitle, sessionRest, slotCount };
    struct Stamp {
        QString text;
        QFont font;
        QStaticText laidOut;
        qreal width = 0;
        qreal height = 0;
        qreal ascent = 0;
        bool ready = false;
    };

    const Stamp &stamp(Slot slot, const QString &text, const QFont &font)
    {
        Stamp &each = m_stamps.at(slot);
        if (each.ready && each.text == text && each.font == font)
            return each;
        each.text = text;
        each.font = font;
        each.laidOut = QStaticText(text);
        each.laidOut.setTextFormat(Qt::PlainText);
        each.laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
        each.laidOut.prepare(QTransform(), font);
        const QFontMetricsF metrics(font);
        each.width = metrics.horizontalAdvance(text);
        each.height = metrics.height();
        each.ascent = metrics.ascent();
        each.ready = true;
        return each;
    }

    /// `text` cut by whole parts to fit `width`, remembered for that width.
    const QString &elided(Slot slot, const QString &text, const QFont &font, qreal width)
    {
        Cut &cut = m_cuts.at(slot);
        if (!(cut.ready && cut.width == width && cut.text == text && cut.font == font)) {
            cut.text = text;
            cut.font = font;
            cut.width = width;
            cut.result = activityTitleElided(text, QFontMetricsF(font), width);
            cut.ready = true;
        }
        return cut.result;
    }

private:
    struct Cut {
        QString text;
        QFont font;
        qreal width = -1;
        QString result;
        bool ready = false;
    };
    std::array<Stamp, slotCount> m_stamps;
    std::array<Cut, slotCount> m_cuts;
};

namespace {

using Stamps = ActivityRowTextStamps;

/// Draws a stamp centred vertically in `rect`, at its left or right.
void drawStamp(QPainter &painter, const Stamps::Stamp &stamp, const QRectF &rect, Qt::Alignment horizontal = Qt::AlignLeft)
{
    const qreal x = horizontal & Qt::AlignRight ? rect.right() - stamp.width : rect.left();
    painter.setFont(stamp.font);
    painter.drawStaticText(QPointF(x, rect.top() + (rect.height() - stamp.height) / 2), stamp.laidOut);
}

/// Draws a stamp on a baseline.
void drawStampAt(QPainter &painter, const Stamps::Stamp &stamp, qreal x, qreal baseline)
{
    painter.setFont(stamp.font);
    painter.drawStaticText(QPointF(x, baseline - stamp.ascent), stamp.laidOut);
}

constexpr int kOuter = 8;    // outside the highlight
constexpr int kPadding = 10; // inside it
constexpr int kGap = 8;
constexpr int kDisclosure = 14;
constexpr int kSymbolColumn = 18;
constexpr int kActorWide = 128;
constexpr int kActorNarrow = 16;
constexpr int kSlot = 140;
constexpr qreal kDimmed = 0.55;
const PillButtonStyle kRowButton{.inRow = true};

QString buttonTitle(ActivityRowPart part)
{
    switch (part) {
    //: Activity: reveal the files of an action
    case ActivityRowPart::show: return RowTexts::tr("Show");
    //: Activity: try a failed copy again
    case ActivityRowPart::retry: return RowTexts::tr("Retry");
    //: Activity: undo an action
    case ActivityRowPart::undo: return RowTexts::tr("Undo");
    //: Activity: undo an undo, doing what it put back again
    case ActivityRowPart::redo: return RowTexts::tr("Redo");
    //: Activity: undo every step of a Claude session
    case ActivityRowPart::undoAll: return RowTexts::tr("Undo All");
    default: return {};
    }
}

bool isUndone(const ActivityEntry &entry) { return entry.status == ActivityStatus::undone || entry.undoneBy.has_value(); }

QString actorSymbol(const ActivityActor &actor)
{
    switch (actor.which()) {
    case ActivityActor::Case::rule: return QStringLiteral("gearshape");
    case ActivityActor::Case::claude: return QStringLiteral("sparkles");
    case ActivityActor::Case::device: return QStringLiteral("sdcard");
    case ActivityActor::Case::user: break;
    }
    return QStringLiteral("person.crop.circle");
}

QString shortTime(const QDateTime &date)
{
    return QLocale().toString(date.toLocalTime().time(), QLocale::ShortFormat);
}

/// Where the parts of a line lie; the trailing columns have fixed widths, so hovering changes
/// nothing of it.
struct Geometry {
    QRectF background;
    QRectF disclosure;
    QRectF time;
    QRectF symbol;
    QRectF title;
    QRectF chip;
    QRectF actor;
    QRectF slot;
    QList<std::pair<ActivityRowPart, QRectF>> buttons;
};

/// A row button's size; the titles are few, so they are measured once for each font.
QSize buttonSize(ActivityRowPart part)
{
    static QHash<QString, QSize> sizes;
    const QString title = buttonTitle(part);
    const QString key = pillLabelFont(kRowButton).key() + u'#' + title;
    if (const auto found = sizes.constFind(key); found != sizes.cend())
        return *found;
    return *sizes.insert(key, pillSize(kRowButton, title));
}

Geometry layout(const QRect &rect, const ActivityRowLine &line, const std::optional<QSize> &chip, bool hasActor,
                const QList<ActivityRowPart> &buttons)
{
    Geometry g;
    const qreal height = line.height;
    g.background = QRectF(rect.left() + kOuter, rect.top(), rect.width() - 2 * kOuter, height);
    qreal x = g.background.left() + kPadding;
    const qreal top = rect.top();
    g.disclosure = QRectF(x, top, kDisclosure, height);
    x += kDisclosure + kGap;
    g.time = QRectF(x, top, activityTimeColumnWidth(), height);
    x += activityTimeColumnWidth() + kGap;
    g.symbol = QRectF(x, top, kSymbolColumn, height);
    x += kSymbolColumn + kGap;
    qreal right = g.background.right() - kPadding;
    g.slot = QRectF(right - kSlot, top, kSlot, height);
    right -= kSlot + kGap;
    if (hasActor) {
        const qreal width = line.narrow ? kActorNarrow : kActorWide;
        g.actor = QRectF(right - width, top, width, height);
        right -= width + kGap;
    }
    if (chip) {
        const QSize size = *chip;
        g.chip = QRectF(right - size.width(), top + (height - size.height()) / 2, size.width(), size.height());
        right -= size.width() + kGap;
    }
    g.title = QRectF(x, top, std::max<qreal>(0, right - x), height);
    qreal bx = g.slot.right();
    for (auto it = buttons.crbegin(); it != buttons.crend(); ++it) {
        const QSize size = buttonSize(*it);
        bx -= size.width();
        g.buttons.prepend({*it, QRectF(bx, top + (height - pillHeight(kRowButton)) / 2, size.width(), pillHeight(kRowButton))});
        bx -= 4;
    }
    return g;
}

void drawSymbol(QPainter &painter, const QRectF &column, const QString &symbol, int points, const QColor &color)
{
    const QPixmap pixmap = symbolPixmap(symbol, points, color, painter.device()->devicePixelRatioF());
    const QSizeF size = pixmap.deviceIndependentSize();
    painter.drawPixmap(QPointF(column.center().x() - size.width() / 2, column.center().y() - size.height() / 2), pixmap);
}

/// The highlight, the chevron and the time; answers whether the row is on accent.
bool paintChrome(QPainter &painter, Stamps &stamps, const Geometry &g, const ActivityRowLine &line, const ActivityRowState &state)
{
    const bool onAccent = line.isSelected && state.active;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (line.isSelected) {
        painter.setBrush(ActivityColors::selection(state.active));
        painter.drawRoundedRect(g.background, 9, 9);
    } else if (state.hovered) {
        painter.setBrush(ControlColors::withOpacity(ActivityColors::text(), 0.055));
        painter.drawRoundedRect(g.background, 9, 9);
    }
    if (line.dimmed && !line.isSelected)
        painter.setOpacity(kDimmed);
    if (line.canExpand) {
        const QColor color = onAccent ? ActivityColors::onAccent() : ActivityColors::secondary();
        const QPixmap chevron = symbolPixmap(QStringLiteral("chevron.right"), 10, color, painter.device()->devicePixelRatioF());
        painter.save();
        painter.translate(g.disclosure.center());
        const qreal turn = std::clamp<qreal>(state.disclosureTurn.value_or(line.isExpanded ? 1 : 0), 0, 1);
        if (turn > 0)
            painter.rotate(90 * turn);
        const QSizeF size = chevron.deviceIndependentSize();
        painter.drawPixmap(QPointF(-size.width() / 2, -size.height() / 2), chevron);
        painter.restore();
    }
    if (line.date) {
        painter.setPen(onAccent ? ControlColors::withOpacity(ActivityColors::onAccent(), 0.85) : ActivityColors::secondary());
        drawStamp(painter, stamps.stamp(Stamps::time, shortTime(*line.date), controlFont(12)), g.time, Qt::AlignRight);
    }
    return onAccent;
}

void paintActor(QPainter &painter, Stamps &stamps, const QRectF &column, const ActivityEntry &entry, bool narrow, bool onAccent)
{
    // The person's own actions keep the column, empty.
    if (entry.actor.which() == ActivityActor::Case::user)
        return;
    const QColor color = onAccent ? ControlColors::withOpacity(ActivityColors::onAccent(), 0.85) : ActivityColors::secondary();
    drawSymbol(painter, QRectF(column.left(), column.top(), 14, column.height()), actorSymbol(entry.actor), 11, color);
    if (narrow)
        return;
    const QFont font = controlFont(12);
    painter.setPen(color);
    const QRectF text(column.left() + 18, column.top(), column.width() - 18, column.height());
    drawStamp(painter, stamps.stamp(Stamps::actor, stamps.elided(Stamps::actor, entry.who(), font, text.width()), font), text);
}

void paintSlot(QPainter &painter, Stamps &stamps, const Geometry &g, const std::optional<QString> &size, bool showsActions, bool onAccent,
               const ActivityRowState &state)
{
    if (!showsActions) {
        if (size) {
            painter.setPen(onAccent ? ControlColors::withOpacity(ActivityColors::onAccent(), 0.85) : ActivityColors::secondary());
            drawStamp(painter, stamps.stamp(Stamps::size, *size, controlFont(12)), g.slot, Qt::AlignRight);
        }
        return;
    }
    for (const auto &[part, rect] : g.buttons)
        paintPill(painter, rect, kRowButton, buttonTitle(part), QIcon(), state.pressed == part ? 0.75 : 1.0);
}

QRect rectOf(const Geometry &g, ActivityRowPart part)
{
    if (part == ActivityRowPart::disclosure)
        return g.disclosure.toRect();
    for (const auto &[each, area] : g.buttons) {
        if (each == part)
            return area.toRect();
    }
    return part == ActivityRowPart::row ? g.background.toRect() : QRect();
}

ActivityRowPart hitIn(const Geometry &g, const QPoint &point, bool canExpand, bool showsActions)
{
    if (canExpand && g.disclosure.contains(point))
        return ActivityRowPart::disclosure;
    if (showsActions) {
        for (const auto &[part, rect] : g.buttons) {
            if (rect.contains(point))
                return part;
        }
    }
    return ActivityRowPart::row;
}

} // namespace

// ---- parts --------------------------------------------------------------------------------------------

QString activityRowPartObjectName(ActivityRowPart part)
{
    switch (part) {
    case ActivityRowPart::row: return QStringLiteral("activity.row");
    case ActivityRowPart::disclosure: return QStringLiteral("activity.disclose");
    case ActivityRowPart::show: return QStringLiteral("activity.show");
    case ActivityRowPart::retry: return QStringLiteral("activity.retry");
    case ActivityRowPart::undo: return QStringLiteral("activity.undo");
    case ActivityRowPart::redo: return QStringLiteral("activity.redo");
    case ActivityRowPart::undoAll: return QStringLiteral("activity.undoAll");
    }
    return {};
}

QString activityRowPartAccessibleName(ActivityRowPart part)
{
    if (part == ActivityRowPart::disclosure)
        //: Activity: the chevron that unfolds a row into its files
        return RowTexts::tr("Show the files");
    return buttonTitle(part);
}

QString activityDisclosureValue(bool expanded)
{
    //: Activity: the state of a row's chevron
    return expanded ? RowTexts::tr("Expanded") : RowTexts::tr("Collapsed");
}

// ---- chips ------------------------------------------------------------------------------------------

QString activityChipSymbol(ActivityChip::Kind kind)
{
    using Kind = ActivityChip::Kind;
    switch (kind) {
    case Kind::failed:
    case Kind::problems: return QStringLiteral("exclamationmark.triangle.fill");
    case Kind::renamed: return QStringLiteral("pencil");
    case Kind::undone: return QStringLiteral("arrow.uturn.backward");
    case Kind::cantUndo: return QStringLiteral("lock");
    case Kind::moved: return QStringLiteral("folder");
    case Kind::gone: return QStringLiteral("questionmark.folder");
    case Kind::changed: return QStringLiteral("arrow.triangle.2.circlepath");
    case Kind::cancelled: return QStringLiteral("stop.circle");
    case Kind::interrupted: return QStringLiteral("exclamationmark.circle.fill");
    case Kind::partlyPutBack: return QStringLiteral("arrow.uturn.backward");
    }
    return {};
}

QColor activityChipColor(const ActivityChip &chip, bool onAccent)
{
    if (onAccent)
        return ActivityColors::onAccent();
    if (chip.kind == ActivityChip::Kind::problems)
        return ActivityColors::warning();
    if (chip.kind == ActivityChip::Kind::failed)
        return chip.all ? ActivityColors::error() : ActivityColors::warning();
    return ActivityColors::secondary();
}

namespace {

QSize chipSizeFor(qreal titleWidth) { return {int(std::ceil(7 + 10 + 3 + titleWidth + 7)), 18}; }

/// The chip's title laid out; its stamp when the row keeps one.
Stamps::Stamp chipTitle(const ActivityChip &chip, Stamps *stamps)
{
    const QFont font = controlFont(11, QFont::Medium);
    if (stamps)
        return stamps->stamp(Stamps::chip, chip.title(), font);
    Stamps once;
    return once.stamp(Stamps::chip, chip.title(), font);
}

void paintChip(QPainter &painter, const QRect &rect, const ActivityChip &chip, bool onAccent, const Stamps::Stamp &title)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = activityChipColor(chip, onAccent);
    const bool trouble = chip.reportsTrouble();
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(color, trouble && !onAccent ? 0.15 : 0.08));
    painter.drawRoundedRect(QRectF(rect), rect.height() / 2.0, rect.height() / 2.0);
    drawSymbol(painter, QRectF(rect.left() + 7, rect.top(), 10, rect.height()), activityChipSymbol(chip.kind), 9, color);
    painter.setPen(color);
    drawStamp(painter, title, QRectF(rect.left() + 7 + 10 + 3, rect.top(), rect.width() - 20 - 7 + 1, rect.height()));
    painter.restore();
}

} // namespace

QSize activityChipSize(const ActivityChip &chip) { return chipSizeFor(chipTitle(chip, nullptr).width); }

void paintActivityChip(QPainter &painter, const QRect &rect, const ActivityChip &chip, bool onAccent)
{
    paintChip(painter, rect, chip, onAccent, chipTitle(chip, nullptr));
}

/// What a row works out of its inputs once, with its laid-out texts.
struct ActivityRowCache {
    ActivityRowTextStamps stamps;
    bool worked = false;
    std::optional<ActivityChip> chip;
    std::optional<QSize> chipSize;
    QList<ActivityRowPart> buttons;
    ActivityEntryRowPainter::Title title;
    QString summary;
    QString folderName;
    std::optional<QString> size;
    QString sessionTitle;
    QString sessionChanges;
};

namespace {

std::optional<QSize> chipSizeOf(ActivityRowCache &cache)
{
    if (!cache.chip)
        return std::nullopt;
    return chipSizeFor(chipTitle(*cache.chip, &cache.stamps).width);
}

} // namespace

// ---- entry rows ---------------------------------------------------------------------------------------

ActivityEntryRowPainter::ActivityEntryRowPainter(ActivityEntry entry, ActivityRowFacts facts, ActivityRowLine line, bool step)
    : m_entry(std::move(entry))
    , m_facts(std::move(facts))
    , m_line(std::move(line))
    , m_step(step)
    , m_cache(std::make_shared<ActivityRowCache>())
{
    m_line.canExpand = !m_entry.items.isEmpty();
    m_line.dimmed = m_line.dimmed || isUndone(m_entry);
    if (m_step)
        m_line.date.reset();
    else if (!m_line.date)
        m_line.date = m_entry.date;
}

ActivityRowCache &ActivityEntryRowPainter::cache() const
{
    ActivityRowCache &cache = *m_cache;
    if (cache.worked)
        return cache;
    cache.chip = m_entry.chip(m_facts.availability, m_facts.now);
    cache.chipSize = chipSizeOf(cache);
    if (m_entry.canShowFiles(m_facts.availability))
        cache.buttons.append(ActivityRowPart::show);
    if (m_entry.failedItems() > 0 && m_facts.canRetry && !m_entry.resolved.value_or(false))
        cache.buttons.append(ActivityRowPart::retry);
    else if (m_facts.availability == ActivityAvailability::undoable && !isUndone(m_entry))
        // Undoing an undo does again what it put back (no more: an undo cut short put back only part).
        cache.buttons.append(m_entry.undoes ? ActivityRowPart::redo : ActivityRowPart::undo);
    cache.summary = m_entry.summary();
    const std::optional<QString> &place = m_entry.place;
    cache.title = {cache.summary, std::nullopt, {}};
    if (place && place->startsWith(QLatin1Char('/')) && !place->contains(QStringLiteral("/.Trash")) && !activityIsInTrash(*place)) {
        const QString phrase = activityPlaceText(place);
        const qsizetype at = cache.summary.lastIndexOf(phrase);
        if (!phrase.isEmpty() && at >= 0)
            cache.title = {cache.summary.left(at), platform::canonicalPath(*place), cache.summary.mid(at + phrase.size())};
    }
    if (cache.title.folder)
        cache.folderName = activityDisplayName(*cache.title.folder);
    cache.size = m_entry.sizeText();
    cache.worked = true;
    return cache;
}

bool ActivityEntryRowPainter::isDimmed() const { return m_line.dimmed; }

std::optional<ActivityChip> ActivityEntryRowPainter::chip() const { return cache().chip; }

QList<ActivityRowPart> ActivityEntryRowPainter::buttons() const { return cache().buttons; }

ActivityEntryRowPainter::Title ActivityEntryRowPainter::titleParts() const { return cache().title; }

QString ActivityEntryRowPainter::toolTip() const
{
    const std::optional<QString> folder = m_entry.placeFolder();
    return folder ? m_entry.summary() + u'\n' + activityDisplaySafe(platform::displayText(*folder)) : m_entry.summary();
}

QString ActivityEntryRowPainter::toolTipAt(const QPoint &point, const QRect &rect) const
{
    const ActivityRowCache &c = cache();
    const Geometry g = layout(rect, m_line, c.chipSize, !m_step, c.buttons);
    if (!m_step && g.actor.contains(point))
        return m_entry.actor.which() == ActivityActor::Case::user ? QString() : m_entry.who();
    return toolTip();
}

QSize ActivityEntryRowPainter::sizeHint() const { return {720, m_line.height}; }

QRect ActivityEntryRowPainter::titleRect(const QRect &rect) const
{
    const ActivityRowCache &c = cache();
    return layout(rect, m_line, c.chipSize, !m_step, c.buttons).title.toRect();
}

QRect ActivityEntryRowPainter::partRect(ActivityRowPart part, const QRect &rect) const
{
    const ActivityRowCache &c = cache();
    return rectOf(layout(rect, m_line, c.chipSize, !m_step, c.buttons), part);
}

void ActivityEntryRowPainter::paint(QPainter &painter, const QRect &rect, const ActivityRowState &state) const
{
    ActivityRowCache &c = cache();
    Stamps &stamps = c.stamps;
    painter.save();
    const Geometry g = layout(rect, m_line, c.chipSize, !m_step, c.buttons);
    const bool onAccent = paintChrome(painter, stamps, g, m_line, state);
    const QColor symbolColor = onAccent ? ActivityColors::onAccent()
        : isUndone(m_entry)             ? ActivityColors::secondary()
                                        : ControlColors::withOpacity(m_entry.tint(), 0.8);
    drawSymbol(painter, g.symbol, m_entry.symbol(), 13, symbolColor);

    // The title, with the place's folder drawn inline: its icon, a thin space, its name.
    painter.setPen(onAccent ? ActivityColors::onAccent() : ActivityColors::text());
    const QFont font = controlFont(13);
    const Title &title = c.title;
    bool inline_ = false;
    if (title.folder) {
        QFont medium = font;
        medium.setWeight(QFont::Medium);
        const Stamps::Stamp &before = stamps.stamp(Stamps::before, title.before, font);
        const Stamps::Stamp &name = stamps.stamp(Stamps::folder, c.folderName, medium);
        const Stamps::Stamp &after = stamps.stamp(Stamps::after, title.after, font);
        const qreal thinSpace = font.pixelSize() / 6.0;
        if (before.width + 15 + thinSpace + name.width + after.width <= g.title.width()) {
            inline_ = true;
            const qreal baseline = g.title.top() + (g.title.height() + before.ascent - (before.height - before.ascent)) / 2;
            qreal x = g.title.left();
            drawStampAt(painter, before, x, baseline);
            x += before.width;
            const QPixmap icon = cellIconPixmap(activityPlaceIcon(*title.folder), 15, painter.device()->devicePixelRatioF());
            painter.drawPixmap(QRectF(x, baseline + 2.5 - 15, 15, 15), icon, QRectF());
            x += 15 + thinSpace;
            drawStampAt(painter, name, x, baseline);
            drawStampAt(painter, after, x + name.width, baseline);
        }
    }
    if (!inline_) {
        // A plain summary, or one too long for its folder inline: cut by whole parts.
        drawStamp(painter, stamps.stamp(Stamps::whole, stamps.elided(Stamps::whole, c.summary, font, g.title.width()), font), g.title);
    }
    if (c.chip)
        paintChip(painter, g.chip.toRect(), *c.chip, onAccent, chipTitle(*c.chip, &stamps));
    if (!m_step)
        paintActor(painter, stamps, g.actor, m_entry, m_line.narrow, onAccent);
    paintSlot(painter, stamps, g, m_line.narrow ? std::nullopt : c.size, state.hovered, onAccent, state);
    painter.restore();
}

ActivityRowPart ActivityEntryRowPainter::hitTest(const QPoint &point, const QRect &rect, const ActivityRowState &state) const
{
    const ActivityRowCache &c = cache();
    return hitIn(layout(rect, m_line, c.chipSize, !m_step, c.buttons), point, m_line.canExpand, state.hovered);
}

QString ActivityEntryRowPainter::accessibleName() const { return cache().summary; }

QString ActivityEntryRowPainter::accessibleValue() const
{
    QStringList parts;
    if (m_line.date)
        parts.append(shortTime(*m_line.date));
    if (const std::optional<ActivityChip> &shown = cache().chip)
        parts.append(shown->title());
    else if (m_entry.status == ActivityStatus::done)
        //: Activity filter: actions that went through
        parts.append(RowTexts::tr("Completed"));
    if (m_entry.actor.which() != ActivityActor::Case::user)
        parts.append(m_entry.who());
    return parts.join(QStringLiteral(", "));
}

// ---- session rows ------------------------------------------------------------------------------------

ActivitySessionRowPainter::ActivitySessionRowPainter(QList<ActivityEntry> steps, QList<ActivityRowFacts> facts, ActivityRowLine line)
    : m_steps(std::move(steps))
    , m_facts(std::move(facts))
    , m_line(std::move(line))
    , m_cache(std::make_shared<ActivityRowCache>())
{
    m_line.canExpand = true;
    m_line.dimmed = allUndone();
    m_line.date = m_steps.isEmpty() ? std::nullopt : std::optional(m_steps.first().date);
}

ActivityRowCache &ActivitySessionRowPainter::cache() const
{
    ActivityRowCache &cache = *m_cache;
    if (cache.worked)
        return cache;
    if (allUndone()) {
        cache.chip = ActivityChip{.kind = ActivityChip::Kind::undone};
    } else {
        int failed = 0;
        for (const ActivityEntry &step : m_steps)
            failed += step.failedItems();
        if (failed > 0)
            cache.chip = ActivityChip{.kind = ActivityChip::Kind::failed, .count = failed, .all = false, .of = 0};
    }
    cache.chipSize = chipSizeOf(cache);
    if (canShowFiles())
        cache.buttons.append(ActivityRowPart::show);
    if (canUndoAll())
        cache.buttons.append(ActivityRowPart::undoAll);
    std::tie(cache.sessionTitle, cache.sessionChanges) = activitySessionTitle(m_steps);
    cache.worked = true;
    return cache;
}

bool ActivitySessionRowPainter::allUndone() const
{
    return std::ranges::all_of(m_steps, [](const ActivityEntry &step) { return isUndone(step); });
}

std::optional<ActivityChip> ActivitySessionRowPainter::chip() const { return cache().chip; }

bool ActivitySessionRowPainter::canUndoAll() const
{
    for (qsizetype i = 0; i < std::min(m_steps.size(), m_facts.size()); ++i) {
        if (m_facts.at(i).availability == ActivityAvailability::undoable && !isUndone(m_steps.at(i)))
            return true;
    }
    return false;
}

bool ActivitySessionRowPainter::canShowFiles() const
{
    for (qsizetype i = 0; i < std::min(m_steps.size(), m_facts.size()); ++i) {
        if (m_steps.at(i).canShowFiles(m_facts.at(i).availability))
            return true;
    }
    return false;
}

QList<ActivityRowPart> ActivitySessionRowPainter::buttons() const { return cache().buttons; }

QSize ActivitySessionRowPainter::sizeHint() const { return {720, m_line.height}; }

QString ActivitySessionRowPainter::toolTipAt(const QPoint &point, const QRect &rect) const
{
    const ActivityRowCache &c = cache();
    if (m_steps.isEmpty() || !layout(rect, m_line, c.chipSize, true, c.buttons).actor.contains(point))
        return {};
    return m_steps.first().who();
}

QRect ActivitySessionRowPainter::partRect(ActivityRowPart part, const QRect &rect) const
{
    const ActivityRowCache &c = cache();
    return rectOf(layout(rect, m_line, c.chipSize, !m_steps.isEmpty(), c.buttons), part);
}

void ActivitySessionRowPainter::paint(QPainter &painter, const QRect &rect, const ActivityRowState &state) const
{
    ActivityRowCache &c = cache();
    Stamps &stamps = c.stamps;
    painter.save();
    const Geometry g = layout(rect, m_line, c.chipSize, !m_steps.isEmpty(), c.buttons);
    const bool onAccent = paintChrome(painter, stamps, g, m_line, state);
    drawSymbol(painter, g.symbol, QStringLiteral("sparkles"), 13,
               onAccent ? ActivityColors::onAccent() : ControlColors::withOpacity(SystemColors::purple.in(ControlColors::scheme()), 0.8));
    const QFont font = controlFont(13);
    const Stamps::Stamp &whole = stamps.stamp(Stamps::sessionTitle, c.sessionTitle, font);
    const qreal titleWidth = std::min(whole.width, g.title.width());
    painter.setPen(onAccent ? ActivityColors::onAccent() : ActivityColors::text());
    const QRectF titleArea(g.title.left(), g.title.top(), titleWidth + 1, g.title.height());
    if (whole.width <= g.title.width())
        drawStamp(painter, whole, titleArea);
    else
        drawStamp(painter, stamps.stamp(Stamps::whole, stamps.elided(Stamps::whole, c.sessionTitle, font, titleWidth + 1), font), titleArea);
    painter.setPen(onAccent ? ControlColors::withOpacity(ActivityColors::onAccent(), 0.85) : ActivityColors::secondary());
    const qreal restRoom = g.title.width() - titleWidth;
    const QString rest = QStringLiteral(" \u00B7 ") + c.sessionChanges;
    drawStamp(painter, stamps.stamp(Stamps::sessionRest, stamps.elided(Stamps::sessionRest, rest, font, restRoom), font),
              QRectF(g.title.left() + titleWidth, g.title.top(), restRoom, g.title.height()));
    if (c.chip)
        paintChip(painter, g.chip.toRect(), *c.chip, onAccent, chipTitle(*c.chip, &stamps));
    if (!m_steps.isEmpty())
        paintActor(painter, stamps, g.actor, m_steps.first(), m_line.narrow, onAccent);
    paintSlot(painter, stamps, g, std::nullopt, state.hovered, onAccent, state);
    painter.restore();
}

ActivityRowPart ActivitySessionRowPainter::hitTest(const QPoint &point, const QRect &rect, const ActivityRowState &state) const
{
    const ActivityRowCache &c = cache();
    return hitIn(layout(rect, m_line, c.chipSize, !m_steps.isEmpty(), c.buttons), point, true, state.hovered);
}

QString ActivitySessionRowPainter::accessibleName() const
{
    const ActivityRowCache &c = cache();
    //: Activity: a Claude session as one row, its title and how many changes
    return RowTexts::tr("%1 \u00B7 %2").arg(c.sessionTitle, c.sessionChanges);
}

} // namespace wf
