#include "operations/HeifRotation.h"

#include "inspect/LibHeif.h"
#include "operations/ExifBlock.h"
#include "operations/RotationMetadata.h"
#include "platform/Log.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QScopeGuard>
#include <QtCore/QSet>
#include <QtCore/QSize>

#include <cstring>

namespace wf {

WF_DEFINE_LOG(lcHeifRotation, "imagerotation")

namespace {

/// One box of the file: its type and where its contents start and end.
struct Box {
    QByteArray type;
    qsizetype payload = 0;
    qsizetype end = 0;
};

/// Big-endian numbers read from a range of the file; a read past the range's end fails, and
/// every later read fails with it.
struct Cursor {
    const QByteArray &bytes;
    qsizetype at = 0;
    qsizetype end = 0;
    bool ok = true;

    quint64 take(int width)
    {
        if (!ok || end - at < width) {
            ok = false;
            return 0;
        }
        quint64 value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | quint8(bytes[at + i]);
        at += width;
        return value;
    }
};

/// The boxes that fill [from, to) exactly; nothing when one's size does not fit.
std::optional<QList<Box>> boxesIn(const QByteArray &bytes, qsizetype from, qsizetype to)
{
    QList<Box> boxes;
    qsizetype at = from;
    while (at < to) {
        Cursor cursor{bytes, at, to};
        quint64 size = cursor.take(4);
        const QByteArray type = bytes.mid(cursor.at, 4);
        cursor.take(4);
        if (size == 1)
            size = cursor.take(8);
        else if (size == 0)
            size = quint64(to - at);
        if (!cursor.ok || size < quint64(cursor.at - at) || size > quint64(to - at))
            return std::nullopt;
        boxes.append(Box{type, cursor.at, at + qsizetype(size)});
        at += qsizetype(size);
    }
    return boxes;
}

std::optional<Box> first(const QList<Box> &boxes, const char *type)
{
    for (const Box &box : boxes) {
        if (box.type == type)
            return box;
    }
    return std::nullopt;
}

/// The children of a box that opens with a version and flags.
std::optional<QList<Box>> childrenOfFullBox(const QByteArray &bytes, const Box &box)
{
    if (box.end - box.payload < 4)
        return std::nullopt;
    return boxesIn(bytes, box.payload + 4, box.end);
}

using ItemId = quint32;

} // namespace

bool HeifRotation::isHeif(const QByteArray &bytes)
{
    if (bytes.size() < 12 || bytes.mid(4, 4) != "ftyp")
        return false;
    static const QList<QByteArray> brands = {"heic", "heix", "heim", "heis", "hevc", "hevx", "mif1", "msf1"};
    return brands.contains(bytes.mid(8, 4));
}

std::optional<QByteArray> HeifRotation::turnedByRotation(const QByteArray &heif, bool clockwise)
{
    const std::optional<QList<Box>> top = boxesIn(heif, 0, heif.size());
    const std::optional<Box> meta = top ? first(*top, "meta") : std::nullopt;
    const std::optional<QList<Box>> inMeta = meta ? childrenOfFullBox(heif, *meta) : std::nullopt;
    if (!inMeta)
        return std::nullopt;
    const std::optional<Box> pitm = first(*inMeta, "pitm");
    const std::optional<Box> iprp = first(*inMeta, "iprp");
    if (!pitm || !iprp)
        return std::nullopt;
    Cursor primaryAt{heif, pitm->payload, pitm->end};
    const quint64 pitmVersion = primaryAt.take(1);
    primaryAt.take(3);
    const ItemId primary = ItemId(primaryAt.take(pitmVersion == 0 ? 2 : 4));
    if (!primaryAt.ok)
        return std::nullopt;

    // The pictures that are shown with the primary one: its thumbnails, its alpha and depth.
    QSet<ItemId> turned{primary};
    if (const std::optional<Box> iref = first(*inMeta, "iref")) {
        const std::optional<QList<Box>> references = childrenOfFullBox(heif, *iref);
        if (!references)
            return std::nullopt;
        const int idWidth = quint8(heif[iref->payload]) == 0 ? 2 : 4;
        for (const Box &reference : *references) {
            Cursor cursor{heif, reference.payload, reference.end};
            const ItemId from = ItemId(cursor.take(idWidth));
            const quint64 count = cursor.take(2);
            for (quint64 i = 0; i < count && cursor.ok; ++i) {
                const ItemId to = ItemId(cursor.take(idWidth));
                if (to == primary && (reference.type == "thmb" || reference.type == "auxl"))
                    turned.insert(from);
            }
            if (!cursor.ok)
                return std::nullopt;
        }
    }

    const std::optional<QList<Box>> inProperties = boxesIn(heif, iprp->payload, iprp->end);
    const std::optional<Box> ipco = inProperties ? first(*inProperties, "ipco") : std::nullopt;
    const std::optional<QList<Box>> properties = ipco ? boxesIn(heif, ipco->payload, ipco->end) : std::nullopt;
    if (!properties)
        return std::nullopt;
    // Each item's properties (1-based indexes into ipco), in the order they apply.
    QHash<ItemId, QList<int>> associations;
    for (const Box &ipma : *inProperties) {
        if (ipma.type != "ipma")
            continue;
        Cursor cursor{heif, ipma.payload, ipma.end};
        const quint64 version = cursor.take(1);
        const bool wide = (cursor.take(3) & 1) != 0;
        const quint64 entries = cursor.take(4);
        for (quint64 e = 0; e < entries && cursor.ok; ++e) {
            const ItemId item = ItemId(cursor.take(version < 1 ? 2 : 4));
            const quint64 count = cursor.take(1);
            QList<int> &list = associations[item];
            for (quint64 a = 0; a < count && cursor.ok; ++a)
                list.append(int(cursor.take(wide ? 2 : 1) & (wide ? 0x7fff : 0x7f)));
        }
        if (!cursor.ok)
            return std::nullopt;
    }
    const auto typeOf = [&](int index) { return index >= 1 && index <= properties->size() ? (*properties)[index - 1].type : QByteArray(); };

    // The new angle of each rotation property, in quarter turns counter-clockwise.
    QHash<int, int> angles;
    for (const ItemId item : turned) {
        const QList<int> list = associations.value(item);
        const auto irot = std::find_if(list.cbegin(), list.cend(), [&](int index) { return typeOf(index) == "irot"; });
        if (irot == list.cend() || std::count_if(list.cbegin(), list.cend(), [&](int index) { return typeOf(index) == "irot"; }) != 1)
            return std::nullopt;
        const Box &box = (*properties)[*irot - 1];
        if (box.end - box.payload < 1)
            return std::nullopt;
        // A mirror after the rotation turns the other way; a crop after it would cut elsewhere.
        bool mirroredAfter = false;
        for (auto later = irot + 1; later != list.cend(); ++later) {
            const QByteArray type = typeOf(*later);
            if (type == "imir")
                mirroredAfter = true;
            else if (type == "clap")
                return std::nullopt;
        }
        const int angle = quint8(heif[box.payload]) & 3;
        const int step = (clockwise != mirroredAfter) ? 3 : 1;
        const int wanted = (angle + step) % 4;
        if (angles.contains(*irot) && angles.value(*irot) != wanted)
            return std::nullopt;
        angles.insert(*irot, wanted);
    }
    // A property shared with a picture that is not turned would turn that one too.
    for (auto it = associations.cbegin(); it != associations.cend(); ++it) {
        if (turned.contains(it.key()))
            continue;
        for (const int index : it.value()) {
            if (angles.contains(index))
                return std::nullopt;
        }
    }
    QByteArray result = heif;
    for (auto it = angles.cbegin(); it != angles.cend(); ++it) {
        const qsizetype at = (*properties)[it.key() - 1].payload;
        result[at] = char((quint8(heif[at]) & 0xfc) | it.value());
    }
    return result;
}

HeifRotation::Encoded HeifRotation::reencoded(const QByteArray &heif, bool clockwise, qint64 decodeLimitBytes)
{
    Encoded encoded;
    const LibHeif *lib = LibHeif::get();
    if (!lib)
        return encoded;
    heif_context *source = lib->context_alloc();
    const auto freeSource = qScopeGuard([lib, source] { lib->context_free(source); });
    if (lib->context_read_from_memory_without_copy(source, heif.constData(), size_t(heif.size()), nullptr).code != heif_error_Ok)
        return encoded;
    if (lib->context_get_number_of_top_level_images(source) > 1) {
        encoded.outcome = Outcome::severalPictures;
        return encoded;
    }
    heif_image_handle *handle = nullptr;
    if (lib->context_get_primary_image_handle(source, &handle).code != heif_error_Ok)
        return encoded;
    const auto freeHandle = qScopeGuard([lib, handle] { lib->image_handle_release(handle); });
    const int width = lib->image_handle_get_width(handle);
    const int height = lib->image_handle_get_height(handle);
    if (width <= 0 || height <= 0 || qint64(width) * height * 4 > decodeLimitBytes)
        return encoded;
    const bool alpha = lib->image_handle_has_alpha_channel(handle) != 0;
    const heif_chroma chroma = alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB;
    const int pixelBytes = alpha ? 4 : 3;

    // The picture as it is shown: its rotation and mirror applied, so the new file has none.
    heif_image *decoded = nullptr;
    if (lib->decode_image(handle, &decoded, heif_colorspace_RGB, chroma, nullptr).code != heif_error_Ok)
        return encoded;
    const auto freeDecoded = qScopeGuard([lib, decoded] { lib->image_release(decoded); });
    int fromStride = 0;
    const uint8_t *from = lib->image_get_plane_readonly(decoded, heif_channel_interleaved, &fromStride);
    if (!from || lib->image_get_width(decoded, heif_channel_interleaved) != width
        || lib->image_get_height(decoded, heif_channel_interleaved) != height)
        return encoded;

    heif_image *turned = nullptr;
    if (lib->image_create(height, width, heif_colorspace_RGB, chroma, &turned).code != heif_error_Ok)
        return encoded;
    const auto freeTurned = qScopeGuard([lib, turned] { lib->image_release(turned); });
    if (lib->image_add_plane(turned, heif_channel_interleaved, height, width, 8).code != heif_error_Ok)
        return encoded;
    int toStride = 0;
    uint8_t *to = lib->image_get_plane(turned, heif_channel_interleaved, &toStride);
    if (!to)
        return encoded;
    for (int y = 0; y < width; ++y) {
        uint8_t *row = to + qsizetype(y) * toStride;
        for (int x = 0; x < height; ++x) {
            // Clockwise, the left column read upwards becomes the top row.
            const int sourceX = clockwise ? y : width - 1 - y;
            const int sourceY = clockwise ? height - 1 - x : x;
            std::memcpy(row + qsizetype(x) * pixelBytes, from + qsizetype(sourceY) * fromStride + qsizetype(sourceX) * pixelBytes,
                        size_t(pixelBytes));
        }
    }

    const heif_color_profile_type profileType = lib->image_handle_get_color_profile_type(handle);
    const size_t profileSize = lib->image_handle_get_raw_color_profile_size(handle);
    if (profileSize > 0 && (profileType == heif_color_profile_type_prof || profileType == heif_color_profile_type_rICC)) {
        QByteArray profile(qsizetype(profileSize), Qt::Uninitialized);
        if (lib->image_handle_get_raw_color_profile(handle, profile.data()).code != heif_error_Ok)
            return encoded;
        const char *type = profileType == heif_color_profile_type_prof ? "prof" : "rICC";
        if (lib->image_set_raw_color_profile(turned, type, profile.constData(), profileSize).code != heif_error_Ok)
            return encoded;
    }
    heif_color_profile_nclx *nclx = nullptr;
    const bool hasNclx = lib->image_handle_get_nclx_color_profile(handle, &nclx).code == heif_error_Ok && nclx;
    if (hasNclx) {
        const bool set = lib->image_set_nclx_color_profile(turned, nclx).code == heif_error_Ok;
        lib->nclx_color_profile_free(nclx);
        if (!set)
            return encoded;
    }

    heif_context *target = lib->context_alloc();
    const auto freeTarget = qScopeGuard([lib, target] { lib->context_free(target); });
    heif_encoder *encoder = nullptr;
    if (lib->context_get_encoder_for_format(target, heif_compression_HEVC, &encoder).code != heif_error_Ok) {
        qCInfo(lcHeifRotation) << "libheif has no HEVC encoder";
        return encoded;
    }
    const auto freeEncoder = qScopeGuard([lib, encoder] { lib->encoder_release(encoder); });
    lib->encoder_set_lossy_quality(encoder, 92);
    heif_encoding_options *options = lib->encoding_options_alloc();
    const auto freeOptions = qScopeGuard([lib, options] { lib->encoding_options_free(options); });
    options->save_alpha_channel = alpha;
    options->save_two_colr_boxes_when_ICC_and_nclx_available = profileSize > 0 && hasNclx;
    heif_image_handle *written = nullptr;
    if (lib->context_encode_image(target, turned, encoder, options, &written).code != heif_error_Ok)
        return encoded;
    const auto freeWritten = qScopeGuard([lib, written] { lib->image_handle_release(written); });

    // The people's data goes with the picture: the Exif and the XMP, upright at the new size.
    const QSize size(height, width);
    const int blocks = lib->image_handle_get_number_of_metadata_blocks(handle, nullptr);
    QList<heif_item_id> ids(qMax(blocks, 0));
    if (lib->image_handle_get_list_of_metadata_block_IDs(handle, nullptr, ids.data(), int(ids.size())) != int(ids.size()))
        return encoded;
    for (const heif_item_id id : ids) {
        const size_t blockSize = lib->image_handle_get_metadata_size(handle, id);
        QByteArray block(qsizetype(blockSize), Qt::Uninitialized);
        if (blockSize == 0 || lib->image_handle_get_metadata(handle, id, block.data()).code != heif_error_Ok)
            return encoded;
        const char *itemType = lib->image_handle_get_metadata_type(handle, id);
        const char *contentType = lib->image_handle_get_metadata_content_type(handle, id);
        heif_error added{heif_error_Ok, heif_suberror_Unspecified, ""};
        if (itemType && std::strcmp(itemType, "Exif") == 0) {
            // The block opens with the offset of the TIFF header after these four bytes.
            Cursor header{block, 0, block.size()};
            const quint64 offset = header.take(4);
            if (!header.ok || offset > quint64(block.size() - 4))
                return encoded;
            const QByteArray tiff = ExifBlock::upright(block.mid(qsizetype(4 + offset)), size);
            added = lib->context_add_exif_metadata(target, written, tiff.constData(), int(tiff.size()));
        } else if (contentType && std::strcmp(contentType, "application/rdf+xml") == 0) {
            const QByteArray packet = RotationMetadata::xmpWith(block, 1, size);
            added = lib->context_add_XMP_metadata(target, written, packet.constData(), int(packet.size()));
        } else {
            // A block libheif cannot write back would be lost without a word.
            qCInfo(lcHeifRotation) << "a metadata block of type" << (contentType ? contentType : "") << "cannot be carried over";
            return encoded;
        }
        if (added.code != heif_error_Ok)
            return encoded;
    }

    if (!lib->writeTo(target, encoded.bytes))
        return encoded;
    encoded.outcome = Outcome::turned;
    return encoded;
}

} // namespace wf
