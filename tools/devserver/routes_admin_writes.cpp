// Writes of the administration page: tables, dishes, sales, stock products and recipes. Tables are
// keyed by name, dishes, products and recipes by integer id, sales by date. Bodies are checked as
// the real server does: missing keys and unknown keys answer 400/404 and change nothing.

#include "devserver/routes.h"

#include <QJsonArray>
#include <QJsonObject>

namespace devroutes {

namespace {

// These keys have namespace scope, so the handlers below use them without a capture. Keys declared
// inside the installer, such as kFecha, must be captured by value because the handlers outlive it.
const QString kId = QStringLiteral("id");
const QString kNombre = QStringLiteral("nombre");

// The integer in `v` (a number without fraction or a text holding one), or -1.
qint64 entero(const QJsonValue &v) {
    // The round trip through qint64 drops any fraction, so 7.0 compares equal and gives 7, while
    // 7.5 gives -1.
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == double(qint64(d)) ? qint64(d) : -1;
    }
    bool ok = false;
    // Text " 12 " gives 12. A missing key, null or "abc" gives -1, which matches no stored id as
    // long as ids start at 1, as siguienteId() hands them out.
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    return ok ? n : -1;
}

// Index of the element of `list` whose `key` equals `value` (by text), or -1.
qsizetype indexOf(const QJsonArray &list, const QString &key, const QJsonValue &value) {
    // Both sides are turned into text before comparing, so the number 7 finds an element holding
    // "7" and the reverse. With duplicates the first one wins.
    const QString wanted = value.isDouble() ? QString::number(value.toInteger()) : value.toString();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonValue v = list.at(i).toObject().value(key);
        const QString text = v.isDouble() ? QString::number(v.toInteger()) : v.toString();
        if (text == wanted)
            return i;
    }
    return -1;
}

// One more than the highest id in the list, so ids 1, 2 and 5 give 6 and an empty list gives 1. An
// element whose id cannot be read counts as -1 and never lowers the start value 0. Nothing is
// remembered between calls: once 5 is removed, the next id is 3.
qint64 siguienteId(const QJsonArray &list) {
    qint64 max = 0;
    for (const QJsonValue &v : list)
        max = std::max(max, entero(v.toObject().value(kId)));
    return max + 1;
}

DevServer::Reply ok(const QJsonObject &extra = {}) {
    QJsonObject o = extra;
    o.insert(QStringLiteral("ok"), true);
    return DevServer::Reply::json(o);
}

DevServer::Reply noExiste() {
    return DevServer::Reply::error(404, QStringLiteral("No existe"));
}

// Empty both when the product is unknown and when it has no name; receta() relies on this to
// refuse either.
QString nombreProducto(const DemoData &d, qint64 id) {
    const qsizetype i = indexOf(d.inventario, kId, QJsonValue(id));
    return i < 0 ? QString() : d.inventario.at(i).toObject().value(kNombre).toString();
}

} // namespace

