#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace history {

// A property list whose root is an array of strings, in XML encoding.
QByteArray arrayOfStringsToPropertyList(const QStringList& strings);

// Reads an XML or binary property list whose root is an array. Entries that are not strings are
// skipped. Nothing when the data is not a property list or its root is not an array.
std::optional<QStringList> arrayOfStringsFromPropertyList(const QByteArray& data);

}  // namespace history
