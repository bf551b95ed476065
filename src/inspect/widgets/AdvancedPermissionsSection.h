#pragma once

#include <QtWidgets/QWidget>

class QAbstractButton;
class QLabel;
class QToolButton;
class QVariantAnimation;

namespace wf {

class PropertiesSharingModel;

/// The Sharing tab's raw view of the mode: "Advanced" over the mode in letters and octal
/// ("drwxr-x---  750"), and, unfolded, a grid of R, W and X for the owner, the group and
/// everyone, each cell flipping its one bit. It starts folded; a click on the header folds or
/// unfolds it with a short spring. Before the read has arrived the cells are disabled. GUI thread.
class AdvancedPermissionsSection : public QWidget
{
    Q_OBJECT
public:
    explicit AdvancedPermissionsSection(PropertiesSharingModel &model, QWidget *parent = nullptr);

    /// The mode in letters, two spaces and the nine bits as "%03o"; never the special bits.
    static QString summary(quint32 mode, bool isDirectory);

    QAbstractButton *header() const { return m_header; }
    QString summaryText() const;
    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    /// The cell of a row (shift 6, 3 or 0) and a column (bit 4, 2 or 1).
    QToolButton *cell(int shift, quint32 bit) const;
    bool isCellOn(int shift, quint32 bit) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void redraw();

    PropertiesSharingModel &m_model;
    QAbstractButton *m_header;
    QLabel *m_summary;
    QLabel *m_chevron;
    QWidget *m_grid;
    QToolButton *m_cells[3][3] = {};
    QVariantAnimation *m_fold;
    bool m_open = false;
    qreal m_progress = 0; ///< 0 folded, 1 open
};

} // namespace wf
