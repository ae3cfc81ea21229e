/*
 * Splits a typed or pasted list of codes on the first separator that makes its first piece a valid
 * code. Also builds the summary text shown after the lookups.
 */
#include "barcode/scanner/CodeListReport.h"

#include "barcode/scanner/BarcodeText.h"

CodeListReport::Split CodeListReport::split(const QString &text)
{
    QString normalised = text;
    normalised.replace(QLatin1String(", "), QLatin1String(","));
    Split result;
    // Only the first piece is checked. For example, "012345678905 012345678912" fails on newline
    // and comma, because each gives the whole text as its piece, but passes on space.
    for (const QChar separator : { QLatin1Char('\n'), QLatin1Char(','), QLatin1Char(' ') }) {
        result.pieces = normalised.split(separator);
        if (BarcodeText::validateUPC(result.pieces.first()))
            return result;
    }
    // On failure, the first piece reported comes from the space split, which is the last one
    // tried.
    result.invalidFirstPiece = result.pieces.first();
    // A null first piece would count as valid through isValid(), so it is replaced by an empty
    // text that is not null.
    if (result.invalidFirstPiece.isNull())
        result.invalidFirstPiece = QStringLiteral("");
    result.pieces.clear();
    return result;
}

QString CodeListReport::reportText(int created, int invalid, const QStringList &failed,
                                   const QStringList &checkDigitNotes)
{
    QString text = QStringLiteral("%1 new records were created.\n%2 barcodes were invalid.").arg(created).arg(invalid);
    // With more than 25 failures only their count is given. One to 25 failures are listed by code,
    // and none adds no line.
    if (failed.size() > 25)
        text += QStringLiteral("\n%1 barcodes failed to be looked up on Amazon").arg(failed.size());
    else if (!failed.isEmpty())
        text += QStringLiteral("\nThe following barcodes failed to be looked up on Amazon: %1")
                    .arg(failed.join(QStringLiteral(", ")));
    for (const QString &note : checkDigitNotes)
        text += QLatin1Char('\n') + note;
    return text;
}
