/*
 * Builds nested maps from XML with a stack of open elements. Each start tag pushes an entry
 * holding its attributes, character data accumulates on the top entry, and each end tag pops that
 * entry and adds it to its parent. The bottom entry is a nameless root, so the result maps the
 * document element's name to its map.
 */
#include "barcode/scanner/XmlDictionaryReader.h"

#include <QList>
#include <QVariantList>
#include <QXmlStreamReader>

namespace {

const QString kText = QStringLiteral("text");

struct Open
{
    QString name;
    QVariantMap map;
    QString text;
};

void addChild(QVariantMap &parent, const QString &name, const QVariantMap &child)
{
    auto it = parent.find(name);
    if (it == parent.end()) {
        parent.insert(name, child);
    } else if (it->typeId() == QMetaType::QVariantList) {
        QVariantList list = it->toList();
        list.append(child);
        *it = list;
    } else {
        *it = QVariantList { *it, child };
    }
}

QVariantMap refuse(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return {};
}

} // namespace

QVariantMap XmlDictionaryReader::read(const QByteArray &xml, QString *error)
{
    if (xml.size() > maximumBytes)
        return refuse(error, QStringLiteral("The answer is larger than %1 bytes.").arg(maximumBytes));
    QXmlStreamReader reader(xml);
    QList<Open> stack { Open {} };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return refuse(error, QStringLiteral("The answer declares a document type; it is not read."));
        case QXmlStreamReader::EntityReference:
            return refuse(error, QStringLiteral("The answer refers to an entity it may not define."));
        case QXmlStreamReader::StartElement: {
            // The root entry is on the stack too, so with maximumDepth 64 the 64th nested element
            // still opens and the 65th is refused.
            if (stack.size() > maximumDepth)
                return refuse(error, QStringLiteral("The answer nests deeper than %1 levels.").arg(maximumDepth));
            Open element { reader.name().toString(), {}, {} };
            for (const QXmlStreamAttribute &a : reader.attributes())
                element.map.insert(a.name().toString(), a.value().toString());
            stack.append(std::move(element));
            break;
        }
        case QXmlStreamReader::Characters:
            stack.last().text += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            Open element = stack.takeLast();
            if (!element.text.isEmpty())
                element.map.insert(kText, element.text);
            addChild(stack.last().map, element.name, element.map);
            break;
        }
        default:
            break;
        }
    }
    if (reader.hasError())
        return refuse(error, reader.errorString());
    return stack.first().map;
}