static Registrar registrar([](DevServer &server) {
    const DevServer::Services both = DevServer::Services(DevServer::Business | DevServer::Local);
    DevServer *s = &server;
    // A write route for a signed-in station; `handle` gets the body with `required` present.
    using Write = std::function<DevServer::Reply(DemoData &, const QJsonObject &)>;
    // Wraps a handler in the checks common to these routes, session first and body second, so a
    // caller without a session gets the 401 even when its body is also wrong. `required` and
    // `handle` are copied into the route because they are gone by the time a request arrives. The
    // handler receives the live demo data and its changes stay for later requests.
    const auto write = [s, both](const QByteArray &method, const QString &path, const QStringList &required,
                                 Write handle) {
        s->route(method, path, both, [s, required, handle](const DevServer::Request &r) {
            DevServer::Reply reply;
            if (!requireSession(*s, r, &reply))
                return reply;
            QJsonObject body;
            if (!readBody(r, required, &body, &reply))
                return reply;
            return handle(s->data(), body);
        });
    };

    // Tables: a list of names in the server's order.
    const QString mesas = QStringLiteral("/db_admin/mesas");
    write("POST", mesas, {kNombre}, [](DemoData &d, const QJsonObject &b) {
        // Trimmed before the comparison, so "Mesa 1 " is refused with 409 when "Mesa 1" exists.
        // The comparison is case-sensitive.
        const QString nombre = b.value(kNombre).toString().trimmed();
        if (nombre.isEmpty() || d.mesas.contains(nombre))
            return DevServer::Reply::error(409, QStringLiteral("Nombre vacío o repetido"));
        d.mesas.append(nombre);
        return ok();
    });
    write("PUT", mesas, {QStringLiteral("nombre_actual"), kNombre}, [](DemoData &d, const QJsonObject &b) {
        // The current name is matched exactly as sent, without trimming; only the new name is
        // trimmed.
        const qsizetype i = d.mesas.indexOf(b.value(QStringLiteral("nombre_actual")).toString());
        const QString nombre = b.value(kNombre).toString().trimmed();
        // The lookup is judged before the new name, so an unknown table with an empty new name
        // answers 404, not 400.
        if (i < 0)
            return noExiste();
        if (nombre.isEmpty())
            return DevServer::Reply::error(400, QStringLiteral("Nombre vacío"));
        // Replaced in place, so the table keeps its position in the list.
        d.mesas[i] = nombre;
        return ok();
    });
    write("DELETE", mesas, {kNombre}, [](DemoData &d, const QJsonObject &b) {
        // removeOne() reports whether a name matched, which decides between success and 404.
        return d.mesas.removeOne(b.value(kNombre).toString()) ? ok() : noExiste();
    });

    // Dishes.
    const QString platos = QStringLiteral("/db_admin/platos");
    // Builds the whole dish from the body, for creation and replacement alike. `precio` is read as
    // text, "18500" giving 18500; a JSON number has no text here and would give 0. A missing
    // `disponible` means true, so a PUT without it makes the dish available again.
    const auto plato = [](const QJsonObject &b, qint64 id) {
        return QJsonObject{
            {kId, id},
            {kNombre, b.value(kNombre).toString()},
            {QStringLiteral("precio"), b.value(QStringLiteral("precio")).toString().toDouble()},
            {QStringLiteral("categoria"), b.value(QStringLiteral("categoria")).toString()},
            {QStringLiteral("disponible"), b.value(QStringLiteral("disponible")).toBool(true)}};
    };
    const QStringList camposPlato = {kNombre, QStringLiteral("precio"), QStringLiteral("categoria")};
    write("POST", platos, camposPlato, [plato](DemoData &d, const QJsonObject &b) {
        const qint64 id = siguienteId(d.platos);
        d.platos.append(plato(b, id));
        // The new id goes back to the client, which needs it to address the dish in a later PUT or
        // DELETE.
        return ok({{kId, id}});
    });
    // The copy gets the extra key; camposPlato itself stays as the list for POST, where the server
    // assigns the id.
    write("PUT", platos, QStringList(camposPlato) << kId, [plato](DemoData &d, const QJsonObject &b) {
        const qint64 id = entero(b.value(kId));
        // An unreadable id has become -1 by now and finds nothing, so it ends in the 404 below.
        const qsizetype i = indexOf(d.platos, kId, QJsonValue(id));
        if (i < 0)
            return noExiste();
        d.platos[i] = plato(b, id);
        return ok();
    });
    write("DELETE", platos, {kId}, [](DemoData &d, const QJsonObject &b) {
        const qsizetype i = indexOf(d.platos, kId, QJsonValue(entero(b.value(kId))));
        if (i < 0)
            return noExiste();
        d.platos.removeAt(i);
        return ok();
    });

    // Sales, keyed by date.
    const QString ventas = QStringLiteral("/db_admin/ventas");
    const QString kFecha = QStringLiteral("fecha");
    const QString kTotal = QStringLiteral("total");
    write("POST", ventas, {kFecha, kTotal}, [kFecha, kTotal](DemoData &d, const QJsonObject &b) {
        // Each POST adds an entry, even for a date already present; PUT and DELETE then act on the
        // first entry of that date.
        d.ventas.append(QJsonObject{{kFecha, b.value(kFecha).toString()},
                                    {kTotal, b.value(kTotal).toString().toDouble()}});
        return ok();
    });
    write("PUT", ventas, {kFecha, kTotal}, [kFecha, kTotal](DemoData &d, const QJsonObject &b) {
        const qsizetype i = indexOf(d.ventas, kFecha, b.value(kFecha));
        if (i < 0)
            return noExiste();
        // at() returns a value, not a reference into the array, so the entry is changed in a copy
        // and written back. Starting from the stored entry keeps its other keys.
        QJsonObject v = d.ventas.at(i).toObject();
        v.insert(kTotal, b.value(kTotal).toString().toDouble());
        d.ventas[i] = v;
        return ok();
    });
    write("DELETE", ventas, {kFecha}, [kFecha](DemoData &d, const QJsonObject &b) {
        const qsizetype i = indexOf(d.ventas, kFecha, b.value(kFecha));
        if (i < 0)
            return noExiste();
        d.ventas.removeAt(i);
        return ok();
    });

    // Stock products: quantities arrive as texts and are stored as numbers.
    const QString inventario = QStringLiteral("/inventario");
    const QStringList camposProducto = {kNombre, QStringLiteral("cantidad"), QStringLiteral("comentario")};
    // Lays the three editable fields over `base` and leaves its other keys alone. POST passes an
    // object holding just the new id; PUT passes the stored product, so its id and any further
    // keys survive.
    const auto producto = [](QJsonObject base, const QJsonObject &b) {
        base.insert(kNombre, b.value(kNombre).toString());
        base.insert(QStringLiteral("cantidad"), b.value(QStringLiteral("cantidad")).toString().toDouble());
        // An empty comment is kept as none, as the real server stores it.
        const QString comentario = b.value(QStringLiteral("comentario")).toString();
        base.insert(QStringLiteral("comentario"),
                    comentario.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(comentario));
        return base;
    };
    write("POST", inventario, camposProducto, [producto](DemoData &d, const QJsonObject &b) {
        const qint64 id = siguienteId(d.inventario);
        d.inventario.append(producto(QJsonObject{{kId, id}}, b));
        // Creation answers 201 here, so ok(), which always answers 200, does not fit.
        return DevServer::Reply::json(QJsonObject{{QStringLiteral("ok"), true}, {kId, id}}, 201);
    });
    write("PUT", inventario, QStringList(camposProducto) << kId,
          [producto](DemoData &d, const QJsonObject &b) {
              const qsizetype i = indexOf(d.inventario, kId, QJsonValue(entero(b.value(kId))));
              if (i < 0)
                  return noExiste();
              // The stored product is passed by value and assigned back only once complete, so
              // reading and replacing the same element do not interfere.
              d.inventario[i] = producto(d.inventario.at(i).toObject(), b);
              return ok();
          });
    write("DELETE", inventario, {kId}, [](DemoData &d, const QJsonObject &b) {
        const qsizetype i = indexOf(d.inventario, kId, QJsonValue(entero(b.value(kId))));
        if (i < 0)
            return noExiste();
        d.inventario.removeAt(i);
        return ok();
    });

    // Recipes: a dish by its exact name, a product by its integer id.
    const QString recetas = QStringLiteral("/inventario/recetas");
    const QStringList camposReceta = {QStringLiteral("plato_nombre"), QStringLiteral("inventario_id"),
                                      QStringLiteral("cantidad_por_plato")};
    // Checks the product and builds the recipe; on false `*out` is untouched and the caller
    // answers 400. The product's name is copied in at this moment, so renaming the product later
    // changes the recipe only when that is written again.
    const auto receta = [](const DemoData &d, const QJsonObject &b, qint64 id, QJsonObject *out) {
        const QJsonValue producto = b.value(QStringLiteral("inventario_id"));
        // The product id must be a JSON number: "3" as text is refused here although entero()
        // could read it. 3.5 becomes -1, finds no product and is refused too.
        if (!producto.isDouble() || nombreProducto(d, entero(producto)).isEmpty())
            return false;
        *out =
            QJsonObject{{kId, id},
                        {QStringLiteral("plato_nombre"), b.value(QStringLiteral("plato_nombre")).toString()},
                        {QStringLiteral("inventario_id"), entero(producto)},
                        {QStringLiteral("inventario_nombre"), nombreProducto(d, entero(producto))},
                        // Stored as a number, as the real server does with the text it is sent.
                        {QStringLiteral("cantidad_por_plato"),
                         b.value(QStringLiteral("cantidad_por_plato")).toString().toDouble()},
                        {QStringLiteral("activo"), b.value(QStringLiteral("activo")).toBool(true)}};
        return true;
    };
    write("POST", recetas, camposReceta, [receta](DemoData &d, const QJsonObject &b) {
        QJsonObject r;
        // The id is derived from the list, not drawn from a counter, so a refused POST uses none
        // up.
        if (!receta(d, b, siguienteId(d.recetas), &r))
            return DevServer::Reply::error(400, QStringLiteral("Producto de inventario inválido"));
        d.recetas.append(r);
        return DevServer::Reply::json(QJsonObject{{QStringLiteral("ok"), true}, {kId, r.value(kId)}}, 201);
    });
    write("PUT", recetas, QStringList(camposReceta) << kId, [receta](DemoData &d, const QJsonObject &b) {
        const qint64 id = entero(b.value(kId));
        const qsizetype i = indexOf(d.recetas, kId, QJsonValue(id));
        if (i < 0)
            return noExiste();
        QJsonObject r;
        // `r` is filled first and stored only on success, so a bad product leaves the old recipe
        // as it was. An unknown recipe id has already answered 404 before the product is looked
        // at.
        if (!receta(d, b, id, &r))
            return DevServer::Reply::error(400, QStringLiteral("Producto de inventario inválido"));
        d.recetas[i] = r;
        return ok();
    });
    write("DELETE", recetas, {kId}, [](DemoData &d, const QJsonObject &b) {
        const qsizetype i = indexOf(d.recetas, kId, QJsonValue(entero(b.value(kId))));
        if (i < 0)
            return noExiste();
        d.recetas.removeAt(i);
        return ok();
    });
});

} // namespace devroutes
