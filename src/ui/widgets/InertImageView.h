#pragma once

#include <QtWidgets/QLabel>

namespace wf {

/// An image view for file cells that never accepts drops: a drag over it goes on to the
/// widget that holds it, which decides about drops on rows and folders. GUI thread.
class InertImageView : public QLabel
{
    Q_OBJECT
public:
    explicit InertImageView(QWidget *parent = nullptr);

    void setImage(const QImage &image);
};

} // namespace wf
