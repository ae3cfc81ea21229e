/*
 * Reads the first generation's XML object store into OldStoreObject values. A Parser wraps a
 * QXmlStreamReader. Its run() requires a <database> root and a DTD without entity declarations,
 * then reads each <object> child with its <attribute> texts and <relationship> id lists, and skips
 * every other element. Objects with a bad type or id, duplicate ids, and values that are too long
 * or name entities are left out with a note in problems. A parse error keeps the objects read
 * before it. Attribute and relationship names are stored lower-case, and the lookup methods rely
 * on that.
 */
#include "exchange/OldStoreReader.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

const OldStoreObject::Value *OldStoreObject::attribute(const QString &name) const
{
    // The name is lowered to match how readObject() stores keys, so lookups ignore case. Returns
    // null when the attribute is absent.
    const auto it = attributes.constFind(name.toLower());
    return it == attributes.constEnd() ? nullptr : &*it;
}

QStringList OldStoreObject::relationship(const QString &name) const
{
    // An absent relationship gives an empty list.
    return relationships.value(name.toLower());
}

namespace {

class Parser
{
public:
    explicit Parser(QIODevice *device)
        : m_xml(device)
    {
    }

    OldStoreReader::Result run()
    {
        if (!readUpToRoot())
            return std::move(m_result);
        // readable is set as soon as the root is found; damage found later can clear it again.
        m_result.readable = true;
        while (!m_xml.atEnd() && m_xml.readNextStartElement()) {
            if (m_xml.name() == QLatin1String("object")) {
                // The cap is checked before each object, so at most maxObjects are kept and the
                // rest of the file is never parsed.
                if (m_result.objects.size() >= OldStoreReader::maxObjects) {
                    m_result.problems << QStringLiteral("The store holds more than %1 objects; the rest were not read.")
                                             .arg(OldStoreReader::maxObjects);
                    return std::move(m_result);
                }
                readObject();
            } else {
                m_xml.skipCurrentElement(); // databaseInfo and whatever a later writer adds
            }
        }
        if (m_xml.hasError()) {
            reportDamage();
            // Damaged before its first object: nothing in it can be used.
            m_result.readable = !m_result.objects.isEmpty();
        }
        return std::move(m_result);
    }

private:
    bool readUpToRoot()
    {
        while (!m_xml.atEnd()) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            if (token == QXmlStreamReader::DTD && !m_xml.entityDeclarations().isEmpty()) {
                // Entities declared inside the store can expand to gigabytes; a
                // store the first generation wrote never declares any.
                m_result.problems << QStringLiteral("The store declares entities of its own and was not read.");
                return false;
            }
            if (token == QXmlStreamReader::StartElement) {
                if (m_xml.name() == QLatin1String("database"))
                    return true;
                m_result.problems << QStringLiteral("The file is not an object store (its first element is <%1>).")
                                         .arg(m_xml.name().toString());
                return false;
            }
        }
        m_result.problems << (m_xml.hasError()
                                  ? QStringLiteral("The file is not readable XML: %1.").arg(m_xml.errorString())
                                  : QStringLiteral("The file holds no object store."));
        return false;
    }

