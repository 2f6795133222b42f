/*
 * Converts a string list to and from property-list bytes with libplist. Each tree is held by
 * PlistPtr, so it is freed on every return path. Only the root is owned: items appended to the
 * array or fetched from it belong to it.
 */
#include "history/PropertyList.h"

#include <plist/plist.h>

#include <limits>
#include <memory>

namespace history {
namespace {

struct PlistDeleter
{
    // Lets unique_ptr hold the untyped plist_t handle and free it with libplist's own function.
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

}  // namespace

QByteArray arrayOfStringsToPropertyList(const QStringList& strings)
{
    PlistPtr array(plist_new_array());
    for (const QString& s : strings)
        plist_array_append_item(array.get(), plist_new_string(s.toUtf8().constData()));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(array.get(), &xml, &length);
    // The XML buffer belongs to libplist; it is copied here and then released with its matching
    // free function.
    QByteArray data(xml, static_cast<qsizetype>(length));
    plist_to_xml_free(xml);
    return data;
}

std::optional<QStringList> arrayOfStringsFromPropertyList(const QByteArray& data)
{
    // plist_from_memory takes a 32-bit length, so larger data cannot be passed to it whole.
    if (data.isEmpty() || data.size() > std::numeric_limits<uint32_t>::max())
        return std::nullopt;
    plist_t raw = nullptr;
    plist_from_memory(data.constData(), static_cast<uint32_t>(data.size()), &raw);
    PlistPtr root(raw);
    if (!root || plist_get_node_type(root.get()) != PLIST_ARRAY)
        return std::nullopt;
    QStringList strings;
    const uint32_t count = plist_array_get_size(root.get());
    for (uint32_t i = 0; i < count; ++i) {
        plist_t item = plist_array_get_item(root.get(), i);
        if (!item || plist_get_node_type(item) != PLIST_STRING)
            continue;
        // By pointer and length: plist_get_string_val asserts (and aborts) on a string holding a
        // NUL byte, which a damaged file can contain.
        uint64_t length = 0;
        const char* value = plist_get_string_ptr(item, &length);
        // The length is checked before it is narrowed to qsizetype.
        if (value && length < uint64_t(std::numeric_limits<qsizetype>::max()))
            strings << QString::fromUtf8(value, qsizetype(length));
    }
    return strings;
}

}  // namespace history
