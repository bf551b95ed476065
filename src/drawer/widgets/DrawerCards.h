#pragma once

#include "drawer/widgets/DrawerRows.h"
#include "ui/widgets/FloatingSurface.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QLabel;
class QVBoxLayout;
class QVariantAnimation;

namespace wf {

class DrawerDragSource;
class DrawerNote;
class DrawerService;
class HuggingScroll;

/// The Shelf in the Drawer: "tray.full.fill", "Shelf" and the Shelf's summary with
/// " · drag to drop all", on a radius-24 solid surface, shown only while the Shelf has items.
/// Dragging it drags every file on the Shelf in Shelf order (missing ones left out); a click
/// does nothing. It takes drops for the Shelf, with no highlight. GUI thread.
class DrawerShelfModule : public SolidSurface
{
    Q_OBJECT
public:
    explicit DrawerShelfModule(DrawerService &drawer, QWidget *parent = nullptr);

    /// What a drag of the card carries: the files of the Shelf that are there, in order.
    static QList<QUrl> draggedURLs();
    QString summaryText() const;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void follow();

    QLabel *m_summary;
    DrawerDragSource *m_source;
};

/// The recent files: the header "Recents", then up to 8 rows (the parent folder and the
/// relative date under each name, every second row striped), or the "clock" note while there
/// are none. A click highlights the row and previews it. GUI thread.
class DrawerRecentsModule : public SolidSurface
{
    Q_OBJECT
public:
    explicit DrawerRecentsModule(DrawerService &drawer, QWidget *parent = nullptr);

    void setItems(const QList<FileItem> &items);
    const QList<FileItem> &items() const { return m_items; }
    QList<DrawerFileRow *> rows() const { return m_rows; }
    static QString emptyText();

private:
    void rebuild();
    void followHighlight();

    DrawerService &m_drawer;
    QList<FileItem> m_items;
    QVBoxLayout *m_stack;
    QList<QWidget *> m_content;
    QList<DrawerFileRow *> m_rows;
};

/// The dashed well under a folder's rows: "square.and.arrow.down" and "Drop files here to save
/// them in this folder.", 64 px high, growing to 96 in the accent colours while a drag is over
/// the folder card, animated. Object name "drawer.dropZone". GUI thread.
class DrawerDropZone : public QWidget
{
    Q_OBJECT
public:
    explicit DrawerDropZone(QWidget *parent = nullptr);

    bool isTargeted() const { return m_targeted; }
    void setTargeted(bool targeted);
    /// 0 at rest, 1 while targeted, animated between.
    double progress() const { return m_progress; }
    static QString text();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_targeted = false;
    double m_progress = 0;
    QVariantAnimation *m_animation;
};

/// The rows of a shown folder, made only for the part in view of the scroll area around it and
/// reused as it scrolls: a folder of any size costs a screenful of rows. GUI thread.
class DrawerFolderRows : public QWidget
{
    Q_OBJECT
public:
    explicit DrawerFolderRows(DrawerService &drawer, QWidget *parent = nullptr);

    /// The rows made now (those in view).
    QList<DrawerFileRow *> madeRows() const;
    /// Lays the rows in view out again and re-reads the items' looks.
    void refresh();

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DrawerService &m_drawer;
    QList<DrawerFileRow *> m_pool;
};

/// A shown folder: its rows in a scroll area as tall as they are, and the drop zone below them
/// always. A click on a folder shows it; on anything else highlights and previews it. It takes
/// drops of files, URLs, pictures and data into the folder. GUI thread.
class DrawerFolderModule : public SolidSurface
{
    Q_OBJECT
public:
    explicit DrawerFolderModule(DrawerService &drawer, QWidget *parent = nullptr);

    bool isDropTargeted() const { return m_dropTargeted; }
    DrawerDropZone *dropZone() const { return m_zone; }
    HuggingScroll *scroll() const { return m_scroll; }
    DrawerFolderRows *rows() const { return m_rows; }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void followItems();
    void followHighlight();
    void setDropTargeted(bool targeted);

    DrawerService &m_drawer;
    DrawerFolderRows *m_rows;
    HuggingScroll *m_scroll;
    DrawerDropZone *m_zone;
    bool m_dropTargeted = false;
};

/// The click of a row in a list of files the Drawer shows: a folder the Drawer enters is
/// shown when `entersFolders`; anything else is highlighted and previewed.
std::function<void()> drawerRowClick(DrawerService &drawer, const FileItem &item, bool entersFolders);

} // namespace wf
