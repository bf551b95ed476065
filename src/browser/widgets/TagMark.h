#pragma once

#include "model/TagsService.h"

#include <QtWidgets/QWidget>

namespace wf {

/// A tag's mark, `size` square: a disc in the tag's colour, or for a tag without a colour a
/// ring in the secondary text colour drawn inside the square. Hidden from accessibility.
class TagMark : public QWidget
{
    Q_OBJECT
public:
    TagMark(const TagsService::Tag &tag, int size, QWidget *parent = nullptr);

    const TagsService::Tag &tag() const { return m_tag; }
    /// The ring's line width at `size`: a ninth of it, at least 1. Pure.
    static double ringWidth(double size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TagsService::Tag m_tag;
};

} // namespace wf
