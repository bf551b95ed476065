#pragma once

#include "ui/widgets/FloatingSurface.h"
#include "window/BreadcrumbModel.h"

#include <QtCore/QPointer>

class QAbstractButton;

namespace wf {

class LineLimitedLabel;

/// The notice under the address field after a submitted path named nothing: a warning sign,
/// "No folder named “…”" with the text as typed, and, when a folder above it exists, a button
/// "Open “…”" that opens that folder (BreadcrumbModel::openNearestFolder()), on the tip
/// bubble's floating capsule. The button is reached with Tab from the field and goes back to
/// it with Tab or Shift+Tab; Return and Space press it. Shown, it tells assistive technology
/// at once. As large as its content, the text cut in the middle past `maxWidth`. GUI thread.
class MissingPlaceNotice : public FloatingSurface
{
    Q_OBJECT
public:
    MissingPlaceNotice(BreadcrumbModel *model, const BreadcrumbModel::MissingPlace &place, int maxWidth,
                       QWidget *parent = nullptr);

    const BreadcrumbModel::MissingPlace &place() const { return m_place; }
    /// The message shown.
    QString message() const;
    /// The offer; none when no folder above the path exists.
    QAbstractButton *offer() const { return m_offer; }
    /// Where Tab and Shift+Tab go from the offer (the field).
    void setReturnTarget(QWidget *target) { m_returnTarget = target; }

    /// "No folder named “name”".
    static QString messageFor(const QString &typed);

protected:
    QColor fillColor() const override;
    QColor borderColor() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QPointer<BreadcrumbModel> m_model;
    BreadcrumbModel::MissingPlace m_place;
    LineLimitedLabel *m_text = nullptr;
    QAbstractButton *m_offer = nullptr;
    QPointer<QWidget> m_returnTarget;
};

} // namespace wf
