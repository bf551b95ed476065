#pragma once

#include <QtWidgets/QWidget>

class QLabel;

namespace wf {

struct GlassChip;
class ServerSheetModel;

/// The top of the server sheet: the header symbol (17 px) on a 40 × 40 chip of radius 11 (red
/// for a changed key and orange for an unknown one while asking for trust, tinted 18 %; else the
/// text colour at 85 % on the chip's own tint of 10 %), the title (15 px semibold) above the
/// subtitle (11.5 px, secondary, cut in the middle), and the shortcut hint (11 px medium,
/// tertiary) at the right. Follows the model. GUI thread.
class ServerSheetHeader : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kChip = 40;

    explicit ServerSheetHeader(ServerSheetModel &model, QWidget *parent = nullptr);

    QString title() const;
    /// The subtitle in full (it is drawn cut to the width).
    QString subtitle() const { return m_subtitle; }
    QString hint() const;
    /// The chip's symbol and colours now.
    QString symbol() const;
    QColor symbolColor() const;
    QColor chipColor() const;
    GlassChip chip() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Chip;
    void refresh();
    void elideSubtitle();

    ServerSheetModel &m_model;
    Chip *m_chip;
    QLabel *m_title;
    QLabel *m_subtitleLabel;
    QLabel *m_hint;
    QString m_subtitle;
};

} // namespace wf
