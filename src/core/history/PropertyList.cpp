/*
 * Reads and writes property lists whose root is an array of strings, optionally followed by one
 * dictionary, through libplist, and measures how deeply arrays and dictionaries nest without
 * running the parser. nestingDepth picks a path by the "bplist00" prefix: binary data is walked
 * through its trailer and offset table with memoised recursion, and anything else is scanned as
 * XML with one regular expression. Both readers enter through rootArray, which refuses empty
 * input, input longer than libplist's 32-bit length, and any root other than an array. Parsed
 * trees are held in PlistPtr, so each is freed by plist_free on every return path.
 */
#include "core/history/PropertyList.h"

#include <plist/plist.h>

#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>
#include <memory>

namespace history {
namespace {

// Lets unique_ptr release a libplist node; the pointer is held as void* so PlistPtr can carry a
// plist_t.
struct PlistDeleter
{
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

// Match groups: 1 is an opener with no end, 2 the closing slash, 3 the element name and 4 the
// self-closing slash. Example: "<array><dict></dict></array>" moves depth 1, 2, 1, 0 and returns
// 2.
int xmlNestingDepth(const QByteArray& data, int limit)
{
    // Comments, CDATA sections and processing instructions are passed over whole, as the parser
    // passes over them: a closing tag inside one closes nothing, and counting it would let as many
    // real levels through unseen. One left open hides the rest of the file from this count, so it
    // is refused.
    static const QRegularExpression tag(
        QStringLiteral("<!--.*?-->|<!\\[CDATA\\[.*?\\]\\]>|<\\?.*?\\?>|(<!--|<!\\[CDATA\\[|<\\?)"
                       "|<\\s*(/?)\\s*(array|dict)\\b[^>]*?(/?)>"),
        QRegularExpression::DotMatchesEverythingOption);
    int depth = 0;
    int deepest = 0;
    auto it = tag.globalMatch(QString::fromUtf8(data));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.hasCaptured(1))
            return limit + 1;
        // No group 3 means a whole comment, CDATA section or processing instruction; a non-empty
        // group 4 is a self-closing container.
        if (!m.hasCaptured(3) || !m.captured(4).isEmpty())
            continue;  // passed over, or <array/>: empty, no level
        // A closing tag with nothing open closes nothing.
        depth = m.captured(2).isEmpty() ? depth + 1 : std::max(0, depth - 1);
        deepest = std::max(deepest, depth);
        // The scan stops at the first level past the limit, so a very deep file costs no more than
        // that.
        if (deepest > limit)
            return limit + 1;
    }
    return deepest;
}

// The binary format: "bplist00", objects, a table of their offsets, and a 32-byte trailer giving
// the sizes of offsets and references, the number of objects, the top object and the table's place.
class BinaryPlist
{
public:
    explicit BinaryPlist(const QByteArray& data) : m_data(data) {}

    // Trailer bytes 6 and 7 give the offset and reference sizes; 8 to 15, 16 to 23 and 24 to 31
    // give the object count, the top object and the table offset, all big-endian. The checks make
    // the offset table fit before the trailer; anything malformed gives 0. The memo is rebuilt on
    // each call.
    int depth(int limit)
    {
        const qsizetype n = m_data.size();
        if (n < 8 + 32)
            return 0;
        const auto* trailer = reinterpret_cast<const uchar*>(m_data.constData()) + n - 32;
        m_offsetSize = trailer[6];
        m_refSize = trailer[7];
        m_objects = bigEndian(trailer + 8, 8);
        const quint64 top = bigEndian(trailer + 16, 8);
        m_table = bigEndian(trailer + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 || m_objects == 0
            || m_objects > quint64(n) || top >= m_objects || m_table >= quint64(n)
            || m_table + m_objects * m_offsetSize > quint64(n) - 32)
            return 0;
        m_memo.assign(m_objects, -1);
        return depthOf(top, limit, 0);
    }

private:
    // Most significant byte first: bytes 01 02 give 0x0102 = 258.
    static quint64 bigEndian(const uchar* p, int size)
    {
        quint64 value = 0;
        for (int i = 0; i < size; ++i)
            value = (value << 8) | p[i];
        return value;
    }

