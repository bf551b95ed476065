#pragma once

#include "model/locations/RemoteScheme.h"
#include "ui/widgets/PillSegments.h"

namespace wf {

class ServerSheetModel;

/// One tile of the server sheet's scheme row: the scheme's symbol (15 px), its title (11.5 px
/// semibold) and its ports (9.5 px, tertiary), read by assistive tools as "SMB, port 445".
class ServerSheetTile : public ChoiceButton
{
    Q_OBJECT
public:
    ServerSheetTile(RemoteScheme scheme, QWidget *parent);

    RemoteScheme scheme() const { return m_scheme; }
    QString title() const;
    /// "445", "22", "21" or "80 · 443".
    QString portLine() const;
    QString symbol() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RemoteScheme m_scheme;
};

/// The four scheme tiles sharing the width on a faint chip (radius 13, 4 px padding and
/// spacing); the selected one, that of the model's folded scheme, under a brighter chip that
/// slides to a new choice over 0.18 s. One radio group, "Server type": Tab enters at the
/// selected tile, the arrows move and choose, Space chooses. GUI thread.
class ServerSheetTiles : public QWidget
{
    Q_OBJECT
public:
    ServerSheetTiles(ServerSheetModel &model, QWidget *parent = nullptr);

    QList<ChoiceButton *> tiles() const { return m_tiles; }
    ServerSheetTile *tile(RemoteScheme scheme) const;
    std::optional<QRectF> highlightRect() const { return m_highlight->rect(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void follow(bool animate);
    std::optional<QRectF> selectedRect() const;

    ServerSheetModel &m_model;
    QList<ChoiceButton *> m_tiles;
    SlidingHighlight *m_highlight;
};

} // namespace wf
