#pragma once

#include <QtCore/QUrl>
#include <QtGui/QFont>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

#include <optional>

namespace wf {

/// The small symbol in front of a location's name in crumbs, chips and remembered-path rows.
/// The root folder of a cloud-storage domain whose provider application has a usable icon
/// shows that icon's silhouette in a (size + 3) square; every other location shows the symbol
/// BreadcrumbGlyph::symbolName() names, `size` square. Both are drawn in the widget's
/// foreground colour (its palette's colour for foregroundRole()), which the caller sets. Theme
/// icons have no weights, so `weight` changes nothing. GUI thread.
class BreadcrumbGlyphView : public QWidget
{
    Q_OBJECT
public:
    BreadcrumbGlyphView(const QUrl &url, int size, QFont::Weight weight = QFont::Normal, QWidget *parent = nullptr);

    const QUrl &url() const { return m_url; }
    /// The symbol drawn; empty while the provider's silhouette is drawn instead.
    const QString &symbol() const { return m_symbol; }
    bool showsProviderGlyph() const { return m_providerGlyph.has_value(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QUrl m_url;
    int m_size;
    std::optional<QImage> m_providerGlyph;
    QString m_symbol;
};

} // namespace wf
