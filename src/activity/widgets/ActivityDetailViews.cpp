#include "activity/widgets/ActivityDetailViews.h"

#include "activity/ActivityEntryTexts.h"
#include "activity/ActivityFileLines.h"
#include "activity/ActivityPlaceTexts.h"
#include "activity/ActivityReceiptPDF.h"
#include "activity/ActivityReceiptTexts.h"
#include "activity/ActivityRowValues.h"
#include "activity/widgets/ActivityColors.h"
#include "platform/CountedText.h"
#include "platform/Paths.h"
#include "ui/widgets/ControlAccessibility.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/PillButtonStyle.h"
#include "views/SymbolPixmap.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace wf {

int ActivityColors::detailIndent() { return activityTimeColumnWidth() + 74; }

namespace {

constexpr qreal kIconSide = 14;

/// One line of the files table or of the receipt, painted: an icon, the name (it gets its room
/// first), a detail with an optional folder icon and name, and a trailing status; every text
/// cut in the middle.
class DetailLine : public QWidget
{
public:
    struct Parts {
        std::optional<IconImage> icon;
        QString name;
        QFont::Weight nameWeight = QFont::Normal;
        QString lead;                       ///< the detail's words
        std::optional<QString> folder;      ///< a folder after them, drawn with its icon
        QString status;
        QString statusSymbol;
        QColor statusColor;
    };

