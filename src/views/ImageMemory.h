#pragma once

#include <QtCore/QHash>
#include <QtGui/QImage>

#include <list>
#include <optional>

namespace wf {

/// Decoded images kept in memory under a key, bounded by a count and by their pixels (4 bytes a
/// pixel): a store that passes either bound removes the least recently used entries until both
/// hold again. A look-up marks its entry as just used. Plain value; one thread.
template<typename Key>
class ImageMemory
{
public:
    ImageMemory(qsizetype maxCount, qint64 maxPixelBytes)
        : m_maxCount(maxCount)
        , m_maxPixelBytes(maxPixelBytes)
    {
    }

    /// 4 bytes a pixel, whatever the image's own format: what a shown copy takes.
    static qint64 pixelCost(const QImage &image) { return qint64(image.width()) * image.height() * 4; }

    std::optional<QImage> find(const Key &key)
    {
        const auto found = m_images.find(key);
        if (found == m_images.end())
            return std::nullopt;
        m_order.splice(m_order.end(), m_order, found->order);
        return found->image;
    }
    bool contains(const Key &key) const { return m_images.contains(key); }

    void insert(const Key &key, const QImage &image)
    {
        if (const auto old = m_images.find(key); old != m_images.end()) {
            m_pixelBytes -= pixelCost(old->image);
            m_order.erase(old->order);
            m_images.erase(old);
        }
        m_order.push_back(key);
        m_images.insert(key, {image, std::prev(m_order.end())});
        m_pixelBytes += pixelCost(image);
        while (!m_order.empty() && (m_images.size() > m_maxCount || m_pixelBytes > m_maxPixelBytes)) {
            const auto oldest = m_images.find(m_order.front());
            m_pixelBytes -= pixelCost(oldest->image);
            m_images.erase(oldest);
            m_order.pop_front();
        }
    }

    void clear()
    {
        m_images.clear();
        m_order.clear();
        m_pixelBytes = 0;
    }

    qsizetype count() const { return m_images.size(); }
    qint64 pixelBytes() const { return m_pixelBytes; }

private:
    struct Entry {
        QImage image;
        typename std::list<Key>::iterator order;
    };

    qsizetype m_maxCount;
    qint64 m_maxPixelBytes;
    QHash<Key, Entry> m_images;
    std::list<Key> m_order; ///< least recently used first
    qint64 m_pixelBytes = 0;
};

} // namespace wf
