/*
 * Lists the items a rule would take in a window-modal dialog, one row for each with its icon,
 * name, size and destination. The constructor builds the rows with empty destination labels, and
 * showDestinations() fills them together with the text for screen readers. For a rename, the new
 * names are planned on a pool thread; when they arrive they are stored, showDestinations() runs
 * again and planned() is emitted. m_items, the list's rows and m_destinations share one order, and
 * lookups by index depend on it.
 */
#include "rules/widgets/RulePreviewItemsSheet.h"
#include "rules/widgets/SheetReturnKey.h"

#include "model/icons/FileIcons.h"
#include "platform/ByteCountFormatter.h"
#include "platform/GuardedContinuation.h"
#include "platform/Paths.h"
#include "platform/ThreadPools.h"
#include "rules/FolderRulesService.h"
#include "rules/PassSheetModel.h"
#include "rules/RuleWording.h"
#include "rules/widgets/RuleSentenceText.h"
#include "rules/widgets/RuleTextLabel.h"
#include "ui/ControlColors.h"
#include "ui/widgets/GlassPillButton.h"
#include "views/SymbolPixmap.h"

#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>

namespace wf {

namespace {

constexpr int kIconSize = 18;
constexpr int kSizeColumn = 72;
// With the icon, the size, three gaps of 8 and margins of 8 on both sides, the fixed part of a row
// is 18 + 72 + 170 + 24 + 16 = 300. A row 600 wide thus leaves 300 for the name.
constexpr int kDestinationColumn = 170;

// A name cut in the middle to the width it is given, the whole name kept for readers.
class MiddleCutLabel : public QLabel
{
public:
    MiddleCutLabel(const QString &text, QWidget *parent)
        : QLabel(parent)
        , m_full(text)
    {
        setMinimumWidth(40);
        // Ignored keeps a long name's size hint from widening the row; the layout gives the label
        // what the fixed columns leave, and the minimum keeps it from vanishing.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(text);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Cut from m_full and not from the text shown, so that a label growing wider gets its
        // letters back.
        setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, width()));
    }

private:
    QString m_full;
};

} // namespace

