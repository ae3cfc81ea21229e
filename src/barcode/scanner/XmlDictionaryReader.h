#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// Reads an XML answer into nested dictionaries: each element becomes a map of
// its attributes and child elements, stored in its parent under its name; a
// name repeated in one parent becomes a list in document order; an element's
// non-empty character data is kept under "text".
//
// Answers come from the network, so the reader refuses what it never needs:
// any document type declaration (and with it every entity definition, so no
// entity is ever expanded or fetched), nesting deeper than `maximumDepth`,
// and documents larger than `maximumBytes`. A refused or malformed document
// gives the empty map, with the reason in `error`.
class XmlDictionaryReader
{
public:
    static constexpr int maximumDepth = 64;
    static constexpr qsizetype maximumBytes = 4 * 1024 * 1024;

    static QVariantMap read(const QByteArray &xml, QString *error = nullptr);
};
