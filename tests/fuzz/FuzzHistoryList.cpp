// The history's list file as the history reads it at start: the size and nesting checks, then the
// XML or binary property list parser, then each entry turned into a path inside "recent". A file
// the checks let through must really be as shallow as they promise: the parser recurses once per
// level, so one that nests deeper could still take the program down.

#include "FuzzSupport.h"

#include "core/history/DeepFillUndoImagesQueue.h"

#include <QDir>
#include <QFileInfo>

#include <plist/plist.h>

namespace {

// How deeply the parsed tree nests (1 for an array of strings). Recursive, as the parser is; only
// called on trees the parser has built.
int treeDepth(plist_t node)
{
    int below = 0;
    if (plist_get_node_type(node) == PLIST_ARRAY) {
        for (uint32_t i = 0; i < plist_array_get_size(node); ++i)
            below = std::max(below, treeDepth(plist_array_get_item(node, i)));
    } else if (plist_get_node_type(node) == PLIST_DICT) {
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            // Values only: reading a key asserts when it holds a NUL byte.
            plist_t value = nullptr;
            plist_dict_next_item(node, it, nullptr, &value);
            if (!value)
                break;
            below = std::max(below, treeDepth(value));
        }
        std::free(it);
    } else {
        return 0;
    }
    return below + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::ensureApplication();
    const QByteArray bytes = fuzz::bytes(data, size);
    const auto entries = DeepFillUndoImagesQueue::listFromData(bytes);
    if (!entries)
        return 0;

    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
    if (!root)
        fuzz::fail("entries read from what the parser does not take");
    const int depth = treeDepth(root);
    plist_free(root);
    if (depth > DeepFillUndoImagesQueue::kMaximumListDepth)
        fuzz::fail("a list file nested deeper than the limit passed the check");

    const QString recent = QDir(DeepFillUndoImagesQueue::documentsDirectory())
                               .filePath(QString::fromLatin1(DeepFillUndoImagesQueue::kRecentDirectoryName));
    for (const QString& entry : *entries) {
        const QString path = DeepFillUndoImagesQueue::recentPathForListEntry(entry);
        // Whatever the file says, an entry names a file directly inside "recent" or nothing.
        if (!path.isEmpty() && QFileInfo(path).absolutePath() != QFileInfo(recent).absoluteFilePath())
            fuzz::fail("a list entry leads outside the history folder");
    }
    return 0;
}