RulePreviewItemsSheet::RulePreviewItemsSheet(const FolderRule &rule, const QList<FileItem> &items, QWidget *parent)
    : QDialog(parent)
    , m_rule(rule)
    , m_items(items)
{
    setObjectName(QStringLiteral("rulePreviewItemsSheet"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setMaximumSize(kMaximumWidth, kMaximumHeight);
    const QString titleText = ruleWording::livePreviewTitle(rule.action, items.size());
    setWindowTitle(titleText);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(12);

    // Header: the tile, the title and the rule's sentence, dimmed, in two lines at most.
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *tile = new QLabel(this);
    tile->setPixmap(symbolPixmap(QStringLiteral("wand.and.stars"), 22, ControlColors::accent(), devicePixelRatioF()));
    tile->setFixedSize(34, 34);
    tile->setAlignment(Qt::AlignCenter);
    header->addWidget(tile, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = ruleSheetLabel(titleText, 15, QFont::DemiBold, false, this);
    m_title->setObjectName(QStringLiteral("rulePreviewItemsTitle"));
    texts->addWidget(m_title);
    auto *sentence = new RuleSentenceText(rule, 12, true, QString(), this);
    sentence->setWordWrap(true);
    // Room for two lines and 2 px to spare: a line spacing of 15 gives 32.
    sentence->setMaximumHeight(2 * sentence->fontMetrics().lineSpacing() + 2);
    texts->addWidget(sentence);
    header->addLayout(texts, 1);
    column->addLayout(header);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("rulePreviewItemsList"));
    m_list->setAccessibleName(titleText);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const bool isRename = rule.action.type == FolderRule::Action::Type::rename;
    // Other destinations follow from the rule alone, so only a rename has to wait.
    // showDestinations() reads this flag, so it is set before the first call.
    m_planned = !isRename;
    for (const FileItem &item : items) {
        auto *row = new QWidget(m_list);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(8, 4, 8, 4);
        line->setSpacing(8);
        auto *icon = new QLabel(row);
        icon->setFixedSize(kIconSize, kIconSize);
        // A cached icon, or else one for the item's type, stands in until the load below delivers.
        const IconImage image = FileIcons::cachedIcon(item.url).value_or(FileIcons::icon(item.utType.optional(), item.isDirectory));
        icon->setPixmap(image.toIcon().pixmap(kIconSize, kIconSize));
        line->addWidget(icon);
        m_icons.append(icon);
        line->addWidget(new MiddleCutLabel(platform::displayText(item.name), row), 1);
        // A folder or an unknown size gives an empty text, but the label is still added at its
        // fixed width so that the columns line up.
        const QString size = item.isDirectory || !item.size ? QString() : platform::formattedByteCount(*item.size);
        QLabel *sizeLabel = ruleSheetLabel(size, 12, QFont::Normal, true, row);
        sizeLabel->setFixedWidth(kSizeColumn);
        sizeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(sizeLabel);
        const bool toTrash = rule.action.type == FolderRule::Action::Type::trash;
        QLabel *destination = ruleTextLabel(QString(), 12, QFont::Normal, [toTrash] {
            return toTrash ? ControlColors::systemRed() : ControlColors::accent();
        }, row);
        destination->setFixedWidth(kDestinationColumn);
        line->addWidget(destination);
        // One label is appended per item, folders included, so that the index of an item is also
        // the index of its label.
        m_destinations.append(destination);
        // Made with the list as parent, the entry is already in the list when setItemWidget()
        // needs it there.
        auto *entry = new QListWidgetItem(m_list);
        // The list takes a row's height from the entry, not from the widget placed over it.
        entry->setSizeHint(row->sizeHint());
        m_list->setItemWidget(entry, row);

        // The full icon is made off the GUI thread, as the listing views do.
        QPointer<QLabel> guarded = icon;
        FileIcons::loadIcon(item.url, [guarded](const IconImage &loaded) {
            // The label may be gone by the time the icon arrives, and an icon that failed to load
            // leaves the earlier one in place.
            if (guarded && !loaded.isNull())
                guarded->setPixmap(loaded.toIcon().pixmap(kIconSize, kIconSize));
        });
    }
    column->addWidget(m_list, 1);

    auto *footer = new QHBoxLayout;
    footer->addWidget(ruleSheetLabel(tr("Nothing moves until the rule runs; this is only what it sees today.",
                                        "Rule preview items sheet footer"),
                                     11.5, QFont::Normal, true, this),
                      1);
    m_done = new GlassPillButton(tr("Done", "Done button"), {.prominent = true}, this);
    m_done->setObjectName(QStringLiteral("rulePreviewItemsDone"));
    connect(m_done, &QAbstractButton::clicked, this, &QDialog::accept);
    footer->addWidget(m_done);
    column->addLayout(footer);

    // Runs once the rows are complete, as it writes to each label and entry. A rename shows "→ …"
    // at this point.
    showDestinations();
    if (isRename) {
        // The names a pass would give: counters in order and " copy" names of a clash. The
        // planning looks at the disk, so it runs on the pool.
        const platform::CancelToken token = m_planning;
        // The rule and the items are captured by value, so the worker reads neither the sheet nor
        // the constructor's arguments, which may be gone before it ends. The current time is taken
        // when the planning runs, not when the sheet opens.
        auto future = platform::ThreadPools::run(platform::ThreadPools::userInitiated(), [rule, items] {
            return PassSheetModel::plannedNames(rule, items, QDateTime::currentDateTime());
        });
        platform::whenFinished(future, this, [this, token](const QHash<QUrl, QString> &names) {
            // Tested before any member is touched; the destructor cancels m_planning.
            if (token.isCancelled())
                return;
            // The names and the flag are stored before the rows are redrawn, and the signal comes
            // last, so that a slot on planned() finds hasPlans() true and the final texts in
            // place.
            m_newNames = names;
            m_planned = true;
            showDestinations();
            Q_EMIT planned();
        });
    }
}

RulePreviewItemsSheet::~RulePreviewItemsSheet()
{
    m_planning.cancel();
}

void RulePreviewItemsSheet::keyPressEvent(QKeyEvent *event)
{
    // Both Return cases accept the event and stop here, so QDialog does not act on the same key
    // again. Other keys go on to it, which keeps Escape closing the sheet.
    switch (sheetReturn(this, event)) {
    case SheetReturn::other: break;
    case SheetReturn::pressedFocused: event->accept(); return;
    case SheetReturn::forDefault:
        // "Done" is the sheet's default button.
        accept();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QSize RulePreviewItemsSheet::sizeHint() const
{
    return {kIdealWidth, kIdealHeight};
}

// Rewrites the destination and the spoken text of each row from the current state, so it can be
// called again whenever that changes. A folder "Old" under a trash rule is read as "Old, → Trash",
// without a size part.
void RulePreviewItemsSheet::showDestinations()
{
    using Type = FolderRule::Action::Type;
    for (qsizetype at = 0; at < m_items.size(); ++at) {
        const FileItem &item = m_items[at];
        QString text;
        // Until m_planned is set, an item missing from m_newNames means only that its name is not
        // known yet. Without the flag it would be shown as keeping its name.
        if (m_rule.action.type == Type::rename) {
            // An unchanged name gets no plan: the item keeps its own.
            text = m_planned ? QStringLiteral("→ ") + platform::displayText(m_newNames.value(item.url, item.name))
                             : QStringLiteral("→ …");
        } else if (m_rule.action.type == Type::trash) {
            text = tr("→ Trash", "Rule preview items sheet: the item goes to the Trash");
        } else {
            // A subfolder not named yet goes nowhere known.
            const QString destination = m_rule.destinationName();
            // Trimming serves the test only: a name of blanks shows "→ …", while any other name is
            // shown with its spaces as they are.
            text = QStringLiteral("→ ") + (destination.trimmed().isEmpty() ? QStringLiteral("…") : destination);
        }
        m_destinations[at]->setText(text);
        const QString size = item.isDirectory || !item.size ? QString() : platform::formattedByteCount(*item.size);
        QStringList parts{platform::displayText(item.name)};
        if (!size.isEmpty())
            parts << size;
        parts << text;
        // The entry has no text of its own, since the columns are separate widgets over it, so the
        // whole row is given to readers as one line.
        m_list->item(int(at))->setData(Qt::AccessibleTextRole, parts.join(QStringLiteral(", ")));
    }
}

QString RulePreviewItemsSheet::destinationText(int row) const
{
    // A row outside the list gives an empty string here and null from destinationLabel().
    return row >= 0 && row < m_destinations.size() ? m_destinations[row]->text() : QString();
}

QLabel *RulePreviewItemsSheet::destinationLabel(int row) const
{
    return row >= 0 && row < m_destinations.size() ? m_destinations[row] : nullptr;
}

} // namespace wf