    // Pointer only when offset through offset + size lies inside the data; the second test is
    // written as size > n - offset so it cannot overflow.
    const uchar* at(quint64 offset, quint64 size) const
    {
        if (offset > quint64(m_data.size()) || size > quint64(m_data.size()) - offset)
            return nullptr;
        return reinterpret_cast<const uchar*>(m_data.constData()) + offset;
    }

    // Depth below object index; the recursion stops at limit + 1, so it is never deeper than that.
    int depthOf(quint64 index, int limit, int level)
    {
        if (index >= m_objects)
            return 0;
        // Memo values: -1 not yet visited, kInProgress on the current recursion path, 0 or more
        // finished. Meeting an index that is still in progress means a container reaches itself.
        if (m_memo[index] == kInProgress || level > limit)
            return limit + 1;  // a cycle, or deeper than allowed
        if (m_memo[index] >= 0)
            return m_memo[index];
        const uchar* entry = at(m_table + index * m_offsetSize, m_offsetSize);
        const uchar* marker = entry ? at(bigEndian(entry, m_offsetSize), 1) : nullptr;
        if (!marker)
            return 0;
        // The high nibble is the object type: 0xA array, 0xC set, 0xD dictionary. Every other type
        // is a leaf of depth 0 and is memoised as such.
        const int type = marker[0] >> 4;
        if (type != 0xA && type != 0xC && type != 0xD)
            return m_memo[index] = 0;
        quint64 offset = bigEndian(entry, m_offsetSize) + 1;
        quint64 count = marker[0] & 0x0F;
        // A low nibble of 0xF means the count follows as an integer object, marker 0x1n with 2^n
        // bytes. Example: 0x11, then 01 00, gives a count of 256 and moves the offset on by 3.
        if (count == 0x0F) {
            const uchar* intMarker = at(offset, 1);
            if (!intMarker || (intMarker[0] >> 4) != 0x1 || (intMarker[0] & 0x0F) > 3)
                return 0;
            const int bytes = 1 << (intMarker[0] & 0x0F);
            const uchar* value = at(offset + 1, quint64(bytes));
            if (!value)
                return 0;
            count = bigEndian(value, bytes);
            offset += 1 + quint64(bytes);
        }
        // A dictionary lists count key references followed by count value references.
        const quint64 refs = type == 0xD ? count * 2 : count;
        // The count is bounded by the object count before it is multiplied, then the whole
        // reference list must lie inside the data.
        if (count > m_objects * 2 || !at(offset, refs * m_refSize))
            return 0;
        m_memo[index] = kInProgress;
        int deepest = 0;
        // The loop stops as soon as one child has passed the limit; the rest cannot change the
        // result.
        for (quint64 i = 0; i < refs && deepest <= limit; ++i)
            deepest = std::max(deepest, depthOf(bigEndian(at(offset + i * m_refSize, m_refSize), m_refSize), limit, level + 1));
        // A container adds one level to its deepest child: an array of strings has children of
        // depth 0 and gets 1.
        return m_memo[index] = std::min(limit + 1, deepest + 1);
    }

    static constexpr int kInProgress = -2;
    // A reference, not a copy: a BinaryPlist must not outlive the QByteArray it was built on.
    const QByteArray& m_data;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_objects = 0;
    quint64 m_table = 0;
    // One entry per object, indexed like the offset table.
    std::vector<int> m_memo;
};

// The list file's root when it is an array; null for anything else or an unreadable file.
PlistPtr rootArray(const QByteArray& data)
{
    // libplist takes a uint32_t length, so longer data is refused here instead of being cut short.
    if (data.isEmpty() || data.size() > std::numeric_limits<uint32_t>::max())
        return nullptr;
    plist_t raw = nullptr;
    // raw starts null, so a parse that sets nothing is refused by the check below.
    plist_from_memory(data.constData(), static_cast<uint32_t>(data.size()), &raw);
    PlistPtr root(raw);
    if (!root || plist_get_node_type(root.get()) != PLIST_ARRAY)
        return nullptr;
    return root;
}

}  // namespace

// Only the "bplist00" prefix selects the binary walker; all other data, whether XML or not, goes
// to the XML scan.
int nestingDepth(const QByteArray& data, int limit)
{
    if (data.startsWith("bplist00"))
        return BinaryPlist(data).depth(limit);
    return xmlNestingDepth(data, limit);
}

QByteArray arrayOfStringsToPropertyList(const QStringList& strings)
{
    return arrayOfStringsToPropertyList(strings, {});
}

