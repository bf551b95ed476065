#pragma once

#include <QtCore/QObject>

namespace wf {

/// The folder tree beside a listing: the sidebar's tree, and each side's tree in a server
/// split. A pane holds the tree of its server split.
// TODO(stand-in): the tree itself (children, expansion, loading) comes with the folder tree;
// only the type a pane holds exists so far.
class TreeStore : public QObject
{
    Q_OBJECT
public:
    explicit TreeStore(QObject *parent = nullptr) : QObject(parent) { }
};

} // namespace wf
