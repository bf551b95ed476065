#pragma once

#include "model/TagsService.h"

#include <QtWidgets/QWidget>

namespace wf {

class TagMark;

/// A tag's page with nothing tagged: the tag's mark, "No files tagged" and the name, and how
/// to tag a file. The children are named "tagMark", "title" and "subtitle". GUI thread only.
class TagEmptyStateView : public QWidget
{
    Q_OBJECT
public:
    explicit TagEmptyStateView(const TagsService::Tag &tag, QWidget *parent = nullptr);

    TagMark *mark() const { return m_mark; }

private:
    TagMark *m_mark = nullptr;
};

} // namespace wf
