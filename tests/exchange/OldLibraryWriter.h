/*
 * Writes old-generation library folders for tests. Callers build Object values by chaining attr()
 * and rel(), and storeXml() turns the list into the XML store text, writing objects in list order
 * with attributes before relationships. writeLibrary() then makes the folder with its two empty
 * subfolders and writes that text as the store file. Ids are set by the caller; only the header's
 * next id is derived, from the object count.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QXmlStreamWriter>

// Writes libraries of the program's first generation for tests and benchmarks:
// the XML object store "Stashly.xml" as the first generation wrote it, and the
// files of its "Repository" and "StashInbox" folders.
namespace OldLibraryWriter {

struct Object
{
    Object(const QString &entity, const QString &id)
        : entity(entity)
        , id(id)
    {
    }

    QString entity; // upper case, as the old store writes it
    QString id; // "z102"
    // name (lower case), type, text
    QList<std::tuple<QString, QString, QString>> attributes;
    // name, destination entity, space-separated ids
    QList<std::tuple<QString, QString, QString>> relationships;

    // Returns the object itself so calls chain, e.g. Object(entity,
    // "z102").attr(...).attr(...).rel(...).
    Object &attr(const QString &name, const QString &type, const QString &text)
    {
        attributes.append({ name, type, text });
        return *this;
    }
    Object &rel(const QString &name, const QString &destination, const QString &ids)
    {
        relationships.append({ name, destination, ids });
        return *this;
    }
};

inline QByteArray storeXml(const QList<Object> &objects)
{
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    // The declaration is written with standalone="no".
    w.writeStartDocument(QStringLiteral("1.0"), false);
    w.writeDTD(QStringLiteral("<!DOCTYPE database SYSTEM \"file:///System/Library/DTDs/CoreData.dtd\">"));
    w.writeStartElement(QStringLiteral("database"));
    w.writeStartElement(QStringLiteral("databaseInfo"));
    w.writeTextElement(QStringLiteral("version"), QStringLiteral("134481920"));
    w.writeTextElement(QStringLiteral("UUID"), QStringLiteral("E7248607-A19C-432D-BA56-9629746E4B54"));
    // Three objects give 105, the next free id when ids run from z102 up without gaps.
    w.writeTextElement(QStringLiteral("nextObjectID"), QString::number(102 + objects.size()));
    w.writeTextElement(QStringLiteral("metadata"), QString());
    w.writeEndElement();
    for (const Object &o : objects) {
        w.writeStartElement(QStringLiteral("object"));
        w.writeAttribute(QStringLiteral("type"), o.entity);
        w.writeAttribute(QStringLiteral("id"), o.id);
        for (const auto &[name, type, text] : o.attributes) {
            w.writeStartElement(QStringLiteral("attribute"));
            w.writeAttribute(QStringLiteral("name"), name);
            w.writeAttribute(QStringLiteral("type"), type);
            w.writeCharacters(text);
            w.writeEndElement();
        }
        for (const auto &[name, destination, ids] : o.relationships) {
            w.writeStartElement(QStringLiteral("relationship"));
            w.writeAttribute(QStringLiteral("name"), name);
            // Every relationship gets the same type text, whatever its destination.
            w.writeAttribute(QStringLiteral("type"), QStringLiteral("0/0"));
            w.writeAttribute(QStringLiteral("destination"), destination);
            // An empty id list writes no idrefs attribute at all, giving an empty relationship.
            if (!ids.isEmpty())
                w.writeAttribute(QStringLiteral("idrefs"), ids);
            w.writeCharacters(QString());
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndDocument();
    return xml;
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    // The result of mkpath is not checked; if the folder cannot be made, open fails and false is
    // returned.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // WriteOnly truncates an existing file; true only when the file opened and every byte was
    // written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The old library folder with its store and an empty Repository and StashInbox.
inline bool writeLibrary(const QString &folder, const QByteArray &store)
{
    // The && chain stops at the first failure, so the store is written only after both folders
    // exist.
    return QDir().mkpath(folder + QStringLiteral("/Repository"))
        && QDir().mkpath(folder + QStringLiteral("/StashInbox"))
        && writeFile(folder + QStringLiteral("/Stashly.xml"), store);
}

} // namespace OldLibraryWriter
