#pragma once

#include <QByteArray>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace history {

// A property list whose root is an array of strings, in XML encoding.
QByteArray arrayOfStringsToPropertyList(const QStringList& strings);

// The same with one dictionary after the strings: facts beside the list that readers of its
// strings pass by (they skip what is not a string). Values: QString, integers, QByteArray (data).
QByteArray arrayOfStringsToPropertyList(const QStringList& strings, const QVariantMap& dictionary);

// The first dictionary in a property list whose root is an array, its string, integer and data
// values; an empty map when there is none. Nothing when the data is no such property list.
std::optional<QVariantMap> dictionaryInPropertyListArray(const QByteArray& data);

// Reads an XML or binary property list whose root is an array. Entries that are not strings are
// skipped. Nothing when the data is not a property list or its root is not an array.
std::optional<QStringList> arrayOfStringsFromPropertyList(const QByteArray& data);

// How deeply arrays and dictionaries nest in an XML or binary property list (1 for an array of
// strings), counted without the parser, which recurses once per level; limit + 1 as soon as it is
// deeper than limit, or when containers refer to themselves. 0 for what is no property list.
int nestingDepth(const QByteArray& data, int limit = 64);

}  // namespace history
