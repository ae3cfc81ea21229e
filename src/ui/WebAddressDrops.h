#pragma once

#include <QString>
#include <QVariantMap>

class QMimeData;
class QObject;

// Pictures dragged from a web page arrive as web addresses, not files. The
// drop targets that take files (file table, source list, record list and icon
// view) build their drag payload here: the addresses of a drag from another
// program or from a web view are fetched (each with a time-out) into the
// library's Temp folder and then handled like dropped files. Drags started by
// the program's own lists only ever bring their local files. What could not be
// fetched is told in one alert after the drop.
namespace WebAddressDrops {

// The drag payload {source, filePathArray} of `data`, dragged from
// `dragSource` (none: another program), onto a view of the library at
// `packagePath`. Without a package path nothing is fetched.
QVariantMap draggingDictionary(const QMimeData *data, const QObject *dragSource, const QString &packagePath);

// Whether addresses dragged from `dragSource` may be fetched: drags from
// another program and from a web view.
bool fetchesFrom(const QObject *dragSource);

} // namespace WebAddressDrops
