#pragma once

#include "window/widgets/ChipButton.h"

#include <QtCore/QPointer>

namespace wf {

class ActivityPageModel;
struct ActivityMenuSection;

/// The Activity page's date button: "Any Date", or the chosen span's title with its year (then
/// accented). Its menu lists Any Date and the fixed spans, then the months and the years that
/// hold actions with their counts; the current choice is marked by its kind. GUI thread.
class ActivityDateMenu : public ChipButton
{
    Q_OBJECT
public:
    ActivityDateMenu(ActivityPageModel *model, bool flat, QWidget *parent = nullptr);

    QString title() const;
    bool isAccented() const;
    void openAt(const QPoint &globalPoint);
    /// The menu's sections for the model as it stands.
    static QList<ActivityMenuSection> sections(ActivityPageModel *model);

protected:
    QList<ChipPiece> face() const override;
    void paintBackground(QPainter &painter, const QRectF &capsule) const override;

private:
    QPointer<ActivityPageModel> m_model;
};

} // namespace wf
