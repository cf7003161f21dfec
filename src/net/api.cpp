#include "net/api.h"

#include "common/installation_settings.h"
#include "common/json_readers.h"
#include "common/session.h"
#include "common/settings_store.h"

#include <QDebug>
#include <QJsonDocument>
#include <QLocale>
#include <cmath>

namespace api {

namespace {

QString encoded(const QString &value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// The result already holds a '?', so whatever is added to it has to start with '&', as
// adminNotifications() does.
QString onlineApi(const char *resource, qint64 restauranteId) {
    return QStringLiteral("%1?resource=%2&restaurante_id=%3")
        .arg(QLatin1String(kOnlineApi), QLatin1String(resource))
        .arg(restauranteId);
}

// The id is encoded here, so callers pass it raw; encoding it beforehand would escape its '%'
// signs a second time.
QString printJob(const QString &id, const char *action) {
    return QStringLiteral("%1/%2/%3").arg(QLatin1String(kPrintJobs), encoded(id), QLatin1String(action));
}

// The text of a reply field; absent and null read as empty so that they never show as "null".
QString textOf(const QJsonValue &value) {
    if (value.isUndefined() || value.isNull())
        return {};
    return json::readString(value);
}

// One JSON value as compact text (a string comes out quoted and escaped).
QByteArray valueText(const QJsonValue &value) {
    // A QJsonDocument holds only an array or an object, so the value travels in a one-element
    // array whose brackets are then cut off: 5 becomes [5] and then 5. This needs the compact
    // form, which puts no blanks or line ends around the brackets.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace

QString adminNotifications(qint64 restauranteId) {
    return onlineApi("admin_notifications", restauranteId) + QStringLiteral("&unseen=1&limit=10");
}
QString adminNotificationsSeen(qint64 restauranteId) {
    return onlineApi("admin_notifications_seen", restauranteId);
}
QString syncMesas(qint64 restauranteId) {
    return onlineApi("sync_mesas", restauranteId);
}

QString printJobClaim(const QString &id) {
    return printJob(id, "claim");
}
QString printJobDone(const QString &id) {
    return printJob(id, "done");
}
QString printJobRelease(const QString &id) {
    return printJob(id, "release");
}
QString printJobAuthorize(const QString &id) {
    return printJob(id, "authorize");
}

QString ventaCuenta(const QString &id) {
    return QLatin1String(kVentasCuentas) + QLatin1Char('/') + encoded(id);
}
QString ventaCuentaDelete(const QString &id) {
    return ventaCuenta(id) + QStringLiteral("/delete");
}
QString ventaCuentaUpdate(const QString &id) {
    return ventaCuenta(id) + QStringLiteral("/update");
}

QUrl join(const QUrl &base, const QString &pathAndQuery, const QUrlQuery &query) {
    // A query or fragment on the base would land in the middle of the address once the path is
    // appended, so both are dropped.
    QString text = base.toString(QUrl::FullyEncoded | QUrl::RemoveQuery | QUrl::RemoveFragment);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    text += pathAndQuery;
    // Taken fully decoded because encoded() escapes them again below; a blank still written as
    // "%20" would go out as "%2520".
    const auto items = query.queryItems(QUrl::FullyDecoded);
    // The separator is chosen from the text built so far: "/siigo.php?action=config" continues
    // with '&', while "/mesas" gets '?' for its first field and '&' for the later ones.
    for (const auto &[key, value] : items) {
        // Encoded by hand: QUrlQuery leaves '+' alone, which servers read as a space.
        text += text.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
        text += encoded(key) + QLatin1Char('=') + encoded(value);
    }
    // Only the `query` fields are escaped in here. `pathAndQuery` is taken as already encoded, so
    // a builder that puts free text into it must encode that text itself, as qrImage() does.
    return QUrl::fromEncoded(text.toUtf8());
}

// The base is looked up on each call, so an address should be built when it is needed rather than
// kept across a change of installation.
QUrl account(const QString &pathAndQuery, const QUrlQuery &query) {
    return join(InstallationSettings::current().accountBase, pathAndQuery, query);
}

QUrl business(const QString &pathAndQuery, const QUrlQuery &query) {
    return join(InstallationSettings::current().businessBase, pathAndQuery, query);
}

QUrl androidDownload() {
    return join(InstallationSettings::current().productSite, QStringLiteral("/downloads/Orvane-Android.apk"));
}

QUrl qrImage(const QString &data) {
    return join(InstallationSettings::current().qrService,
                QStringLiteral("/v1/create-qr-code/?size=260x260&data=") + encoded(data));
}

secure_http::Headers jsonHeaders() {
    return {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
}

// A length above 1 means a field already follows the opening brace, so the comma goes only between
// fields: {"a":1,"b":"x"}. No fields give "{}", and a key passed twice is written twice.
QByteArray orderedJson(std::initializer_list<QPair<QString, QJsonValue>> fields) {
    QByteArray out = "{";
    for (const auto &[key, value] : fields) {
        if (out.size() > 1)
            out += ',';
        out += valueText(key) + ':' + valueText(value);
    }
    return out + '}';
}

QByteArray loginBody(const QString &username, const QString &password) {
    return orderedJson(
        {{QStringLiteral("username"), username.trimmed()}, {QStringLiteral("password"), password.trimmed()}});
}

QByteArray disminuirPedidoBody(const QString &mesa, const QString &nombre) {
    return orderedJson({{QStringLiteral("mesa"), mesa}, {QStringLiteral("nombre"), nombre}});
}

QByteArray registrarMeseroBody(const QString &nombre, const QString &documento, const QString &username,
                               const QString &password, int rolId) {
    return orderedJson({{QStringLiteral("nombre"), nombre.trimmed()},
                        {QStringLiteral("documento_identidad"), documento.trimmed()},
                        {QStringLiteral("username"), username.trimmed()},
                        {QStringLiteral("password"), password.trimmed()},
                        {QStringLiteral("rol_id"), rolId}});
}

// The id stays a QJsonValue so that it goes back in the type it came in, number or text.
QByteArray actualizarMeseroBody(const QJsonValue &id, const QString &nombre, const QString &documento,
                                const QString &username, const QString &password, int rolId) {
    QByteArray out = orderedJson({{QStringLiteral("id"), id},
                                  {QStringLiteral("nombre"), nombre.trimmed()},
                                  {QStringLiteral("documento_identidad"), documento.trimmed()},
                                  {QStringLiteral("username"), username.trimmed()},
                                  {QStringLiteral("rol_id"), rolId}});
    const QString clave = password.trimmed();
    if (!clave.isEmpty()) {
        // Reopens the finished object by dropping its closing brace: {"id":5,"rol_id":3} becomes
        // {"id":5,"rol_id":3,"password":"x"}.
        out.chop(1);
        out += ',' + valueText(QStringLiteral("password")) + ':' + valueText(clave) + '}';
    }
    return out;
}

QByteArray eliminarMeseroBody(const QJsonValue &id) {
    return orderedJson({{QStringLiteral("id"), id}});
}

QByteArray siigoConfigBody(const QString &username, const QString &accessKey, const QString &partnerId,
                           const QString &baseUrl) {
    const QString partner = partnerId.trimmed();
    return orderedJson({{QStringLiteral("username"), username.trimmed()},
                        {QStringLiteral("access_key"), accessKey.trimmed()},
                        {QStringLiteral("partner_id"),
                         partner.isEmpty() ? QString::fromLatin1(kPartnerPorDefecto) : partner},
                        {QStringLiteral("base_url"), baseUrl},
                        {QStringLiteral("activo"), true}});
}

QByteArray siigoRequestBody(const QString &path) {
    return orderedJson({{QStringLiteral("method"), QStringLiteral("GET")}, {QStringLiteral("path"), path}});
}

void wipe(QString &secret) {
    // A text shared with another holder is only let go (filling it would copy it first); a text
    // held alone is overwritten in place.
    if (!secret.isEmpty() && !secret.isDetached())
        secret = QString();
    // After the branch above the text is empty and there is nothing to fill. Other holders keep
    // their characters, so each of them has to wipe its own copy, and the last one overwrites the
    // buffer.
    secret.fill(QChar(u'\0'));
    secret.clear();
}

void wipe(QByteArray &secret) {
    if (!secret.isEmpty() && !secret.isDetached())
        secret = QByteArray();
    secret.fill('\0');
    secret.clear();
}

// Lines are matched by exact name, case included. Adding "Sopa" at 8000 and then at 9000 leaves
// one line with quantity 2 at 8000, because `precio` counts only for a new line.
void agregarLinea(QList<LineaCarrito> &carrito, const QString &nombre, double precio) {
    for (LineaCarrito &linea : carrito) {
        if (linea.nombre == nombre) {
            ++linea.cantidad;
            return;
        }
    }
    carrito.append({nombre, precio, 1});
}

void quitarLinea(QList<LineaCarrito> &carrito, const QString &nombre) {
    for (qsizetype i = 0; i < carrito.size(); ++i) {
        if (carrito[i].nombre != nombre)
            continue;
        if (carrito[i].cantidad > 1)
            --carrito[i].cantidad;
        else
            carrito.removeAt(i);
        // Stops at the first match, so one call takes away one unit. Going on after removeAt()
        // would also skip a line, since the later ones have moved down by one.
        return;
    }
}

// Two units at 8000 and one at 2500 give 18500; an empty cart gives 0.
double totalCarrito(const QList<LineaCarrito> &carrito) {
    double total = 0;
    for (const LineaCarrito &linea : carrito)
        total += linea.precio * linea.cantidad;
    return total;
}

QByteArray precioJson(double precio) {
    // JSON has no way to write NaN or infinity, and either one would make the whole order body
    // unreadable.
    if (!std::isfinite(precio))
        precio = 0;
    // Gives the fewest digits that read back as the same double, without an exponent and with '.'
    // whatever the system language: 2500.5 stays "2500.5", while 8000 comes out as "8000" and gets
    // its ".0" below.
    QByteArray text = QByteArray::number(precio, 'f', QLocale::FloatingPointShortest);
    if (!text.contains('.'))
        text += ".0";
    return text;
}

QByteArray cuerpoPedido(const QString &requestId, const QString &titular, const QString &mesa,
                        const QString &comentario, const QList<LineaCarrito> &carrito) {
    // Written by hand: the server and its logs expect the keys in this order and whole prices
    // with one decimal, which QJsonDocument writes neither way.
    QByteArray items = "[";
    for (const LineaCarrito &linea : carrito) {
        if (items.size() > 1)
            items += ',';
        // The name passes through valueText(), which adds the quotes and escapes those inside it;
        // the price and quantity are plain numbers and go in bare.
        items += "{\"nombre\":" + valueText(linea.nombre);
        items += ",\"precio\":" + precioJson(linea.precio);
        items += ",\"cantidad\":" + QByteArray::number(linea.cantidad) + '}';
    }
    items += ']';
    QByteArray head = orderedJson({{QStringLiteral("request_id"), requestId},
                                   {QStringLiteral("titular"), titular.trimmed()},
                                   {QStringLiteral("mesa"), mesa},
                                   {QStringLiteral("comentario"), comentario.trimmed()}});
    // Drops the closing brace of the head so that the items become its last member. An empty cart
    // still sends "items":[].
    head.chop(1);
    return head + ",\"items\":" + items + '}';
}

QJsonObject replyObject(const QByteArray &body) {
    return json::safeJsonMap(body);
}

bool statusOk(const QJsonObject &reply) {
    return textOf(reply.value(QStringLiteral("status"))) == QLatin1String("ok");
}

QString replyText(const QJsonObject &reply, const QString &fallback) {
    for (const auto *key : {"message", "error"}) {
        QString text = textOf(reply.value(QLatin1String(key)));
        if (!text.trimmed().isEmpty())
            return text;
    }
    return fallback;
}

LoginResult leerLogin(int status, const QByteArray &body) {
    const QJsonObject reply = replyObject(body);
    LoginResult r;
    r.status = status;
    r.message = textOf(reply.value(QStringLiteral("message"))).trimmed();
    if (status != 200) {
        r.kind = LoginResult::OtroCodigo;
        return r;
    }
    const QString estado = textOf(reply.value(QStringLiteral("status")));
    if (estado == QLatin1String("no_existe")) {
        r.kind = LoginResult::NoExiste;
        return r;
    }
    if (estado != QLatin1String("ok")) {
        r.kind = LoginResult::Rechazado;
        return r;
    }
    Sesion s;
    s.usuarioId = json::readInt(reply.contains(QLatin1String(session::kUsuarioId))
                                    ? reply.value(QLatin1String(session::kUsuarioId))
                                    : reply.value(QStringLiteral("id")));
    s.rolId = json::readInt(reply.value(QLatin1String(session::kRolId)));
    s.restauranteId = json::readInt(reply.value(QLatin1String(session::kRestauranteId)));
    s.token = json::readString(reply.value(QLatin1String(session::kToken)));
    if (s.usuarioId == 0 || s.rolId == 0 || s.restauranteId == 0 || s.token.isEmpty()) {
        r.kind = LoginResult::SesionInvalida;
        return r;
    }
    r.kind = LoginResult::Ok;
    r.sesion = s;
    return r;
}

QCoro::Task<LoginResult> iniciarSesion(QString username, QString password) {
    const secure_http::Result result = co_await secure_http::post(
        account(QLatin1String(kInitSes)), loginBody(username, password), jsonHeaders());
    if (!result.ok) {
        LoginResult r;
        r.kind = LoginResult::SinConexion;
        r.message = result.error;
        co_return r;
    }
    co_return leerLogin(result.status(), result.body());
}

void guardarSesion(const Sesion &sesion) {
    session::save(sesion);
}

bool aplicarEmpresaInfo(int status, const QByteArray &body, EmpresaInfo *info, bool conTelefono) {
    if (status != 200)
        return false;
    // Parsed here rather than with replyObject(), which gives an empty object for a broken body
    // and would hide the difference between "unreadable" and "no fields". True therefore means the
    // reply was readable, even if no field changed.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject reply = doc.object();
    // {"nombre":" Sol ","correo":""} sets the name to "Sol" and leaves the mail as it was, so a
    // server cannot blank a known field.
    const auto take = [&reply](const char *key, QString *field) {
        const QString text = textOf(reply.value(QLatin1String(key))).trimmed();
        if (!text.isEmpty())
            *field = text;
    };
    take("nombre", &info->nombre);
    take("correo", &info->correo);
    take("sitio_web", &info->sitioWeb);
    if (conTelefono)
        take("telefono", &info->telefono);
    return true;
}

QCoro::Task<EmpresaInfo> cargarEmpresaInfo(EmpresaInfo actual, bool conTelefono, QString logPrefix) {
    const secure_http::Result result = co_await secure_http::get(account(QLatin1String(kRestauranteInfo)));
    // The returned flag can be ignored: on a refusal `actual`, the coroutine's own copy, has not
    // been touched.
    if (result.ok)
        aplicarEmpresaInfo(result.status(), result.body(), &actual, conTelefono);
    else
        qDebug().noquote() << logPrefix + result.error;
    co_return actual;
}

QList<Mesa> leerMesas(const QJsonValue &reply) {
    QList<Mesa> out;
    const QJsonArray entries = reply.toArray();
    for (const QJsonValue entry : entries) {
        if (entry.isString() || entry.isDouble()) {
            const QString text = json::readString(entry);
            out.append({text, text});
        } else if (entry.isObject()) {
            const QJsonObject o = entry.toObject();
            out.append({textOf(o.value(QStringLiteral("id"))), textOf(o.value(QStringLiteral("nombre")))});
        }
    }
    return out;
}

std::optional<QStringList> leerNombresMesas(const QJsonValue &reply) {
    if (!reply.isArray())
        return std::nullopt;
    QStringList out;
    const QJsonArray entries = reply.toArray();
    for (const QJsonValue entry : entries) {
        if (!entry.isString())
            return std::nullopt;
        out << entry.toString();
    }
    return out;
}

QList<Plato> leerPlatos(const QJsonValue &reply) {
    QList<Plato> out;
    for (const QJsonObject &o : json::mapList(reply)) {
        Plato p;
        p.id = json::readInt(o.value(QStringLiteral("id")));
        p.nombre = textOf(o.value(QStringLiteral("nombre")));
        p.precio = json::toDouble(o.value(QStringLiteral("precio")));
        // A boolean is not a price, so it counts as 0 whatever the conversion above made of it.
        if (o.value(QStringLiteral("precio")).isBool())
            p.precio = 0;
        p.categoria = textOf(o.value(QStringLiteral("categoria")));
        // Missing, null, or an array or object leaves the default, available. A number is
        // available unless it reads 0. A text is available when it reads as a non-zero number or
        // says "true" in any case.
        const QJsonValue disponible = o.value(QStringLiteral("disponible"));
        if (disponible.isBool())
            p.disponible = disponible.toBool();
        else if (disponible.isDouble() || disponible.isString())
            p.disponible = json::readInt(disponible) != 0 ||
                           disponible.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        out << p;
    }
    return out;
}

void guardarCacheMesas(const QJsonArray &reply) {
    QStringList texts;
    texts.reserve(reply.size());
    for (const QJsonValue entry : reply)
        texts << json::readString(entry);
    SettingsStore::instance().setStringList(QLatin1String(kCacheMesas), texts);
}

QStringList leerCacheMesas() {
    return SettingsStore::instance().getStringList(QLatin1String(kCacheMesas));
}

void guardarCachePlatos(const QJsonArray &reply) {
    guardarTextoCachePlatos(textoCachePlatos(reply));
}

// Works only on its argument and never touches the store, which is what lets it run off the
// interface thread. QJsonObject keeps its keys sorted, so an unchanged menu gives the same text
// even if the server reorders the fields.
QString textoCachePlatos(const QJsonArray &reply) {
    return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

// Every visit of the order page stores the menu, which seldom changes; the store leaves an
// unchanged value alone.
void guardarTextoCachePlatos(const QString &text) {
    SettingsStore::instance().setString(QLatin1String(kCachePlatosJson), text);
}

std::optional<QJsonArray> leerCachePlatos() {
    return decodificarCachePlatos(textoGuardadoPlatos());
}

QString textoGuardadoPlatos() {
    return SettingsStore::instance().getString(QLatin1String(kCachePlatosJson));
}

std::optional<QJsonArray> decodificarCachePlatos(const QString &text) {
    // An empty text is what textoGuardadoPlatos() gives when nothing is cached. A stored "[]" is
    // different: it decodes to an empty array, a menu known to have no dishes.
    if (text.isEmpty())
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Valid JSON is not enough: a stored object or damaged text counts as no cache, so callers
    // handle both like a first start.
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    return doc.array();
}

} // namespace api