    void readObject()
    {
        OldStoreObject object;
        // type and id come from the <object> element's own attributes and must be read before its
        // children move the reader on.
        object.entity = m_xml.attributes().value(QLatin1String("type")).toString();
        object.id = m_xml.attributes().value(QLatin1String("id")).toString();
        while (m_xml.readNextStartElement()) {
            const QXmlStreamAttributes attrs = m_xml.attributes();
            const QString name = attrs.value(QLatin1String("name")).toString().toLower();
            if (m_xml.name() == QLatin1String("attribute")) {
                OldStoreObject::Value value { attrs.value(QLatin1String("type")).toString(), {} };
                // A value is kept only when its text was read in full and it has a name. A
                // repeated name replaces the earlier value.
                if (readText(&value.text, object, name) && !name.isEmpty())
                    object.attributes.insert(name, value);
            } else if (m_xml.name() == QLatin1String("relationship")) {
                const QString idrefs = attrs.value(QLatin1String("idrefs")).toString();
                // idrefs is a space-separated id list: "z1  z2" gives ["z1", "z2"], with empty
                // parts dropped.
                if (!name.isEmpty())
                    object.relationships.insert(name, idrefs.split(QLatin1Char(' '), Qt::SkipEmptyParts));
                m_xml.skipCurrentElement();
            } else {
                m_xml.skipCurrentElement();
            }
        }
        if (m_xml.hasError())
            return; // the object is incomplete: reportDamage() tells
        // An id is "z" followed by 1 to 18 digits: "z42" passes, while "42" and "z" do not.
        static const QRegularExpression idPattern(QStringLiteral("^z[0-9]{1,18}$"));
        if (object.entity.isEmpty() || !idPattern.match(object.id).hasMatch()) {
            m_result.problems << QStringLiteral("An object without a proper type or id (\"%1\") was left out.")
                                     .arg(object.id.left(40));
            return;
        }
        // The first object with a given id wins; later ones are reported and dropped.
        if (m_ids.contains(object.id)) {
            m_result.problems << QStringLiteral("A second object with the id %1 was left out.").arg(object.id);
            return;
        }
        m_ids.insert(object.id);
        m_result.objects.append(std::move(object));
    }

    // The text of the current element, up to the length limit; child elements
    // are skipped. False when the value is left out.
    bool readText(QString *text, const OldStoreObject &object, const QString &name)
    {
        bool tooLong = false, unknownEntity = false;
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::Characters:
                // Once a piece would push the text past maxValueLength, the value is marked too
                // long and no later piece is appended.
                if (!tooLong && text->size() + m_xml.text().size() <= OldStoreReader::maxValueLength)
                    text->append(m_xml.text());
                else
                    tooLong = true;
                break;
            case QXmlStreamReader::EntityReference:
                // Reported once per value, however many unknown entities the value names.
                if (!unknownEntity)
                    m_result.problems << QStringLiteral("%1 %2: the value of \"%3\" names an unknown entity and was "
                                                        "left out.")
                                             .arg(object.entity, object.id, name);
                unknownEntity = true;
                break;
            case QXmlStreamReader::StartElement:
                m_xml.skipCurrentElement();
                break;
            case QXmlStreamReader::EndElement:
                if (tooLong)
                    m_result.problems << QStringLiteral("%1 %2: the value of \"%3\" is too long and was left out.")
                                             .arg(object.entity, object.id, name);
                // The element's end tag is consumed here, so readObject() goes on with the next
                // sibling.
                return !tooLong && !unknownEntity;
            default:
                break;
            }
        }
        // Reached when the stream ends or fails inside the value; the value is then left out.
        return false;
    }

    void reportDamage()
    {
        const qsizetype kept = m_result.objects.size();
        // The number of objects kept before the damage goes into the message.
        m_result.problems << QStringLiteral("The store is damaged at line %1 (%2); the %3 objects before that point "
                                            "were read, the rest could not be.")
                                 .arg(m_xml.lineNumber())
                                 .arg(m_xml.errorString())
                                 .arg(kept);
    }

    QXmlStreamReader m_xml;
    OldStoreReader::Result m_result;
    QSet<QString> m_ids;
};

} // namespace

OldStoreReader::Result OldStoreReader::readFile(const QString &path)
{
    QFile file(path);
    // A store that cannot be opened yields a result that holds only the problem.
    if (!file.open(QIODevice::ReadOnly)) {
        Result result;
        result.problems << QStringLiteral("The store %1 cannot be opened: %2.").arg(path, file.errorString());
        return result;
    }
    return read(&file);
}

OldStoreReader::Result OldStoreReader::read(QIODevice *device)
{
    return Parser(device).run();
}
