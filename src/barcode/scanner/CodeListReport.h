#pragma once

#include <QString>
#include <QStringList>

// The typed or pasted code list: how it is split into codes, and the report
// that follows its lookups.
namespace CodeListReport {

struct Split
{
    QStringList pieces;
    // The first piece when no separator gives a code first: the list is refused.
    QString invalidFirstPiece;
    bool isValid() const { return invalidFirstPiece.isNull(); }
};

// ", " counts as ","; lines first, then commas, then spaces, whichever
// separator makes the first piece a code.
Split split(const QString &text);

// The text of the "New record report" alert. Codes whose check digit is wrong
// get a line each saying which digit they should end in.
QString reportText(int created, int invalid, const QStringList &failed, const QStringList &checkDigitNotes = {});

} // namespace CodeListReport
