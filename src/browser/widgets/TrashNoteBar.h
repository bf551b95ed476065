#pragma once

#include <QtWidgets/QWidget>

namespace wf {

/// The note above the Trash, "Items in the Trash are deleted permanently.", on the window's
/// fill (or the theme's veil over its backdrop) with a faint hairline along its bottom edge.
class TrashNoteBar : public QWidget
{
    Q_OBJECT
public:
    explicit TrashNoteBar(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace wf
