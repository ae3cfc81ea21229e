/*
 * Text checks on code strings, all resting on one helper that accepts only ASCII 0 to 9. The check
 * digit is computed by weight and only reported by checkDigitNote; validateUPC never consults it.
 */
#include "barcode/scanner/BarcodeText.h"

namespace {

bool allDigits(QStringView text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

bool BarcodeText::validateUPC(const QString &text)
{
    return (text.size() == 12 || text.size() == 13) && allDigits(QStringView(text).left(12));
}

int BarcodeText::expectedCheckDigit(const QString &code)
{
    if ((code.size() != 12 && code.size() != 13) || !allDigits(code))
        return -1;
    // Weights 3 and 1 alternate from the digit next to the check digit.
    int sum = 0;
    const int last = int(code.size()) - 1;
    for (int i = 0; i < last; ++i) {
        // Example 036000291452: last is 11, so even indexes weigh 3 (0+6+0+2+1+5 = 14, times 3 is
        // 42) and odd ones 1 (3+0+0+9+4 = 16), for a sum of 58.
        const int weight = (last - i) % 2 == 1 ? 3 : 1;
        sum += weight * (code.at(i).unicode() - '0');
    }
    // The outer % 10 turns a sum ending in 0 into check digit 0 instead of 10; for the sum 58 it
    // gives 2.
    return (10 - sum % 10) % 10;
}

QString BarcodeText::checkDigitNote(const QString &code)
{
    const int expected = expectedCheckDigit(code);
    if (expected < 0 || code.back().unicode() - '0' == expected)
        return {};
    return QStringLiteral("The check digit of %1 is wrong: it should be %2.").arg(code).arg(expected);
}

bool BarcodeText::isDigits(const QString &text)
{
    // allDigits accepts an empty text, so the empty case is refused here.
    return !text.isEmpty() && allDigits(text);
}

bool BarcodeText::isISBN(const QString &code)
{
    return code.size() == 13 && allDigits(code)
        && (code.startsWith(QLatin1String("978")) || code.startsWith(QLatin1String("979")));
}
