#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QSize>

#include <optional>

namespace wf {

/// An Exif block (a TIFF header and its directories, as a JPEG's APP1 segment, a PNG's eXIf
/// chunk or a WebP's EXIF chunk hold it), changed where its values lie so that every other
/// byte stays as it was: what no editor here understands (maker notes, private tags) keeps
/// its offsets. Pure; any thread.
class ExifBlock
{
public:
    /// The block in `tiff` (from its "II*\0" or "MM\0*" header on); nothing when the header or
    /// the first directory does not read.
    static std::optional<ExifBlock> parse(const QByteArray &tiff);
    /// A block holding the orientation tag alone.
    static ExifBlock withOrientation(int orientation);

    /// Whether the first directory holds an orientation tag, of whatever shape.
    bool hasOrientationTag() const;
    /// The orientation tag's value when it is one short number; nothing otherwise.
    std::optional<int> orientation() const;
    /// Stores `orientation` in the tag: in its place, or, when there is none, in a copy of the
    /// first directory with the tag added, written after the block (the old one then unused,
    /// so no offset moves). False, and nothing changed, for a tag of another shape.
    bool setOrientation(int orientation);
    /// Stores the picture's pixel size in the size tags the block already has (the first
    /// directory's width and length, Exif's pixel dimensions); it adds none.
    void setPixelSize(QSize size);

    const QByteArray &bytes() const { return m_bytes; }

    /// One tag of a directory, its value's bytes in the order of the block it was read from.
    struct Tag {
        quint16 tag = 0;
        quint16 type = 0;
        quint32 count = 0;
        QByteArray value;
        bool littleEndian = false;
    };
    /// The tags of the first directory that hold their values in themselves: a tag of a type
    /// that is not a plain value (a directory link), or whose value lies outside the block, is
    /// left out.
    QList<Tag> firstDirectoryTags() const;
    /// Adds `tags`, none of which the first directory holds yet, in their places: a copy of the
    /// directory goes after the block, then the values too long for an entry, each in this
    /// block's byte order (the old directory is then unused, so no offset moves).
    void addToFirstDirectory(const QList<Tag> &tags);
    /// Takes the entries of `tags` out of the first directory, in place: the others close up
    /// and the directory is shorter by as many; their values stay in the block, unused.
    void removeFromFirstDirectory(const QList<quint16> &tags);
    /// The byte ranges [offset, offset + length) the first directory's strips or tiles take,
    /// each inside the block; empty when they do not read.
    QList<std::pair<qsizetype, qsizetype>> pictureData() const;

    /// The block `tiff` for a picture whose pixels were turned to stand upright: orientation 1
    /// (where it has the tag, as a short or a long number) and `size`. As it was when it does not read, since it is still
    /// the person's data.
    static QByteArray upright(const QByteArray &tiff, QSize size);

private:
    struct Entry {
        qsizetype at = 0; ///< of its 12 bytes
        quint16 type = 0;
        quint32 count = 0;
    };

    explicit ExifBlock(QByteArray bytes, bool littleEndian);
    quint16 read16(qsizetype at) const;
    quint32 read32(qsizetype at) const;
    void write16(qsizetype at, quint16 value);
    void write32(qsizetype at, quint32 value);
    /// The directory at `offset` when its entries and next-directory link lie inside the block.
    bool directoryFits(quint32 offset) const;
    std::optional<Entry> find(quint32 directory, quint16 tag) const;
    /// A count tag of one short or long number set to `value` (a short becomes a long when the
    /// value needs it: both fit in the entry itself).
    void setNumber(const Entry &entry, quint32 value);
    /// The numbers of a short or long tag, or nothing when they do not lie inside the block.
    std::optional<QList<quint32>> numbers(const Entry &entry) const;

    QByteArray m_bytes;
    bool m_littleEndian = false;
};

} // namespace wf
