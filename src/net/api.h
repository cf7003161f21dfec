#pragma once

#include "common/session.h"
#include "net/secure_http.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <initializer_list>
#include <optional>

// Every server path the client calls, the reply conventions and the records several screens
// share. Screens build addresses only through the functions here, so a path lives in one place:
//
//     const auto r = co_await secure_http::get(api::business(api::kMesas));
//     co_await secure_http::post(api::account(api::kInitSes), api::loginBody(u, p), api::jsonHeaders());
namespace api {

// --- Account service ----------------------------------------------------------------------------
inline constexpr char kInitSes[] = "/initses.php";
inline constexpr char kVerificarSesion[] = "/verificar_sesion.php";
inline constexpr char kRestauranteInfo[] = "/restaurante_info.php";
inline constexpr char kVerificarEmpresa[] = "/verificar_empresa.php";
inline constexpr char kRegister[] = "/register.php";
inline constexpr char kMeseros[] = "/meseros.php";
inline constexpr char kRegistrarMesero[] = "/registrar_mesero.php";
inline constexpr char kActualizarMesero[] = "/actualizar_mesero.php";
inline constexpr char kEliminarMesero[] = "/eliminar_mesero.php";
inline constexpr char kCambiarPassword[] = "/cambiar_password.php";
inline constexpr char kVersionJson[] = "/version.json";
inline constexpr char kAiSalesForecast[] = "/ai_sales_forecast.php";
inline constexpr char kAiChat[] = "/ai_chat.php";
inline constexpr char kSiigoConfig[] = "/siigo.php?action=config";   // GET and PUT
inline constexpr char kSiigoRequest[] = "/siigo.php?action=request"; // POST, forwarded to Siigo
inline constexpr char kOnlineApi[] = "/online_api.php";

// "/online_api.php?resource=admin_notifications&restaurante_id=<id>&unseen=1&limit=10" (GET)
QString adminNotifications(qint64 restauranteId);
// "/online_api.php?resource=admin_notifications_seen&restaurante_id=<id>" (POST)
QString adminNotificationsSeen(qint64 restauranteId);
// "/online_api.php?resource=sync_mesas&restaurante_id=<id>" (POST)
QString syncMesas(qint64 restauranteId);

// --- Business service (the local server serves the same paths) ---------------------------------
inline constexpr char kMesas[] = "/mesas";
inline constexpr char kPlatos[] = "/platos";
inline constexpr char kDisminuirPedido[] = "/disminuir_pedido";
inline constexpr char kRealizarPedido[] = "/realizar_pedido";
inline constexpr char kTitulares[] = "/titulares";
inline constexpr char kPedidosTitular[] = "/pedidos_titular";
inline constexpr char kBuscarMesasPorTitular[] = "/buscar_mesas_por_titular";
inline constexpr char kPedidosMesa[] = "/pedidos_mesa";
inline constexpr char kEliminarPedido[] = "/eliminar_pedido";
inline constexpr char kCerrarCuenta[] = "/cerrar_cuenta";
inline constexpr char kGenerarTicketCaja[] = "/generar_ticket_caja";
inline constexpr char kPrintJobs[] = "/print_jobs";                // GET, query "destino" and more
inline constexpr char kPrintJobsHistory[] = "/print_jobs/history"; // GET, query fields
inline constexpr char kVentasCuentas[] = "/ventas_cuentas";        // GET, query fields
inline constexpr char kVentasUltimaFecha[] = "/ventas_ultima_fecha";
inline constexpr char kDbAdminVentas[] = "/db_admin/ventas";
inline constexpr char kDbAdminMesas[] = "/db_admin/mesas";
inline constexpr char kDbAdminPlatos[] = "/db_admin/platos";
inline constexpr char kInventario[] = "/inventario";
inline constexpr char kInventarioRecetas[] = "/inventario/recetas";
inline constexpr char kAnalyticsResumen[] = "/analytics/resumen";
inline constexpr char kAnalyticsIaConfig[] = "/analytics/ia_config";
inline constexpr char kWsEvents[] = "/ws/events";

// "/print_jobs/<id>/claim", ".../done", ".../release", ".../authorize" (POST)
QString printJobClaim(const QString &id);
QString printJobDone(const QString &id);
QString printJobRelease(const QString &id);
QString printJobAuthorize(const QString &id);
// "/ventas_cuentas/<id>" (DELETE, PUT) and the POST fallbacks ".../delete", ".../update".
QString ventaCuenta(const QString &id);
QString ventaCuentaDelete(const QString &id);
QString ventaCuentaUpdate(const QString &id);

// --- Local server -------------------------------------------------------------------------------
inline constexpr char kHealth[] = "/health"; // GET on port 5000 of a probed address

// --- Full addresses -----------------------------------------------------------------------------
// `base` followed by `pathAndQuery` (a constant or builder above); a path the base already has
// (https://host/api) is kept. `query` fields are appended, encoded, after the path's own query.
QUrl join(const QUrl &base, const QString &pathAndQuery, const QUrlQuery &query = {});
// The same on the bases of the current installation settings.
QUrl account(const QString &pathAndQuery, const QUrlQuery &query = {});
QUrl business(const QString &pathAndQuery, const QUrlQuery &query = {});
// The product web site's download of the phone version.
QUrl androidDownload();
// The outside QR-image service's picture of `data` (260×260).
QUrl qrImage(const QString &data);

// --- Requests -----------------------------------------------------------------------------------
// {"Content-Type": "application/json"}, for every request with a body.
secure_http::Headers jsonHeaders();

// A JSON object written with its keys in the given order (QJsonObject sorts them), compact.
QByteArray orderedJson(std::initializer_list<QPair<QString, QJsonValue>> fields);

// {"username": user, "password": password}, both trimmed, in that order.
QByteArray loginBody(const QString &username, const QString &password);
// {"mesa": table name, "nombre": dish name}, in that order.
QByteArray disminuirPedidoBody(const QString &mesa, const QString &nombre);

// --- Staff accounts (account service) -----------------------------------------------------------
// The accounts an administrator creates: cashier, waiter and kitchen ("rol_id" 2, 3, 4).
// POST /registrar_mesero.php: {"nombre", "documento_identidad", "username", "password", "rol_id"},
// the texts trimmed.
QByteArray registrarMeseroBody(const QString &nombre, const QString &documento, const QString &username,
                               const QString &password, int rolId);
// POST /actualizar_mesero.php: {"id", "nombre", "documento_identidad", "username", "rol_id"}, plus
// "password" only when the trimmed password is not empty (an empty one keeps the stored password).
QByteArray actualizarMeseroBody(const QJsonValue &id, const QString &nombre, const QString &documento,
                                const QString &username, const QString &password, int rolId);
// POST /eliminar_mesero.php: {"id"}.
QByteArray eliminarMeseroBody(const QJsonValue &id);

// --- Siigo accounting link (account service, which keeps the credentials and forwards) ----------
// PUT /siigo.php?action=config: {"username", "access_key", "partner_id", "base_url", "activo": true},
// texts trimmed; an empty partner is sent as "Orvane"; an empty access key asks the service to keep
// the stored one. The result holds the key: callers wipe it (wipe()) once it is sent.
QByteArray siigoConfigBody(const QString &username, const QString &accessKey, const QString &partnerId,
                           const QString &baseUrl);
// The partner id of the link when none is set.
inline constexpr char kPartnerPorDefecto[] = "Orvane";
// POST /siigo.php?action=request: {"method": "GET", "path": path}.
QByteArray siigoRequestBody(const QString &path);

// Overwrites a secret's characters before dropping it, so the text does not linger in freed memory.
void wipe(QString &secret);
void wipe(QByteArray &secret);

// --- Order request (/realizar_pedido), shared by every screen that sends orders ----------------
// One line of a cart: a dish, its unit price when first added, and how many.
struct LineaCarrito {
    QString nombre;
    double precio = 0;
    int cantidad = 1;
};
// One more unit of `nombre`: an existing line grows (its first price stays), else a line is appended.
void agregarLinea(QList<LineaCarrito> &carrito, const QString &nombre, double precio);
// One unit fewer: a quantity above 1 decreases, else the line goes; an unknown name changes nothing.
void quitarLinea(QList<LineaCarrito> &carrito, const QString &nombre);
// Sum of price × quantity.
double totalCarrito(const QList<LineaCarrito> &carrito);
// A price as a JSON number in decimal form: a whole price keeps one decimal (8000 -> "8000.0").
QByteArray precioJson(double precio);
// The /realizar_pedido body, keys in the order request_id, titular, mesa, comentario, items; the
// holder and the comment trimmed.
QByteArray cuerpoPedido(const QString &requestId, const QString &titular, const QString &mesa,
                        const QString &comentario, const QList<LineaCarrito> &carrito);

// --- Replies ------------------------------------------------------------------------------------
// The body as an object; anything else (array, text, broken JSON) gives an empty object.
QJsonObject replyObject(const QByteArray &body);
// Account service: "status" is "ok".
bool statusOk(const QJsonObject &reply);
// The text a screen shows for a reply: "message", else "error", else `fallback`. Blank texts count
// as absent.
QString replyText(const QJsonObject &reply, const QString &fallback);

// --- Session and login exchange -----------------------------------------------------------------

using Sesion = SessionRecord;

struct LoginResult {
    enum Kind {
        Ok,             // 200, "ok", three non-zero ids and a token: `sesion` is valid
        SesionInvalida, // 200, "ok", but an id reads 0 or the token is empty
        NoExiste,       // 200, "no_existe": the user name is not registered
        Rechazado,      // 200, any other "status"; `message` is the reply's "message" (may be empty)
        OtroCodigo,     // any other status code; `status` and `message` as received
        SinConexion,    // the request failed; `message` is the access layer's error text
    };
    Kind kind = SinConexion;
    Sesion sesion;
    int status = 0;
    QString message;
};

// Reads a login reply (status code and body; a body that is not an object reads as empty).
LoginResult leerLogin(int status, const QByteArray &body);
// POST /initses.php through the access layer and read the reply.
QCoro::Task<LoginResult> iniciarSesion(QString username, QString password);
// Stores the session record (token, user, role, restaurant, in that order).
void guardarSesion(const Sesion &sesion);

// --- Company information ------------------------------------------------------------------------
struct EmpresaInfo {
    QString nombre;
    QString correo;
    QString sitioWeb;
    QString telefono;
};

// Each field of the reply, as trimmed text, replaces the current value when it is not empty.
// `conTelefono` false leaves the phone alone (the kitchen reads only the first three). A status
// other than 200 or a body that is not an object changes nothing and returns false.
bool aplicarEmpresaInfo(int status, const QByteArray &body, EmpresaInfo *info, bool conTelefono = true);
// GET /restaurante_info.php and apply it to `actual`; any failure returns `actual` unchanged, and a
// request that failed is logged as `logPrefix` + its error. The result is a copy, so the caller
// checks that its screen is still shown before using it.
QCoro::Task<EmpresaInfo> cargarEmpresaInfo(EmpresaInfo actual, bool conTelefono = true,
                                           QString logPrefix = QStringLiteral("Error cargando empresa: "));

// --- Table list ---------------------------------------------------------------------------------
struct Mesa {
    QString id;     // the key sent in "mesa" fields
    QString nombre; // the label
};

// Text entries give key = label = the text; object entries give "id" and "nombre" as text. Other
// entries, and a reply that is not an array, give nothing.
QList<Mesa> leerMesas(const QJsonValue &reply);
// The readers that require names only: the texts, or nothing when the reply is not an array of
// texts.
std::optional<QStringList> leerNombresMesas(const QJsonValue &reply);

// --- Dish list ----------------------------------------------------------------------------------
struct Plato {
    qint64 id = 0;
    QString nombre;
    double precio = 0; // pesos; a numeric text is accepted, anything else reads 0
    QString categoria;
    bool disponible = true;
};

// The object entries of the reply; other entries, and a reply that is not an array, give nothing.
QList<Plato> leerPlatos(const QJsonValue &reply);

// --- Caches (settings store) --------------------------------------------------------------------
inline constexpr char kCacheMesas[] = "cache_mesas";
inline constexpr char kCachePlatosJson[] = "cache_platos_json";

// After a successful /mesas load: the text form of every entry, in order.
void guardarCacheMesas(const QJsonArray &reply);
// The cached texts (each one a table whose key and label are the text); empty when none.
QStringList leerCacheMesas();
// After a successful /platos load whose reply is an array: that array as JSON text.
void guardarCachePlatos(const QJsonArray &reply);
// The same in two steps: the text (any thread), then storing it (the interface thread; nothing is
// written when the stored text is the same).
QString textoCachePlatos(const QJsonArray &reply);
void guardarTextoCachePlatos(const QString &text);
// The cached array, only when the stored text decodes to one.
std::optional<QJsonArray> leerCachePlatos();
// The stored text as it is, and its decoding (any thread), for decoding it elsewhere.
QString textoGuardadoPlatos();
std::optional<QJsonArray> decodificarCachePlatos(const QString &text);

} // namespace api
