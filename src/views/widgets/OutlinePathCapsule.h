#pragma once

#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <functional>

class QAbstractButton;

namespace wf {

/// The floating capsule over the list while folders are unfolded in place and the visible rows
/// lie deep inside one of them: the folder's path, the place of the reference row among the
/// folder's items ("3 / 12") and a button back to the folder. Drawn by hand, with its own
/// shadow, so it needs its shadow margins around the capsule. GUI thread only.
class OutlinePathCapsule : public QWidget
{
    Q_OBJECT
public:
    explicit OutlinePathCapsule(QWidget *parent = nullptr);

    /// Folder names from the outermost to the folder itself; `position` is 1-based.
    void setValues(const QStringList &path, int position, int total);
    QStringList path() const { return m_path; }

    /// Scrolls back to the folder.
    std::function<void()> onUp;

    QAbstractButton *upButton() const { return m_upButton; }
    QSize sizeHint() const override;

    /// Room for the shadow around the capsule.
    static constexpr QMargins kShadowMargins{10, 7, 10, 13};

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Segment {
        QString name;
        bool chevron = false;
        bool folder = false;
    };
    QFont pathFont(bool last) const;
    int segmentWidth(const Segment &segment) const;
    QList<Segment> fittedSegments(int width) const;
    QString counterText() const;
    int counterWidth() const;

    QStringList m_path;
    int m_position = 0;
    int m_total = 0;
    QAbstractButton *m_upButton;
};

} // namespace wf
