#pragma once

#include "app/ServerSheetModel.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QWidget>

#include <optional>

class QHBoxLayout;
class QLineEdit;

namespace wf {

/// The chrome around each entry of the server sheet: a radius-8 shape, 30 px tall, with 10 px
/// of padding, filled with the content colour (light) or the text colour at 7 % (dark). Its
/// border: red at 1.5 px (1.0 focused, 0.8 not) while the model's failure blames the box's
/// culprit; else the accent at 1.5 px while the box's field has the keyboard; else the text
/// colour at 16 % (light) or 7 % (dark), 1 px. The entries inside report their focus to the
/// model. GUI thread.
class ServerFieldBox : public QWidget
{
    Q_OBJECT
public:
    using Field = ServerSheetModel::Field;
    using Culprit = RemoteFailure::Culprit;

    static constexpr int kHeight = 30;
    static constexpr int kPadding = 10;
    static constexpr qreal kRadius = 8;

    ServerFieldBox(ServerSheetModel &model, std::optional<Field> focus, std::optional<Culprit> culprit, QWidget *parent = nullptr);

    /// Puts `widget` in the box, after what is there; an entry's focus is the box's.
    void add(QWidget *widget, int stretch = 0);

    struct Border {
        QColor color;
        qreal width = 1;
    };
    Border border() const;
    QColor fillColor() const;
    bool isFocused() const;
    bool isBlamed() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ServerSheetModel &m_model;
    std::optional<Field> m_focus;
    std::optional<Culprit> m_culprit;
    QHBoxLayout *m_row;
};

/// A plain 13 px entry of the server sheet, frameless, to sit in a ServerFieldBox.
QLineEdit *serverSheetEntry(const QString &objectName, QWidget *parent);

/// The label in front of a row of the server sheet, 78 px wide and aligned right, in the
/// secondary colour: 13 px on one line when it fits, else 10.5 px on one line, else 10.5 px
/// wrapped.
class ServerSheetRowLabel : public QLabel
{
    Q_OBJECT
public:
    static constexpr int kWidth = 78;
    explicit ServerSheetRowLabel(const QString &text, QWidget *parent = nullptr);
    void setRowText(const QString &text);
    /// The size the text is drawn at.
    qreal pixelSize() const { return m_pixels; }

private:
    qreal m_pixels = 13;
};

} // namespace wf