// The array takes the nodes appended to it, so freeing array through PlistPtr releases them all.
QByteArray arrayOfStringsToPropertyList(const QStringList& strings, const QVariantMap& dictionary)
{
    PlistPtr array(plist_new_array());
    for (const QString& s : strings)
        plist_array_append_item(array.get(), plist_new_string(s.toUtf8().constData()));
    // The dictionary is added only when it holds entries, so a plain list stays strings only.
    if (!dictionary.isEmpty()) {
        plist_t dict = plist_new_dict();
        for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
            const QByteArray key = it.key().toUtf8();
            const QVariant& value = it.value();
            if (value.typeId() == QMetaType::QByteArray) {
                const QByteArray bytes = value.toByteArray();
                plist_dict_set_item(dict, key.constData(), plist_new_data(bytes.constData(), uint64_t(bytes.size())));
            } else if (value.typeId() == QMetaType::QString) {
                plist_dict_set_item(dict, key.constData(), plist_new_string(value.toString().toUtf8().constData()));
            } else if (value.canConvert<qint64>()) {
                plist_dict_set_item(dict, key.constData(), plist_new_uint(uint64_t(value.toLongLong())));
            }
        }
        plist_array_append_item(array.get(), dict);
    }
    char* xml = nullptr;
    uint32_t length = 0;
    // Always written as XML, whichever encoding was read.
    plist_to_xml(array.get(), &xml, &length);
    QByteArray data(xml, static_cast<qsizetype>(length));
    plist_to_xml_free(xml);
    return data;
}

std::optional<QStringList> arrayOfStringsFromPropertyList(const QByteArray& data)
{
    const PlistPtr root = rootArray(data);
    if (!root)
        return std::nullopt;
    QStringList strings;
    const uint32_t count = plist_array_get_size(root.get());
    for (uint32_t i = 0; i < count; ++i) {
        plist_t item = plist_array_get_item(root.get(), i);
        // Skipping everything that is not a string lets the trailing dictionary pass by unread.
        if (!item || plist_get_node_type(item) != PLIST_STRING)
            continue;
        // By pointer and length: plist_get_string_val asserts (and aborts) on a string holding a
        // NUL byte, which a damaged file can contain.
        uint64_t length = 0;
        const char* value = plist_get_string_ptr(item, &length);
        // The bound keeps the cast to qsizetype from turning negative.
        if (value && length < uint64_t(std::numeric_limits<qsizetype>::max()))
            strings << QString::fromUtf8(value, qsizetype(length));
    }
    return strings;
}

// Only the first dictionary in the array is read: the break after its loop ends the search.
std::optional<QVariantMap> dictionaryInPropertyListArray(const QByteArray& data)
{
    const PlistPtr root = rootArray(data);
    if (!root)
        return std::nullopt;
    QVariantMap values;
    const uint32_t count = plist_array_get_size(root.get());
    for (uint32_t i = 0; i < count; ++i) {
        plist_t dict = plist_array_get_item(root.get(), i);
        if (!dict || plist_get_node_type(dict) != PLIST_DICT)
            continue;
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(dict, &iter);
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(dict, iter, &key, &item);
            // A null key marks the end of the dictionary.
            if (!key)
                break;
            const QString name = QString::fromUtf8(key);
            // The key is allocated by libplist and belongs to the caller once copied.
            free(key);
            if (!item)
                continue;
            uint64_t length = 0;
            switch (plist_get_node_type(item)) {
            case PLIST_STRING:
                // By pointer and length, as above: a NUL inside must not abort.
                if (const char* value = plist_get_string_ptr(item, &length);
                    value && length < uint64_t(std::numeric_limits<qsizetype>::max()))
                    values.insert(name, QString::fromUtf8(value, qsizetype(length)));
                break;
            case PLIST_UINT: {
                uint64_t value = 0;
                plist_get_uint_val(item, &value);
                // Values above the qint64 range become negative.
                values.insert(name, qint64(value));
                break;
            }
            case PLIST_DATA:
                if (const char* value = plist_get_data_ptr(item, &length);
                    value && length < uint64_t(std::numeric_limits<qsizetype>::max()))
                    values.insert(name, QByteArray(value, qsizetype(length)));
                break;
            default:
                break;
            }
        }
        // The iterator was allocated by plist_dict_new_iter and is released with free.
        free(iter);
        break;
    }
    return values;
}

}  // namespace history
