#pragma once

#include "store/AttributeDescription.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// A value typed on the command line for an attribute, read by the attribute's
// type: whole numbers, numbers such as 12.5 (C locale), true or false, dates in
// ISO 8601 (local time without a zone), notes as plain text. The empty text
// clears the attribute. None, with one sentence in `error`, for a bad value.
std::optional<QVariant> cliAttributeValue(const AttributeDescription &attribute, const QString &text, QString *error);

// A field of one tab-separated line: backslash, tab and line breaks escaped.
QString cliTsvCell(QString text);

// The words of a listing's format choice: none or "--format tsv" (false),
// "--format json" (true); none for anything else.
std::optional<bool> cliJsonFormat(const QStringList &args);
