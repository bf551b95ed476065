#include "diskspace/widgets/ManagedSpacePanel.h"

#include "platform/ByteCountFormatter.h"
#include "ui/ControlColors.h"
#include "ui/widgets/ControlFont.h"
#include "ui/widgets/SymbolGlyph.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace wf {

QList<ManagedSpacePanel::Cell> ManagedSpacePanel::cells(const VolumeUsage &usage, std::optional<qint64> other, bool partial)
{
    QList<Cell> cells;
    if (usage.system >= 1) {
        cells << Cell{usage.system,
                      //: Free Up Space: the operating system's own space
                      tr("System"),
                      //: Free Up Space: what the operating system's own space is
                      tr("The system, its recovery copy and room for updates and memory.")};
    }
    if (usage.purgeable >= 1) {
        cells << Cell{usage.purgeable,
                      //: Free Up Space: free space the system gives back by itself
                      tr("Space the system can free on its own"),
                      usage.localBackups < 1
                          //: Free Up Space: what the space the system frees by itself is
                          ? tr("Given back automatically as soon as you need room. Nothing to do here.")
                          //: Free Up Space: what the space the system frees by itself is; %n local snapshots
                          : tr("Given back as soon as you need room, including %n local snapshots.", nullptr, int(usage.localBackups))};
    }
    if (other && *other >= 1) {
        cells << Cell{*other,
                      partial
                          //: Free Up Space: space the check could not place because it could not read some folders
                          ? tr("Not checked")
                          //: Free Up Space: space the check could not place in any kind
                          : tr("System data"),
                      partial
                          ? tr("Folders Wrenfold couldn't read, plus space the file system keeps for itself and for the administrator.")
                          : tr("Space the file system keeps for itself and for the administrator, and its own records.")};
    }
    return cells;
}

ManagedSpacePanel::ManagedSpacePanel(const VolumeUsage &usage, std::optional<qint64> other, bool partial, QWidget *parent)
    : CardSurface(parent)
{
    setObjectName(QStringLiteral("managedSpacePanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(new SymbolGlyph(QStringLiteral("gearshape"), 13, [] { return ControlColors::secondary(); }, this));
    //: Free Up Space: the panel of space the person cannot free file by file
    QLabel *title = makeLabel(tr("Space your computer manages"), 13, QFont::DemiBold, false, this);
    title->setObjectName(QStringLiteral("managedSpaceTitle"));
    head->addWidget(title);
    //: Free Up Space: under the title of the panel of space the person cannot free file by file
    // Cut rather than widen a narrow pane.
    auto *subtitle = new ElidingLabel(tr("Not shown as your files, but it counts"), Qt::ElideRight, this);
    subtitle->setFont(controlFont(12));
    drawInSecondaryColour(subtitle);
    head->addWidget(subtitle, 1);
    column->addLayout(head);
    setAccessibleName(title->text());

    auto *grid = new CardGridLayout(16, Qt::AlignLeft);
    for (const Cell &cell : cells(usage, other, partial)) {
        auto *box = new QWidget(this);
        box->setObjectName(QStringLiteral("managedSpaceCell"));
        auto *stack = new QVBoxLayout(box);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(3);
        QLabel *size = makeLabel(platform::formattedByteCount(cell.bytes), 17, QFont::DemiBold, false, box);
        stack->addWidget(size);
        QLabel *label = makeLabel(cell.label, 12, QFont::DemiBold, false, box);
        label->setObjectName(QStringLiteral("managedSpaceLabel"));
        stack->addWidget(label);
        QLabel *explanation = makeLabel(cell.explanation, 11, QFont::Normal, true, box);
        explanation->setWordWrap(true);
        stack->addWidget(explanation);
        stack->addStretch(1);
        grid->addWidget(box);
    }
    column->addLayout(grid);
}

} // namespace wf
