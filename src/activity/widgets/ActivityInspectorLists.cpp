#include "activity/widgets/ActivityInspectorLists.h"

#include "activity/ActivityInspectorValues.h"
#include "activity/ActivityPlaceTexts.h"
#include "activity/ActivityRowValues.h"
#include "activity/widgets/ActivityColors.h"
#include "activity/widgets/ActivityCopyablePath.h"
#include "activity/widgets/ActivityInspectorParts.h"
#include "activity/widgets/ActivityTextLabel.h"
#include "activity/widgets/ActivityTitleElision.h"
#include "platform/ByteCountFormatter.h"
#include "platform/Paths.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/PlainTextButton.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QLocale>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QBoxLayout>

namespace wf {

namespace {

constexpr int kLineHeight = 24;
constexpr int kIcon = 16;
/// The width a name of the Name section wraps in: the card's inner width less the icon.
constexpr int kNameWidth = 232;

class ListTexts
{
    Q_DECLARE_TR_FUNCTIONS(ActivityInspector)
};

QString shownName(const QString &name)
{
    return activityDisplaySafe(platform::displayText(name));
}

QWidget *itemIcon(const QString &name, std::optional<bool> folder, QWidget *parent)
{
    auto *icon = new QLabel(parent);
    icon->setFixedSize(kIcon, kIcon);
    icon->setPixmap(cellIconPixmap(activityItemIcon(name, folder), kIcon, parent->devicePixelRatioF()));
    return icon;
}

QHBoxLayout *rowLayout(QWidget *line, int spacing, int vertical)
{
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, vertical, 0, vertical);
    row->setSpacing(spacing);
    return row;
}

void addShowAll(ActivityInspectorSection *section, const QString &title, std::function<void()> showAll)
{
    auto *button = new PlainTextButton(title, controlFont(12, QFont::Medium), [] { return ActivityColors::accent(); }, section->card());
    button->setObjectName(QStringLiteral("activity.inspector.showAll"));
    button->setFixedHeight(kLineHeight);
    QObject::connect(button, &QAbstractButton::clicked, button, [showAll = std::move(showAll)] {
        if (showAll)
            showAll();
    });
    section->card()->column()->addWidget(button, 0, Qt::AlignLeft);
}

QWidget *changesSection(const ActivityInspectorValues &values, bool showsAll, std::function<void()> showAll, QWidget *parent)
{
    //: Activity inspector: each file before and after
    auto *section = new ActivityInspectorSection(ListTexts::tr("Changes"), QStringLiteral("activity.inspector.changes"), parent);
    ActivityInspectorCard *card = section->card();
    const QList<ActivityItem> items = values.listItems();
    const int shown = values.shownLines(showsAll);
    for (int i = 0; i < shown; ++i) {
        const ActivityItem &item = items.at(i);
        auto *line = new QWidget(card);
        line->setObjectName(QStringLiteral("activity.inspector.line"));
        QHBoxLayout *row = rowLayout(line, 8, 4);
        row->addWidget(itemIcon(item.name, item.folder, line), 0, Qt::AlignTop);
        auto *names = new QVBoxLayout;
        names->setSpacing(1);
        if (const std::optional<QString> old = ActivityInspectorValues::changedFromName(item)) {
            auto *before = new ActivityElidedText(*old, controlFont(12), ActivityColors::secondary(), Qt::ElideMiddle, line);
            before->setObjectName(QStringLiteral("activity.inspector.oldName"));
            before->setStrike(ControlColors::tertiary());
            names->addWidget(before);
        }
        auto *after = new ActivityElidedText(shownName(item.name), controlFont(12), ActivityColors::text(), Qt::ElideMiddle, line);
        after->setObjectName(QStringLiteral("activity.inspector.newName"));
        names->addWidget(after);
        row->addLayout(names, 1);
        card->column()->addWidget(line);
    }
    if (const std::optional<QString> title = values.showAllTitle(showsAll))
        addShowAll(section, *title, std::move(showAll));
    return section;
}

/// "Previous name" or "New name" over the icon and the name, which can be selected.
QWidget *nameBlock(const QString &caption, const QString &stored, bool old, std::optional<bool> folder, QWidget *parent)
{
    auto *block = new QWidget(parent);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addWidget(activityTextLabel(caption, 11, QFont::Normal, ActivityColors::secondary(), block));
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(itemIcon(stored, folder, block), 0, Qt::AlignVCenter);
    QFont font = controlFont(12.5, old ? QFont::Normal : QFont::DemiBold);
    // A selectable label cannot draw its own line through the text; the font's strike is in
    // the text's colour.
    font.setStrikeOut(old);
    const QFontMetrics metrics(font);
    const QString safe = shownName(stored);
    // Two lines at most, cut in the middle so that the extension stays in sight.
    const int room = kNameWidth * 2 - kNameWidth / 4;
    const QString cut = metrics.horizontalAdvance(safe) > room ? metrics.elidedText(safe, Qt::ElideMiddle, room) : safe;
    const QString shown = activityWrappedText(cut, font, kNameWidth, 2);
    auto *name = new ActivitySelectableName(stored, shown, block);
    name->setObjectName(old ? QStringLiteral("activity.inspector.oldName") : QStringLiteral("activity.inspector.newName"));
    name->setFont(font);
    name->setWordWrap(true);
    name->setMaximumHeight(metrics.lineSpacing() * 2);
    QPalette palette = name->palette();
    palette.setColor(QPalette::WindowText, old ? ActivityColors::secondary() : ActivityColors::text());
    name->setPalette(palette);
    row->addWidget(name, 1);
    column->addLayout(row);
    block->setAccessibleName(activityAccessibleText(caption + QLatin1Char(' ') + shown));
    return block;
}

QWidget *nameSection(const ActivityInspectorValues &values, const std::shared_ptr<platform::TimeSource> &clock, QWidget *parent)
{
    //: Activity inspector: section for a renamed item
    auto *section = new ActivityInspectorSection(ListTexts::tr("Name"), QStringLiteral("activity.inspector.name"), parent);
    ActivityInspectorCard *card = section->card();
    const ActivityItem &item = values.leadEntry().items.first();
    const QString old = item.from ? platform::lastPathComponent(*item.from) : item.name;
    const std::optional<bool> folder = item.folder;
    auto *stack = new QWidget(card);
    auto *column = new QVBoxLayout(stack);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(6);
    //: Activity inspector: what an item was called before a rename
    column->addWidget(nameBlock(ListTexts::tr("Previous name"), old, true, folder, stack));
    auto *arrow = new ActivitySymbolView(QStringLiteral("arrow.down"), 10, ActivityColors::secondary(), QSize(kIcon, 12), stack);
    arrow->setObjectName(QStringLiteral("activity.inspector.arrow"));
    column->addWidget(arrow);
    //: Activity inspector: what an item is called after a rename
    column->addWidget(nameBlock(ListTexts::tr("New name"), item.name, false, folder, stack));
    if (item.to) {
        const QString folderPath = platform::deletingLastPathComponent(*item.to);
        //: Activity inspector: the folder a renamed item is in
        auto *where = new ActivityElidedText(ListTexts::tr("in %1").arg(activityDisplaySafe(activityBreadcrumb(folderPath))),
                                             controlFont(11), ActivityColors::secondary(), Qt::ElideLeft);
        where->setObjectName(QStringLiteral("activity.inspector.folder"));
        column->addWidget(new ActivityCopyablePath(folderPath, where, stack, clock));
    }
    card->column()->addWidget(stack);
    return section;
}

QWidget *filesSection(const ActivityInspectorValues &values, bool showsAll, const ActivityInspectorActions &actions,
                      std::function<void()> showAll, QWidget *parent)
{
    //: Activity inspector: the files of the action
    auto *section = new ActivityInspectorSection(ListTexts::tr("Files"), QStringLiteral("activity.inspector.files"), parent);
    if (values.canQuickLook()) {
        //: Activity inspector: preview the files
        QAbstractButton *quickLook = section->addTitleButton(ListTexts::tr("Quick Look"), QStringLiteral("activity.inspector.quickLook"));
        QObject::connect(quickLook, &QAbstractButton::clicked, quickLook, [action = actions.quickLook] {
            if (action)
                action();
        });
    }
    ActivityInspectorCard *card = section->card();
    const QList<ActivityItem> &items = values.leadEntry().items;
    const int shown = values.shownLines(showsAll);
    for (int i = 0; i < shown; ++i) {
        const ActivityItem &item = items.at(i);
        auto *line = new QWidget(card);
        line->setObjectName(QStringLiteral("activity.inspector.line"));
        line->setFixedHeight(kLineHeight);
        QHBoxLayout *row = rowLayout(line, 8, 0);
        row->addWidget(itemIcon(item.name, item.folder, line));
        const QString name = shownName(item.name);
        auto *label = new ActivityElidedText(name, controlFont(12), ActivityColors::text(), Qt::ElideMiddle, line);
        label->setObjectName(QStringLiteral("activity.inspector.newName"));
        label->setToolTip(activityPlainToolTip(name));
        row->addWidget(label, 1);
        row->addSpacing(6);
        if (item.cancelled.value_or(false)) {
            auto *mark = new ActivitySymbolView(QStringLiteral("stop.circle"), 12, ActivityColors::secondary(), QSize(kIcon, kIcon), line);
            mark->setObjectName(QStringLiteral("activity.inspector.mark"));
            row->addWidget(mark);
        } else if (item.failed) {
            auto *mark = new ActivitySymbolView(QStringLiteral("xmark.circle.fill"), 12, ActivityColors::warning(), QSize(kIcon, kIcon), line);
            mark->setObjectName(QStringLiteral("activity.inspector.mark"));
            mark->setToolTip(activityPlainToolTip(activityDisplaySafe(*item.failed)));
            row->addWidget(mark);
        } else if (item.size.value_or(0) >= 1) {
            QLabel *size = activityTextLabel(platform::formattedByteCount(*item.size), 12, QFont::Normal, ActivityColors::secondary(), line);
            size->setObjectName(QStringLiteral("activity.inspector.size"));
            row->addWidget(size);
        }
        card->column()->addWidget(line);
    }
    if (const std::optional<QString> title = values.showAllTitle(showsAll))
        addShowAll(section, *title, std::move(showAll));
    return section;
}

/// A related entry: its symbol, its summary and its time, clickable over the whole line.
class RelatedLine : public QAbstractButton
{
public:
    RelatedLine(const ActivityEntry &entry, const QTimeZone &zone, QWidget *parent)
        : QAbstractButton(parent)
        , m_symbol(entry.symbol())
        , m_tint(entry.tint())
        , m_summary(entry.summary())
        , m_time(QLocale().toString(entry.date.toTimeZone(zone).time(), QLocale::ShortFormat))
    {
        setObjectName(QStringLiteral("activity.related"));
        setFont(controlFont(12));
        setFixedHeight(kLineHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(activityAccessibleText(m_summary));
        setText(m_summary);
    }
    QSize sizeHint() const override { return {0, kLineHeight}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QPixmap symbol = symbolPixmap(m_symbol, 11, ControlColors::withOpacity(m_tint, 0.8), devicePixelRatioF());
        const QSizeF size = symbol.deviceIndependentSize();
        painter.drawPixmap(QPointF((kIcon - size.width()) / 2, (height() - size.height()) / 2), symbol);
        const QFontMetrics metrics(font());
        const int timeWidth = metrics.horizontalAdvance(m_time);
        const int left = kIcon + 8;
        const int summaryWidth = std::max(0, width() - left - timeWidth - 6);
        painter.setPen(ActivityColors::text());
        painter.drawText(QRect(left, 0, summaryWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         activityTitleElided(m_summary, QFontMetricsF(font()), summaryWidth));
        painter.setPen(ActivityColors::secondary());
        painter.drawText(QRect(width() - timeWidth, 0, timeWidth, height()), Qt::AlignRight | Qt::AlignVCenter, m_time);
    }

private:
    QString m_symbol;
    QColor m_tint;
    QString m_summary;
    QString m_time;
};

} // namespace

QWidget *activityInspectorMainSection(const ActivityInspectorValues &values, bool showsAll,
                                      const ActivityInspectorActions &actions, std::function<void()> showAll,
                                      const std::shared_ptr<platform::TimeSource> &clock, QWidget *parent)
{
    switch (values.mainList()) {
    case ActivityInspectorList::changes:
        return changesSection(values, showsAll, std::move(showAll), parent);
    case ActivityInspectorList::name:
        return nameSection(values, clock, parent);
    case ActivityInspectorList::files:
        return filesSection(values, showsAll, actions, std::move(showAll), parent);
    }
    return nullptr;
}

QWidget *activityInspectorRelatedSection(const ActivityInspectorValues &values, const QList<ActivityEntry> &related,
                                         const ActivityInspectorActions &actions, const QTimeZone &zone, QWidget *parent)
{
    if (related.isEmpty())
        return nullptr;
    //: Activity inspector: other actions in the same folder
    auto *section = new ActivityInspectorSection(ListTexts::tr("Related"), QStringLiteral("activity.inspector.related"), parent);
    if (const std::optional<QString> folder = values.leadEntry().placeFolder()) {
        //: Activity inspector: every action in this folder
        QAbstractButton *history = section->addTitleButton(ListTexts::tr("Folder History"), QStringLiteral("activity.inspector.folderHistory"));
        QObject::connect(history, &QAbstractButton::clicked, history, [action = actions.folderActivity, path = *folder] {
            if (action)
                action(path);
        });
    }
    for (const ActivityEntry &entry : related.first(std::min<qsizetype>(related.size(), ActivityInspectorValues::kRelated))) {
        auto *line = new RelatedLine(entry, zone, section->card());
        QObject::connect(line, &QAbstractButton::clicked, line, [action = actions.select, id = entry.id] {
            if (action)
                action(id);
        });
        section->card()->column()->addWidget(line);
    }
    return section;
}

} // namespace wf
