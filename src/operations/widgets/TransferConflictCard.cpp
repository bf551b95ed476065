#include "operations/widgets/TransferConflictCard.h"

#include "operations/FileOperations.h"
#include "operations/FileTransferService.h"
#include "operations/widgets/DialogKeySensor.h"
#include "platform/ByteCountFormatter.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlAccessibility.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/GlassPillButton.h"
#include "ui/widgets/LineLimitedLabel.h"
#include "ui/widgets/ToneBadge.h"

#include <QtCore/QLocale>
#include <QtGui/QAccessible>
#include <QtGui/QFontMetricsF>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>

namespace wf {

namespace {

using Choice = FileOperations::CollisionChoice;

/// One line in the secondary colour: a detail whose location gives way first, losing its
/// beginning, so that the words around it and the nearest folders stay readable.
class LocationLine : public QWidget
{
public:
    LocationLine(const TransferConflictCard::DetailLine &line, QWidget *parent)
        : QWidget(parent)
        , m_line(line)
    {
        setFont(controlFont(11));
        setToolTip(line.text());
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(fontMetrics().height());
    }
    QString shownText() const { return TransferConflictCard::fitted(m_line, QFontMetricsF(font()), width()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(ControlColors::secondary());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
    }

private:
    TransferConflictCard::DetailLine m_line;
};

} // namespace

namespace {

/// "Folder" or the size, then the date: the parts that are known.
void appendItemParts(QStringList &parts, bool isDirectory, const std::optional<qint64> &size,
                     const std::optional<QDateTime> &date)
{
    if (isDirectory)
        //: Transfer island collision detail when the item is a folder
        parts.append(TransferConflictCard::tr("Folder"));
    else if (size)
        parts.append(platform::formattedByteCount(*size));
    if (date)
        parts.append(QLocale().toString(date->date(), QLocale::ShortFormat));
}

/// `phrase` ("in %1") around `location`, then the item's parts after a middle dot each.
TransferConflictCard::DetailLine detailAround(const QString &phrase, const QString &location, QStringList parts)
{
    const qsizetype at = phrase.indexOf(QLatin1String("%1"));
    TransferConflictCard::DetailLine line;
    line.lead = at < 0 ? phrase : phrase.left(at);
    line.location = location;
    line.trail = at < 0 ? QString() : phrase.mid(at + 2);
    parts.prepend(QString());
    if (parts.size() > 1)
        line.trail += parts.join(QStringLiteral(" \u00B7 "));
    return line;
}

} // namespace

TransferConflictCard::DetailLine TransferConflictCard::detailLine(const TransferConflict &conflict)
{
    QStringList parts;
    appendItemParts(parts, conflict.existingIsDirectory, conflict.existingSize, conflict.existingDate);
    return detailAround(conflict.incoming
                            //: Transfer island collision detail beside the incoming item's; the destination folder
                            ? tr("Existing in %1")
                            //: Transfer island collision detail; the destination folder path
                            : tr("in %1"),
                        transferLocationLabel(conflict.destination), parts);
}

std::optional<TransferConflictCard::DetailLine> TransferConflictCard::incomingLine(const TransferConflict &conflict)
{
    if (!conflict.incoming)
        return std::nullopt;
    QStringList parts;
    const QUrl folder = conflict.incoming->adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash);
    appendItemParts(parts, conflict.incomingIsDirectory, conflict.incomingSize, conflict.incomingDate);
    //: Transfer island collision detail; the folder the incoming item comes from
    return detailAround(tr("Incoming from %1"), transferLocationLabel(folder), parts);
}

QString TransferConflictCard::detailText(const TransferConflict &conflict)
{
    return detailLine(conflict).text();
}

QString TransferConflictCard::incomingText(const TransferConflict &conflict)
{
    const std::optional<DetailLine> line = incomingLine(conflict);
    return line ? line->text() : QString();
}

QString TransferConflictCard::fitted(const DetailLine &line, const QFontMetricsF &metrics, double width)
{
    const QString whole = line.text();
    if (metrics.horizontalAdvance(whole) <= width)
        return whole;
    // The location loses its beginning while a few of its characters can stay; past that
    // the line is cut at its end.
    const double room = width - metrics.horizontalAdvance(line.lead) - metrics.horizontalAdvance(line.trail);
    if (room < metrics.horizontalAdvance(QStringLiteral("\u2026") + line.location.right(6)))
        return metrics.elidedText(whole, Qt::ElideRight, width);
    // Whole folders from the end where they fit ("… › Fixture folder"), else its characters.
    const QString separator = QStringLiteral(" \u203A ");
    const QStringList folders = line.location.split(separator);
    for (qsizetype first = 1; first < folders.size(); ++first) {
        const QString kept = QStringLiteral("\u2026") + separator + folders.mid(first).join(separator);
        if (metrics.horizontalAdvance(kept) <= room)
            return line.lead + kept + line.trail;
    }
    return line.lead + metrics.elidedText(line.location, Qt::ElideLeft, room) + line.trail;
}

TransferConflictCard::TransferConflictCard(const TransferConflict &conflict, FileTransferService &service,
                                           QWidget *parent)
    : GlassPanel(26, std::nullopt, parent)
    , m_service(service)
    , m_keys(nullptr)
{
    setFixedWidth(conflict.canMerge ? 440 : 360);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *badge = new ToneBadge(QStringLiteral("exclamationmark"), [] { return ControlColors::systemOrange(); }, this);
    badge->setObjectName(QStringLiteral("badge"));
    header->addWidget(badge, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    //: Transfer island collision title; the item name
    auto *title = new LineLimitedLabel(tr("\u201C%1\u201D already exists").arg(conflict.name), 2,
                                       [] { return ControlColors::primary(); }, this);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(controlFont(13, QFont::DemiBold));
    texts->addWidget(title);
    if (const std::optional<DetailLine> line = incomingLine(conflict)) {
        auto *incoming = new LocationLine(*line, this);
        incoming->setObjectName(QStringLiteral("incoming"));
        texts->addWidget(incoming);
    }
    auto *detail = new LocationLine(detailLine(conflict), this);
    detail->setObjectName(QStringLiteral("detail"));
    texts->addWidget(detail);
    header->addLayout(texts, 1);
    stack->addLayout(header);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    QList<QWidget *> order;
    Choice byReturn = Choice::skip;
    const auto addButton = [&](const QString &title, const char *name, Choice choice, bool prominent) {
        auto *button = new GlassPillButton(title,
                                           {.prominent = prominent,
                                            .size = GlassPillButton::ControlSize::regular,
                                            .fills = true,
                                            .onGlass = true},
                                           this);
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QAbstractButton::clicked, this, [this, choice] { answer(int(choice)); });
        buttons->addWidget(button, 1);
        order.append(button);
        // The button drawn as the default is the one Return answers, and the one focused first.
        if (prominent) {
            byReturn = choice;
            m_firstFocus = button;
        }
    };
    //: Collision alert button: skip the items that already exist
    addButton(tr("Skip"), "skip", Choice::skip, false);
    //: Collision alert button: keep both the existing and new copies
    addButton(tr("Keep Both"), "keepBoth", Choice::keepBoth, conflict.sameItem && !conflict.canMerge);
    // A copy into its own folder can only keep both or skip: an item cannot replace itself.
    if (!conflict.sameItem)
        //: Collision alert button: replace the existing items
        addButton(tr("Replace"), "replace", Choice::replace, !conflict.canMerge);
    if (conflict.canMerge)
        //: Collision button: combine the folder being copied with the folder of the same name already there
        addButton(tr("Merge"), "merge", Choice::merge, true);
    stack->addLayout(buttons);

    if (conflict.remaining >= 1) {
        //: Transfer island collision checkbox; plural-aware count of collisions still to decide
        QString label = tr("Apply to the %n remaining items", nullptr, conflict.remaining);
        if (conflict.remaining == 1 && label == QStringLiteral("Apply to the 1 remaining items"))
            label = QStringLiteral("Apply to the 1 remaining item"); // English singular without a catalog
        m_applyToRemaining = new QCheckBox(label, this);
        m_applyToRemaining->setObjectName(QStringLiteral("applyToRemaining"));
        m_applyToRemaining->setFont(controlFont(11));
        QPalette palette = m_applyToRemaining->palette();
        palette.setColor(QPalette::WindowText, ControlColors::secondary());
        m_applyToRemaining->setPalette(palette);
        stack->addWidget(m_applyToRemaining);
        order.append(m_applyToRemaining);
    }
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    if (!m_firstFocus && !order.isEmpty())
        m_firstFocus = order.first();
    m_keys = new DialogKeySensor(this, [this] { answer(int(Choice::skip)); }, [this, byReturn] { answer(int(byReturn)); });
    // Read as a question that interrupts: its name the title, its description the details.
    setAccessibleRole(this, QAccessible::AlertMessage);
    setAccessibleName(title->text());
    setAccessibleDescription(detailText(conflict));
    // Fixed to its ideal size, so that a wrapped title gets its second line.
    setFixedHeight(std::max(heightForWidth(width()), sizeHint().height()));
}

TransferConflictCard::~TransferConflictCard() = default;

void TransferConflictCard::showEvent(QShowEvent *event)
{
    GlassPanel::showEvent(event);
    if (m_announced)
        return;
    m_announced = true;
    // The question waits for an answer: the keys go to it at once (the island hands the
    // focus back to the pane once it is answered).
    if (m_firstFocus)
        m_firstFocus->setFocus(Qt::OtherFocusReason);
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void TransferConflictCard::answer(int choice)
{
    m_service.answerConflict(Choice(choice), m_applyToRemaining && m_applyToRemaining->isChecked());
}

} // namespace wf
