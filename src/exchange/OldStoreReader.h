#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;

// One object of a first-generation store file: its entity (upper case as
// written), its id ("z" and a number), its attribute texts and the ids its
// relationships name. Property names are kept in lower case, as the file
// writes them.
struct OldStoreObject
{
    struct Value
    {
        QString type; // "string", "int16", "date", "binary", ... as written
        QString text;
    };

    QString entity;
    QString id;
    QHash<QString, Value> attributes;
    QHash<QString, QStringList> relationships;

    // The attribute by name, matched without regard to case; none as a null text.
    const Value *attribute(const QString &name) const;
    QStringList relationship(const QString &name) const;
};

// Reads the old library's object store ("Stashly.xml", the XML store format of
// the first generation): a <database> of <object> elements. Never loads the
// external DTD the file names, refuses a file that declares entities of its
// own (expansion bombs), and stops at the first damage, keeping every object
// read whole before it. What could not be read is described in `problems`.
class OldStoreReader
{
public:
    // A value longer than this is left out (no first-generation field comes near).
    static constexpr qsizetype maxValueLength = 16 * 1024 * 1024;
    // More objects than this are not read (a hostile file could list millions).
    static constexpr int maxObjects = 1000000;

    struct Result
    {
        QList<OldStoreObject> objects;
        QStringList problems;
        // False when the file is not an old store at all, was refused whole, or
        // is damaged before its first object.
        bool readable = false;
    };

    static Result readFile(const QString &path);
    static Result read(QIODevice *device);
};