    DetailLine(Parts parts, qreal fontPixels, int height, QWidget *parent)
        : QWidget(parent), m_parts(std::move(parts))
    {
        setFont(controlFont(fontPixels));
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (!m_parts.name.isEmpty())
            setToolTip(m_parts.name);
        setAccessibleName(activityAccessibleText(text()));
    }
    QString text() const
    {
        QStringList parts{m_parts.name, detailText(), m_parts.status};
        return parts.join(QStringLiteral(" | "));
    }
    QString detailText() const
    {
        return m_parts.folder ? m_parts.lead + u' ' + activityDisplayName(*m_parts.folder) : m_parts.lead;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QFontMetricsF metrics(font());
        qreal x = 0;
        const qreal mid = height() / 2.0;
        if (m_parts.icon) {
            painter.drawPixmap(QRectF(x, mid - kIconSide / 2, kIconSide, kIconSide),
                               m_parts.icon->toIcon().pixmap(QSize(int(kIconSide), int(kIconSide)), devicePixelRatioF()),
                               QRectF());
            x += kIconSide + 8;
        }
        // The status keeps its whole width at the trailing edge.
        qreal statusWidth = 0;
        if (!m_parts.status.isEmpty()) {
            statusWidth = metrics.horizontalAdvance(m_parts.status) + (m_parts.statusSymbol.isEmpty() ? 0 : 16);
            qreal sx = width() - statusWidth;
            if (!m_parts.statusSymbol.isEmpty()) {
                const QPixmap symbol = symbolPixmap(m_parts.statusSymbol, 11, m_parts.statusColor, devicePixelRatioF());
                painter.drawPixmap(QPointF(sx, mid - symbol.deviceIndependentSize().height() / 2), symbol);
                sx += 16;
            }
            painter.setPen(m_parts.statusColor);
            painter.drawText(QRectF(sx, 0, width() - sx, height()), Qt::AlignVCenter | Qt::AlignLeft, m_parts.status);
            statusWidth += 8;
        }
        const qreal room = std::max<qreal>(0, width() - x - statusWidth);
        QFont nameFont = font();
        nameFont.setWeight(m_parts.nameWeight);
        const QFontMetricsF nameMetrics(nameFont);
        const qreal nameWidth = std::min(nameMetrics.horizontalAdvance(m_parts.name), room);
        painter.setFont(nameFont);
        painter.setPen(ActivityColors::text());
        painter.drawText(QRectF(x, 0, nameWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         nameMetrics.elidedText(m_parts.name, Qt::ElideMiddle, nameWidth + 1));
        x += nameWidth + (m_parts.name.isEmpty() ? 0 : 8);
        if (m_parts.lead.isEmpty())
            return;
        painter.setFont(font());
        painter.setPen(ActivityColors::secondary());
        const qreal left = width() - x - statusWidth;
        const QString lead = metrics.elidedText(m_parts.lead, Qt::ElideMiddle, std::max<qreal>(0, left));
        painter.drawText(QRectF(x, 0, left, height()), Qt::AlignVCenter | Qt::AlignLeft, lead);
        x += metrics.horizontalAdvance(lead);
        // A name that took the whole room leaves none for the folder: its icon would lie over
        // the status.
        if (!m_parts.folder || x + metrics.horizontalAdvance(u' ') + 12 > width() - statusWidth)
            return;
        x += metrics.horizontalAdvance(u' ');
        const IconImage folderIcon = activityPlaceIcon(*m_parts.folder);
        painter.drawPixmap(QRectF(x, mid - 6, 12, 12), folderIcon.toIcon().pixmap(QSize(12, 12), devicePixelRatioF()), QRectF());
        x += 12 + metrics.horizontalAdvance(QChar(0x2009));
        QFont medium = font();
        medium.setWeight(QFont::Medium);
        painter.setFont(medium);
        const QFontMetricsF mediumMetrics(medium);
        const qreal folderRoom = std::max<qreal>(0, width() - x - statusWidth);
        painter.drawText(QRectF(x, 0, folderRoom, height()), Qt::AlignVCenter | Qt::AlignLeft,
                         mediumMetrics.elidedText(activityDisplayName(*m_parts.folder), Qt::ElideMiddle, folderRoom));
    }

private:
    Parts m_parts;
};

QColor toneColor(ActivityFileStatus::Tone tone)
{
    switch (tone) {
    case ActivityFileStatus::Tone::warning: return ActivityColors::warning();
    case ActivityFileStatus::Tone::success: return ActivityColors::success();
    case ActivityFileStatus::Tone::secondary: break;
    }
    return ActivityColors::secondary();
}

QLabel *textLabel(const QString &text, qreal pixels, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(controlFont(pixels, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

class SymbolLabel : public QWidget
{
public:
    SymbolLabel(QString symbol, QColor color, QWidget *parent) : QWidget(parent), m_symbol(std::move(symbol)), m_color(color)
    {
        setFixedSize(14, 14);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawPixmap(QPointF(1, 1), symbolPixmap(m_symbol, 12, m_color, devicePixelRatioF()));
    }

private:
    QString m_symbol;
    QColor m_color;
};

} // namespace

// ---- the receipt ------------------------------------------------------------------------------------

ActivityReceiptView::ActivityReceiptView(ActivityEntry entry, ActivityReceipt receipt, QWidget *parent)
    : QWidget(parent)
    , m_entry(std::move(entry))
{
    setObjectName(QStringLiteral("activity.receipt"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(ActivityColors::detailIndent() + 10, 6, 24 + 10, 6 + 6);
    outer->setSpacing(4);

    const ActivityReceiptTexts::Verdict verdict = ActivityReceiptTexts::verdict(receipt, m_entry.failedItems());
    auto *headline = new QHBoxLayout;
    headline->setSpacing(6);
    headline->addWidget(new SymbolLabel(verdict.isGood ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("exclamationmark.triangle.fill"),
                                        verdict.isGood ? ActivityColors::success() : ActivityColors::warning(), this));
    auto *counts = textLabel(ActivityReceiptTexts::countsText(receipt), 12, QFont::DemiBold, ActivityColors::text(), this);
    counts->setObjectName(QStringLiteral("activity.receipt.counts"));
    headline->addWidget(counts);
    headline->addWidget(textLabel(QStringLiteral("\u00B7"), 12, QFont::Normal, ActivityColors::secondary(), this));
    auto *verdictLabel = textLabel(verdict.text, 12, QFont::DemiBold, verdict.isGood ? ActivityColors::text() : ActivityColors::warning(), this);
    verdictLabel->setObjectName(QStringLiteral("activity.receipt.verdict"));
    headline->addWidget(verdictLabel);
    headline->addStretch(1);
    headline->addSpacing(8);
    //: Activity receipt: save it as a PDF
    m_export = new PillStyleButton(tr("Export PDF…"), PillButtonStyle{.compact = true}, this);
    m_export->setObjectName(QStringLiteral("activity.receipt.export"));
    connect(m_export, &QPushButton::clicked, this, [this] {
        (void)ActivityReceiptPDF::exportReceipt(m_entry, window());
    });
    headline->addWidget(m_export);
    outer->addLayout(headline);

    auto *facts = textLabel(ActivityReceiptTexts::detailLines(receipt).join(QStringLiteral(" \u00B7 ")), 11, QFont::Normal,
                            ActivityColors::secondary(), this);
    facts->setObjectName(QStringLiteral("activity.receipt.facts"));
    facts->setWordWrap(true);
    facts->setMaximumHeight(2 * facts->fontMetrics().lineSpacing());
    outer->addWidget(facts);

    for (const QString &destination : receipt.destinations) {
        DetailLine::Parts parts;
        parts.icon = activityPlaceIcon(destination);
        parts.name = activityDisplayName(destination);
        parts.nameWeight = QFont::Medium;
        parts.lead = activityPlaceText(destination);
        auto *line = new DetailLine(parts, 11, 18, this);
        line->setObjectName(QStringLiteral("activity.receipt.copy"));
        line->setToolTip(activityDisplaySafe(platform::displayText(destination)));
        outer->addWidget(line);
    }
}

QStringList ActivityReceiptView::lines() const
{
    QStringList out;
    for (const char *name : {"activity.receipt.counts", "activity.receipt.verdict", "activity.receipt.facts"}) {
        if (const auto *label = findChild<QLabel *>(QLatin1String(name)))
            out.append(label->text());
    }
    for (const QWidget *line : findChildren<QWidget *>(QStringLiteral("activity.receipt.copy")))
        out.append(line->accessibleName());
    return out;
}

void ActivityReceiptView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(ActivityColors::text(), 0.05));
    painter.drawRoundedRect(QRectF(rect()).adjusted(ActivityColors::detailIndent(), 0, -24, -6), 8, 8);
}

// ---- the files ----------------------------------------------------------------------------------------

ActivityFilesTable::ActivityFilesTable(ActivityEntry entry, std::optional<QUrl> now, bool outcomes, QWidget *parent)
    : QWidget(parent)
    , m_entry(std::move(entry))
    , m_now(std::move(now))
    , m_outcomes(outcomes)
{
    setObjectName(QStringLiteral("activity.files"));
    // A list of its files to a screen reader, named by how many there are.
    setAccessibleName(activityAccessibleText(activityCountText(m_entry.items)));
    setAccessibleRole(this, QAccessible::List);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(ActivityColors::detailIndent(), 2, 24, 8);
    stack->setSpacing(0);
    rebuild();
}

void ActivityFilesTable::showAll()
{
    if (m_showsAll)
        return;
    m_showsAll = true;
    rebuild();
}

void ActivityFilesTable::rebuild()
{
    QLayout *stack = layout();
    while (QLayoutItem *item = stack->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (const std::optional<ActivityFileDetail> header = activityFilesHeader(m_entry)) {
        DetailLine::Parts parts;
        parts.lead = header->lead;
        parts.folder = header->folder;
        auto *line = new DetailLine(parts, 12, kLineHeight, this);
        line->setObjectName(QStringLiteral("activity.files.header"));
        setAccessibleRole(line, QAccessible::StaticText);
        stack->addWidget(line);
    }
    const qsizetype listed = std::min<qsizetype>(m_entry.items.size(), m_showsAll ? kShown : kFolded);
    for (qsizetype i = 0; i < listed; ++i) {
        const ActivityItem &item = m_entry.items.at(i);
        DetailLine::Parts parts;
        parts.icon = activityItemIcon(item.name, item.folder);
        parts.name = activityDisplaySafe(platform::displayText(item.name));
        if (const std::optional<ActivityFileDetail> detail = activityFileDetail(m_entry, item, m_now)) {
            parts.lead = detail->lead;
            parts.folder = detail->folder;
        }
        if (const std::optional<ActivityFileStatus> status = activityFileStatus(m_entry, item, m_outcomes)) {
            parts.status = status->text;
            parts.statusSymbol = status->symbol;
            parts.statusColor = toneColor(status->tone);
        }
        auto *line = new DetailLine(parts, 12, kLineHeight, this);
        line->setObjectName(QStringLiteral("activity.files.line"));
        setAccessibleRole(line, QAccessible::ListItem);
        stack->addWidget(line);
    }
    if (m_showsAll && m_entry.items.size() > kShown) {
        //: Activity files table: files not listed; plural-aware
        auto *more = textLabel(platform::countedText("ActivityFilesTable", "%n more", "1 more", m_entry.items.size() - kShown), 12,
                               QFont::Normal, ActivityColors::secondary(), this);
        more->setObjectName(QStringLiteral("activity.files.more"));
        more->setFixedHeight(kLineHeight);
        stack->addWidget(more);
    } else if (!m_showsAll && m_entry.items.size() > kFolded) {
        //: Activity: list every item of an action; the placeholder is like “12 files” or “3 folders”
        auto *all = new QPushButton(tr("Show all %1").arg(activityCountText(m_entry.items)), this);
        all->setObjectName(QStringLiteral("activity.showAll"));
        all->setFlat(true);
        all->setCursor(Qt::PointingHandCursor);
        all->setFont(controlFont(12, QFont::Medium));
        all->setFixedHeight(kLineHeight);
        all->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; text-align: left; color: %1; }")
                               .arg(ActivityColors::accent().name(QColor::HexArgb)));
        connect(all, &QPushButton::clicked, this, &ActivityFilesTable::showAll);
        stack->addWidget(all);
    }
}

QStringList ActivityFilesTable::lineTexts() const
{
    QStringList out;
    for (const QWidget *line : findChildren<QWidget *>(QStringLiteral("activity.files.line"), Qt::FindDirectChildrenOnly))
        out.append(line->accessibleName());
    return out;
}

QString ActivityFilesTable::headerText() const
{
    const auto *line = findChild<QWidget *>(QStringLiteral("activity.files.header"), Qt::FindDirectChildrenOnly);
    return line ? static_cast<const DetailLine *>(line)->detailText() : QString();
}

QString ActivityFilesTable::footerText() const
{
    if (const auto *more = findChild<QLabel *>(QStringLiteral("activity.files.more"), Qt::FindDirectChildrenOnly))
        return more->text();
    if (const auto *all = findChild<QPushButton *>(QStringLiteral("activity.showAll"), Qt::FindDirectChildrenOnly))
        return all->text();
    return {};
}

void ActivityFilesTable::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ControlColors::withOpacity(ActivityColors::text(), 0.035));
    painter.drawRoundedRect(QRectF(rect()).adjusted(8, 0, -8, 0), 9, 9);
}

} // namespace wf
