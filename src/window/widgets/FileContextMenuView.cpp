#include "window/widgets/FileContextMenuView.h"

#include "window/FolderContextMenuModel.h"
#include "window/widgets/QuickActionBar.h"

#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace wf {

namespace {

QVBoxLayout *stackOf(QWidget *surface, int width)
{
    surface->setFixedWidth(width);
    auto *layout = new QVBoxLayout(surface);
    layout->setSpacing(0);
    return layout;
}

// A title and its shortcut are never cut short, nor the header's subtitle (its kind and age):
// the menu is as wide as its widest row needs.
void widenForRows(QWidget *surface, int width)
{
    for (const ContextMenuRow *row : surface->findChildren<ContextMenuRow *>())
        width = std::max(width, row->sizeHint().width());
    for (const ContextMenuHeader *header : surface->findChildren<ContextMenuHeader *>())
        width = std::max(width, header->sizeHint().width());
    surface->setFixedWidth(width);
}

} // namespace

QWidget *makeMenuSection(const QList<FileContextMenuRow> &rows, const QString &name, bool tagsHeader, QWidget *parent)
{
    auto *section = new QWidget(parent);
    section->setObjectName(name);
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(1);
    for (const FileContextMenuRow &row : rows)
        layout->addWidget(makeRowView(row, tagsHeader, section));
    return section;
}

FileContextMenuView::FileContextMenuView(const FileContextMenuModel &model, QWidget *parent)
    : MenuSurface(kCornerRadius, parent)
{
    setObjectName(QStringLiteral("fileContextMenu"));
    // The menu is read as the item it is for.
    setAccessibleName(model.headerTitle);
    QVBoxLayout *layout = stackOf(this, kWidth);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(new ContextMenuHeader(model.headerIcon, model.headerTitle, model.headerSubtitle, this));
    if (!model.quickActions.isEmpty()) {
        layout->addSpacing(4);
        layout->addWidget(new QuickActionBar(model.quickActions, this));
        layout->addWidget(new MenuSeparator(QStringLiteral("separator.bar"), this));
    }
    layout->addWidget(makeMenuSection(model.primarySection, QStringLiteral("section.primary"), true, this));
    layout->addWidget(new MenuSeparator(QStringLiteral("separator.primary"), this));
    layout->addWidget(makeMenuSection(model.secondarySection, QStringLiteral("section.secondary"), true, this));
    layout->addWidget(new MenuSeparator(QStringLiteral("separator.secondary"), this));
    layout->addWidget(makeMenuSection(model.utilitySection, QStringLiteral("section.utility"), true, this));
    widenForRows(this, kWidth);
    adjustSize();
}

FolderContextMenuView::FolderContextMenuView(const FolderContextMenuModel &model, QWidget *parent)
    : MenuSurface(kCornerRadius, parent)
{
    setObjectName(QStringLiteral("folderContextMenu"));
    setAccessibleName(model.folderName);
    QVBoxLayout *layout = stackOf(this, kWidth);
    layout->setContentsMargins(0, 6, 0, 4);
    layout->addWidget(new QuickActionBar(model.quickActions, this));
    const std::pair<const QList<FileContextMenuRow> *, const char *> sections[] = {
        {&model.viewSection, "view"}, {&model.createSection, "create"}, {&model.utilitySection, "utility"}};
    for (const auto &[rows, name] : sections) {
        layout->addWidget(new MenuSeparator(QStringLiteral("separator.") + QLatin1String(name), this));
        layout->addWidget(makeMenuSection(*rows, QStringLiteral("section.") + QLatin1String(name), true, this));
    }
    widenForRows(this, kWidth);
    adjustSize();
}

} // namespace wf
