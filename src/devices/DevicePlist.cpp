/*
 * Converts property lists between bytes and QVariant trees, with libplist nodes as the step
 * between. parse() has the library read the bytes into a node tree, copies that out with
 * fromNode() and frees it; toXml() builds a tree with toNode(), has the library print it and
 * copies the text. Both converters call themselves for the values inside dictionaries and arrays,
 * so the recursion goes as deep as the nesting. What parse() and toXml() return is a Qt copy that
 * holds no libplist memory.
 */
#include "devices/DevicePlist.h"

#include "devices/DevicePlistNode.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>

#include <cstdlib>

namespace wf::DevicePlist {

namespace {

// Property-list dates count from 2001-01-01 UTC.
const QDateTime &plistEpoch()
{
    // Built on the first call and shared from then on; the language makes that first call safe
    // from several threads at once.
    static const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return epoch;
}

} // namespace

// Only borrows `node`: the caller keeps the whole tree and may free it once this returns. A null
// node gives an invalid QVariant.
QVariant fromNode(plist_t node)
{
    if (!node)
        return {};
    // A node is only ever made by libplist, so the library is there to read it.
    const LibPlist *plist = LibPlist::get();
    switch (plist->get_node_type(node)) {
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter iterator = nullptr;
        plist->dict_new_iter(node, &iterator);
        for (;;) {
            char *key = nullptr;
            plist_t item = nullptr;
            plist->dict_next_item(node, iterator, &key, &item);
            // The end of the dictionary shows as a null item, not as a status. The key is the
            // caller's to free, the item stays the dictionary's, so only the key is released.
            if (!item) {
                std::free(key);
                break;
            }
            // QVariantMap sorts by key, so the order in the file is lost, and a repeated key keeps
            // its last value. An item of an unhandled type still gets its key, with an invalid
            // QVariant.
            map.insert(QString::fromUtf8(key), fromNode(item));
            std::free(key);
        }
        std::free(iterator);
        return map;
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t count = plist->array_get_size(node);
        list.reserve(qsizetype(count));
        for (uint32_t i = 0; i < count; ++i)
            list.append(fromNode(plist->array_get_item(node, i)));
        return list;
    }
    case PLIST_STRING:
    case PLIST_KEY: {
        char *text = nullptr;
        // Strings and keys both become QString, but libplist has a separate getter for each.
        if (plist->get_node_type(node) == PLIST_STRING)
            plist->get_string_val(node, &text);
        else
            plist->get_key_val(node, &text);
        QString value = QString::fromUtf8(text);
        std::free(text);
        return value;
    }
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist->get_bool_val(node, &value);
        return bool(value);
    }
    case PLIST_UINT: {
        // libplist keeps every integer as 64 unsigned bits; negative ones come back as their
        // two's complement, which the cast restores.
        uint64_t value = 0;
        plist->get_uint_val(node, &value);
        return qlonglong(int64_t(value));
    }
    // A UID becomes the same qlonglong as an integer, so toNode() would write it back as an
    // integer.
    case PLIST_UID: {
        uint64_t value = 0;
        plist->get_uid_val(node, &value);
        return qlonglong(int64_t(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist->get_real_val(node, &value);
        return value;
    }
    case PLIST_DATA: {
        char *bytes = nullptr;
        uint64_t length = 0;
        plist->get_data_val(node, &bytes, &length);
        QByteArray value(bytes, qsizetype(length));
        std::free(bytes);
        return value;
    }
    case PLIST_DATE: {
        int32_t seconds = 0;
        int32_t microseconds = 0;
        plist->get_date_val(node, &seconds, &microseconds);
        // Brought to milliseconds, which is as fine as QDateTime goes: 1 s and 500000 µs give 1500
        // ms after the epoch.
        return plistEpoch().addMSecs(qint64(seconds) * 1000 + microseconds / 1000);
    }
    default:
        return {};
    }
}

// The caller owns the returned node until it is put into a dictionary or array, which then frees
// it with itself; hence no free for the items below.
plist_t toNode(const QVariant &value)
{
    const LibPlist *plist = LibPlist::get();
    if (!plist)
        return nullptr;
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        plist_t dict = plist->new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (plist_t item = toNode(it.value()))
                plist->dict_set_item(dict, it.key().toUtf8().constData(), item);
        }
        return dict;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        plist_t array = plist->new_array();
        for (const QVariant &item : value.toList()) {
            // An item without a node is skipped, not replaced, so the ones after it move up: three
            // items with an unsupported second one give an array of two.
            if (plist_t node = toNode(item))
                plist->array_append_item(array, node);
        }
        return array;
    }
    case QMetaType::QString: return plist->new_string(value.toString().toUtf8().constData());
    case QMetaType::Bool: return plist->new_bool(value.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    // A negative number goes in as its two's complement, -1 as 18446744073709551615, and
    // fromNode() casts it back to -1.
    case QMetaType::ULongLong: return plist->new_uint(uint64_t(value.toLongLong()));
    case QMetaType::Double: return plist->new_real(value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist->new_data(bytes.constData(), uint64_t(bytes.size()));
    }
    case QMetaType::QDateTime: {
        const qint64 msecs = plistEpoch().msecsTo(value.toDateTime());
        return plist->new_date(int32_t(msecs / 1000), int32_t((msecs % 1000) * 1000));
    }
    default: return nullptr;
    }
}

std::expected<QVariant, QString> parse(const QByteArray &bytes)
{
    const LibPlist *plist = LibPlist::get();
    if (!plist)
        return std::unexpected(QStringLiteral("libplist cannot be loaded"));
    plist_t root = nullptr;
    if (!bytes.isEmpty())
        plist->from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
    // Success is judged by the root alone: it stays null both when the library was not asked, for
    // empty input, and when it could not read the bytes.
    if (!root)
        return std::unexpected(bytes.isEmpty() ? QStringLiteral("empty property list")
                                               : QStringLiteral("not a property list"));
    // Frees the tree on return, after fromNode() has made its copy.
    const Node owned(root);
    return fromNode(root);
}

QByteArray toXml(const QVariantMap &root)
{
    const LibPlist *plist = LibPlist::get();
    if (!plist)
        return {};
    const Node node(toNode(root));
    char *xml = nullptr;
    uint32_t length = 0;
    plist->to_xml(node.get(), &xml, &length);
    // Copied first, because the buffer belongs to libplist and goes back through its own free
    // function.
    QByteArray bytes(xml, qsizetype(length));
    plist->to_xml_free(xml);
    return bytes;
}

} // namespace wf::DevicePlist
