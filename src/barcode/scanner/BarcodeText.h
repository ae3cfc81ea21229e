#pragma once

#include <QString>

// Checks on typed and scanned code texts.
namespace BarcodeText {

// A code is 12 or 13 characters whose first 12 are decimal digits. The 13th
// character and the check digit are left alone: a code with a wrong check
// digit is still looked up.
bool validateUPC(const QString &text);

// The check digit a code of 12 (UPC-A) or 13 (EAN-13) digits should end in;
// -1 for any other text.
int expectedCheckDigit(const QString &code);

// "The check digit of C is wrong: it should be D." for a code of digits whose
// last digit does not fit; empty otherwise.
QString checkDigitNote(const QString &code);

// Whether the text is one or more decimal digits and nothing else.
bool isDigits(const QString &text);

// An ISBN printed as a barcode: 13 digits beginning 978 or 979.
bool isISBN(const QString &code);

} // namespace BarcodeText
