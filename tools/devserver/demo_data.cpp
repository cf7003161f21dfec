#include "devserver/demo_data.h"

#include <QDate>
#include <QDateTime>

DemoData DemoData::seed() {
    DemoData d;
    d.restaurante = QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Dorva Luneta Sampir")},
                                {QStringLiteral("correo"), QStringLiteral("contacto@dorvaluneta.example")},
                                {QStringLiteral("sitio_web"), QStringLiteral("www.dorvaluneta.example")},
                                {QStringLiteral("telefono"), QStringLiteral("601 555 0100")}};
    // Older accounts were stored with their document as it was typed, dots and all.
    d.accounts = {
        {1, QStringLiteral("admin"), QStringLiteral("admin123"), QStringLiteral("Ana Administradora"), 1, 1,
         QStringLiteral("1010")},
        {2, QStringLiteral("caja"), QStringLiteral("caja123"), QStringLiteral("Carlos Caja"), 2, 1,
         QStringLiteral("2020")},
        {3, QStringLiteral("mesero"), QStringLiteral("mesero123"), QStringLiteral("Marta Mesera"), 3, 1,
         QStringLiteral("3030")},
        {4, QStringLiteral("cocina"), QStringLiteral("cocina123"), QStringLiteral("Camilo Cocina"), 4, 1,
         QStringLiteral("4040")},
        {5, QStringLiteral("mesero2"), QStringLiteral("mesero123"), QStringLiteral("Mateo Mesero"), 3, 1,
         QStringLiteral("5050")},
        {6, QStringLiteral("sofia.restrepo"), QStringLiteral("mesero123"), QStringLiteral("Sofía Restrepo"),
         3, 1, QStringLiteral("1036654321")},
        {7, QStringLiteral("julian.cardenas"), QStringLiteral("mesero123"), QStringLiteral("Julián Cárdenas"),
         3, 1, QStringLiteral("1020458877")},
        {8, QStringLiteral("valentina.caja"), QStringLiteral("caja123"), QStringLiteral("Valentina Ospina"),
         2, 1, QStringLiteral("43.912.555")},
    };
    for (int i = 1; i <= 12; ++i)
        d.mesas << QStringLiteral("Mesa %1").arg(i);
    d.mesas << QStringLiteral("Barra") << QStringLiteral("Terraza 1") << QStringLiteral("Terraza 2");

    // Food is "Comida", the kitchen's default category, so that a waiter's order reaches the kitchen
    // printer without setting the kitchen up first; desserts show a category the cook may add.
    struct P {
        const char *nombre;
        double precio;
        const char *categoria;
        bool disponible;
    };
    const P platos[] = {
        {"Bandeja paisa", 32000, "Comida", true},
        {"Ajiaco santafereño", 28000, "Comida", true},
        {"Sancocho de gallina", 26000, "Comida", true},
        {"Churrasco", 42000, "Comida", true},
        {"Mojarra frita", 36000, "Comida", true},
        {"Arroz con pollo", 24000, "Comida", true},
        {"Empanadas (3)", 9000, "Comida", true},
        {"Patacones con hogao", 12000, "Comida", true},
        {"Arepa de choclo", 8000, "Comida", true},
        {"Limonada de coco", 9500, "Bebidas", true},
        {"Jugo de lulo", 7000, "Bebidas", true},
        {"Piña colada", 14000, "Bebidas", true},
        {"Cerveza", 8000, "Bebidas", true},
        {"Tinto", 3000, "Bebidas", true},
        {"Postre de natas", 9000, "Postres", true},
        {"Crème brûlée", 12000, "Postres", false},
    };
    int id = 1;
    for (const P &p : platos)
        d.platos.append(QJsonObject{{QStringLiteral("id"), id++},
                                    {QStringLiteral("nombre"), QString::fromUtf8(p.nombre)},
                                    {QStringLiteral("precio"), p.precio},
                                    {QStringLiteral("categoria"), QString::fromUtf8(p.categoria)},
                                    {QStringLiteral("disponible"), p.disponible}});

    d.pedidos[QStringLiteral("Mesa 1")] = {
        {QStringLiteral("Bandeja paisa"), 32000, 2, QStringLiteral("Familia Rojas"),
         QStringLiteral("Marta Mesera")},
        {QStringLiteral("Limonada de coco"), 9500, 2, QStringLiteral("Familia Rojas"),
         QStringLiteral("Marta Mesera")},
    };
    d.pedidos[QStringLiteral("Mesa 4")] = {
        {QStringLiteral("Ajiaco santafereño"), 28000, 1, QStringLiteral("Laura Gómez"),
         QStringLiteral("Mateo Mesero")},
        {QStringLiteral("Jugo de lulo"), 7000, 1, QStringLiteral("Laura Gómez"),
         QStringLiteral("Mateo Mesero")},
    };
    // An open account on two tables, and a table shared by two holders.
    d.pedidos[QStringLiteral("Terraza 1")] = {
        {QStringLiteral("Sancocho de gallina"), 26000, 2, QStringLiteral("Carlos Ruiz"),
         QStringLiteral("Marta Mesera")},
        {QStringLiteral("Cerveza"), 8000, 3, QStringLiteral("Carlos Ruiz"), QStringLiteral("Marta Mesera")},
        {QStringLiteral("Patacones con hogao"), 12000, 1, QStringLiteral("Familia Rojas"),
         QStringLiteral("Marta Mesera")},
        {QStringLiteral("Cerveza"), 8000, 1, QStringLiteral("Carlos Ruiz"), QStringLiteral("Mateo Mesero")},
    };

    // Stock as a real server keeps it: weighed quantities are binary fractions on the wire (2.3
    // arrives as 2.29999...), and a comment nobody wrote is null. One comment runs past what the
    // form lets a user type, as older records do.
    struct I {
        const char *nombre;
        double cantidad;
        const char *unidad;
        double minimo;
        double costo;
        const char *comentario;
    };
    const I inventario[] = {
        {"Arroz", 25.4, "kg", 10, 4200, "Bodega seca"},
        {"Frijol", 8.2, "kg", 10, 7800, "Cargamanto rojo"},
        {"Carne de res", 14.35, "kg", 8, 32000,
         "Cuarto frío; revisar fecha de vencimiento y temperatura al recibir, "
         "y rotar primero lo más antiguo antes de abrir un bulto nuevo"},
        {"Pollo", 2.3, "kg", 8, 14000, nullptr},
        {"Plátano", 40, "und", 20, 900, "Verde y maduro"},
        {"Limón", 60, "und", 30, 300, nullptr},
        {"Coco (leche)", 3.7, "l", 5, 12000, "Lata de 400 ml"},
        {"Lulo", 12, "und", 10, 1200, nullptr},
    };
    id = 1;
    for (const I &i : inventario)
        d.inventario.append(QJsonObject{
            {QStringLiteral("id"), id++},
            {QStringLiteral("nombre"), QString::fromUtf8(i.nombre)},
            {QStringLiteral("cantidad"), i.cantidad},
            {QStringLiteral("comentario"),
             i.comentario ? QJsonValue(QString::fromUtf8(i.comentario)) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("unidad"), QString::fromUtf8(i.unidad)},
            {QStringLiteral("stock_minimo"), i.minimo},
            {QStringLiteral("costo_unitario"), i.costo}});
    // Recipes carry the dish by name and the product by id and name as the administration page
    // reads them, next to the older id-only keys; the quantity per dish is a number (0.2 and 0.15
    // arrive as the doubles nearest them).
    const QString plato1 = d.platos.first().toObject().value(QStringLiteral("nombre")).toString();
    d.recetas.append(QJsonObject{{QStringLiteral("id"), 1},
                                 {QStringLiteral("plato_id"), 1},
                                 {QStringLiteral("producto_id"), 3},
                                 {QStringLiteral("cantidad"), 0.2},
                                 {QStringLiteral("plato_nombre"), plato1},
                                 {QStringLiteral("inventario_id"), 3},
                                 {QStringLiteral("inventario_nombre"), QStringLiteral("Carne de res")},
                                 {QStringLiteral("cantidad_por_plato"), 0.2},
                                 {QStringLiteral("activo"), true}});
    d.recetas.append(QJsonObject{{QStringLiteral("id"), 2},
                                 {QStringLiteral("plato_id"), 1},
                                 {QStringLiteral("producto_id"), 2},
                                 {QStringLiteral("cantidad"), 0.15},
                                 {QStringLiteral("plato_nombre"), plato1},
                                 {QStringLiteral("inventario_id"), 2},
                                 {QStringLiteral("inventario_nombre"), QStringLiteral("Frijol")},
                                 {QStringLiteral("cantidad_por_plato"), 0.15},
                                 {QStringLiteral("activo"), true}});

    // Closed accounts of the last month and of today, a few a day, each with its dishes; the
    // amounts follow the menu (subtotal = sum of the lines, total with the 8 % service, which
    // leaves the rounding noise a real server sends: 28000 * 1.08 is 30240.000000000004). Dates
    // carry the time of the close; an account closed without a holder has a null one.
    const QDate today = QDate::currentDate();
    const QStringList titulares = {QStringLiteral("Familia Pérez"), QStringLiteral("Cliente general"),
                                   QStringLiteral("Andrés Gómez"), QStringLiteral("Oficina Nativa"),
                                   QStringLiteral("Lucía Restrepo")};
    id = 1;
    for (int day = 29; day >= 0; --day) {
        const QDate date = today.addDays(-day);
        // Busier weekends, as in a real month: Friday and Saturday nights, then Sunday lunch.
        const int weekday = date.dayOfWeek();
        const int count = day == 0 ? 6 : weekday >= 5 ? (weekday == 7 ? 4 : 5) + day % 2 : 2 + day % 2;
        for (int k = 0; k < count; ++k) {
            QJsonArray items;
            double subtotal = 0;
            const int lineas = 1 + (day + k) % 3;
            for (int l = 0; l < lineas; ++l) {
                const QJsonObject plato = d.platos.at((day * 5 + k * 3 + l * 7) % d.platos.size()).toObject();
                const int cantidad = 1 + (day + k + l) % 3;
                const double linea = plato.value(QStringLiteral("precio")).toDouble() * cantidad;
                subtotal += linea;
                items.append(QJsonObject{{QStringLiteral("nombre"), plato.value(QStringLiteral("nombre"))},
                                         {QStringLiteral("cantidad"), cantidad},
                                         {QStringLiteral("total"), linea}});
            }
            const QString hora =
                QStringLiteral("%1:%2:00").arg(12 + k).arg(5 + k * 7, 2, 10, QLatin1Char('0'));
            const QString cuando = QString(date.toString(Qt::ISODate) + QLatin1Char(' ') + hora);
            d.ventas.append(QJsonObject{
                {QStringLiteral("id"), id++},
                {QStringLiteral("mesa"), d.mesas.at((day + k) % d.mesas.size())},
                {QStringLiteral("titular"), (day + k) % 7 == 4
                                                ? QJsonValue(QJsonValue::Null)
                                                : QJsonValue(titulares.at((day + k) % titulares.size()))},
                {QStringLiteral("mesero"),
                 k % 2 ? QStringLiteral("Mateo Mesero") : QStringLiteral("Marta Mesera")},
                {QStringLiteral("items"), items},
                {QStringLiteral("subtotal"), subtotal},
                {QStringLiteral("total"), subtotal * 1.08},
                {QStringLiteral("fecha"), cuando},
                {QStringLiteral("created_at"), cuando},
            });
        }
    }

    // Print jobs: a comanda awaiting the cook, one the cook authorized (a drink in it stays off the
    // kitchen ticket), a bill for the cash desk, and yesterday's printed comanda for the history.
    auto item = [](const char *nombre, int cantidad, const char *categoria) {
        return QJsonObject{{QStringLiteral("nombre"), QString::fromUtf8(nombre)},
                           {QStringLiteral("cantidad"), cantidad},
                           {QStringLiteral("categoria"), QString::fromUtf8(categoria)}};
    };
    auto comanda = [](const QString &mesa, const QString &mesero, const QJsonArray &items) {
        return QJsonObject{{QStringLiteral("tipo"), QStringLiteral("comanda")},
                           {QStringLiteral("mesa"), mesa},
                           {QStringLiteral("mesero"), mesero},
                           {QStringLiteral("items"), items}};
    };
    d.nextId = 1;
    d.encolarPrintJob(QStringLiteral("cocina"),
                      comanda(QStringLiteral("Mesa 1"), QStringLiteral("Marta Mesera"),
                              {item("Bandeja paisa", 2, "Comida")}),
                      false);
    d.encolarPrintJob(QStringLiteral("cocina"),
                      comanda(QStringLiteral("Mesa 4"), QStringLiteral("Mateo Mesero"),
                              {item("Ajiaco santafereño", 1, "Comida"), item("Jugo de lulo", 1, "Bebidas")}));
    d.encolarPrintJob(
        QStringLiteral("caja"),
        QJsonObject{{QStringLiteral("tipo"), QStringLiteral("ticket")},
                    {QStringLiteral("mesa"), QStringLiteral("Mesa 1")},
                    {QStringLiteral("empresa"), d.restaurante},
                    {QStringLiteral("items"),
                     QJsonArray{QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Bandeja paisa")},
                                            {QStringLiteral("cantidad"), 2},
                                            {QStringLiteral("total"), 64000}},
                                QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Limonada de coco")},
                                            {QStringLiteral("cantidad"), 2},
                                            {QStringLiteral("total"), 19000}}}},
                    {QStringLiteral("subtotal"), 83000},
                    {QStringLiteral("servicio"), 6640},
                    {QStringLiteral("total"), 89640}});
    const qint64 ayer = d.encolarPrintJob(
        QStringLiteral("cocina"),
        comanda(QStringLiteral("Mesa 7"), QStringLiteral("Marta Mesera"), {item("Churrasco", 1, "Comida")}));
    QJsonObject impreso = d.printJobs.at(d.printJobIndex(ayer)).toObject();
    impreso.insert(QStringLiteral("estado"), QStringLiteral("impreso"));
    const QString yesterday = today.addDays(-1).toString(Qt::ISODate);
    impreso.insert(QStringLiteral("created_at"), QString(yesterday + QStringLiteral(" 20:10:00")));
    impreso.insert(QStringLiteral("printed_at"), QString(yesterday + QStringLiteral(" 20:11:00")));
    d.printJobs.replace(d.printJobIndex(ayer), impreso);
    d.nextId = 1000;
    return d;
}

// Ignores case and returns nullptr when nothing matches. The pointer leads into the accounts list,
// so it must not be kept across a change of that list.
const DemoAccount *DemoData::account(const QString &username) const {
    for (const DemoAccount &a : accounts)
        if (a.username.compare(username, Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

// Same lifetime rule as the lookup by name: the result points into the list, and is nullptr for an
// unknown id.
const DemoAccount *DemoData::account(int id) const {
    for (const DemoAccount &a : accounts)
        if (a.id == id)
            return &a;
    return nullptr;
}

// Compares fecha with the start of the stored text, so a full date selects one day and a year with
// its month selects that month. An empty fecha returns the whole list.
QJsonArray DemoData::ventasDelDia(const QString &fecha) const {
    QJsonArray out;
    for (const QJsonValue &v : ventas) {
        if (fecha.isEmpty() || v.toObject().value(QStringLiteral("fecha")).toString().startsWith(fecha))
            out.append(v);
    }
    return out;
}

// The id arrives as text while the seeded ids are numbers, so each stored id is compared in both
// forms. Returns -1 when there is no match.
qsizetype DemoData::ventaIndex(const QString &id) const {
    for (qsizetype i = 0; i < ventas.size(); ++i) {
        const QJsonValue v = ventas.at(i).toObject().value(QStringLiteral("id"));
        if (QString::number(v.toInteger()) == id || v.toString() == id)
            return i;
    }
    return -1;
}

// The name must match exactly, including case and accents. An unknown dish gives an empty object,
// whose fields then read as undefined.
QJsonObject DemoData::plato(const QString &nombre) const {
    for (const QJsonValue &p : platos)
        if (p.toObject().value(QStringLiteral("nombre")).toString() == nombre)
            return p.toObject();
    return {};
}

void DemoData::tomarPedido(const QString &requestId, const QString &mesa, const QString &titular,
                           const QString &comentario, const QList<OrderItem> &items, const QString &mesero,
                           bool *duplicate) {
    *duplicate = !requestId.isEmpty() && requestIds.contains(requestId);
    if (*duplicate)
        return;
    if (!requestId.isEmpty())
        requestIds.insert(requestId);
    QJsonArray comanda;
    for (const OrderItem &item : items) {
        pedidos[mesa].append({item.nombre, item.precio, item.cantidad, titular, mesero});
        comanda.append(QJsonObject{
            {QStringLiteral("nombre"), item.nombre},
            {QStringLiteral("cantidad"), item.cantidad},
            {QStringLiteral("categoria"), plato(item.nombre).value(QStringLiteral("categoria"))}});
    }
    encolarPrintJob(QStringLiteral("cocina"),
                    QJsonObject{{QStringLiteral("tipo"), QStringLiteral("comanda")},
                                {QStringLiteral("mesa"), mesa},
                                {QStringLiteral("fecha"), QDateTime::currentDateTime().toString(
                                                              QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                                {QStringLiteral("mesero"), mesero},
                                {QStringLiteral("titular"), titular},
                                {QStringLiteral("comentario"), comentario},
                                {QStringLiteral("items"), comanda}},
                    autorizarComandas);
}

// Takes one unit of a dish off a table. Returns false, with nothing changed, when the table has no
// open account or no line with that dish.
bool DemoData::disminuirPedido(const QString &mesa, const QString &nombre) {
    auto it = pedidos.find(mesa);
    if (it == pedidos.end())
        return false;
    // A reference to the stored list, so the changes below reach the table itself; it is no longer
    // valid once the entry is erased.
    QList<DemoOrderLine> &lines = *it;
    // From the end, so the newest line gives up its unit first. On the seeded Terraza 1 a Cerveza
    // comes off the last line, which has one, before the line with three.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        if (lines[i].nombre != nombre || lines[i].cantidad <= 0)
            continue;
        // A line that reaches zero is removed, and a table whose last line goes loses its entry.
        // The loop returns right after, because index and iterator no longer hold.
        if (--lines[i].cantidad == 0)
            lines.removeAt(i);
        if (lines.isEmpty())
            pedidos.erase(it);
        return true;
    }
    return false;
}

// One object per line, without merging equal dishes: the seeded Terraza 1 gives four, two of them
// Cerveza with 24000 and 8000. An unknown table gives an empty array and no new entry.
QJsonArray DemoData::pedidosMesa(const QString &mesa) const {
    QJsonArray out;
    for (const DemoOrderLine &line : pedidos.value(mesa))
        out.append(QJsonObject{{QStringLiteral("plato"), line.nombre},
                               {QStringLiteral("cantidad"), line.cantidad},
                               {QStringLiteral("total_precio"), line.precio * line.cantidad},
                               {QStringLiteral("titulares"), line.titular}});
    return out;
}

// Adds up the lines of a dish across holders and waiters: Cerveza on the seeded Terraza 1 gives 3
// + 1 = 4. An unknown table or dish gives 0.
int DemoData::unidades(const QString &mesa, const QString &nombre) const {
    int n = 0;
    for (const DemoOrderLine &line : pedidos.value(mesa))
        if (line.nombre == nombre)
            n += line.cantidad;
    return n;
}

qint64 DemoData::encolarPrintJob(const QString &destino, const QJsonObject &payload, bool autorizado) {
    const qint64 id = nextId++;
    printJobs.append(QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("destino"), destino},
        {QStringLiteral("estado"), QStringLiteral("pendiente")},
        {QStringLiteral("autorizado"), autorizado},
        {QStringLiteral("created_at"),
         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
        {QStringLiteral("mesa"), payload.value(QStringLiteral("mesa"))},
        {QStringLiteral("payload"), payload},
    });
    return id;
}

// Returns a position, or -1 for an unknown id. A position stays right only while no earlier job is
// removed from the array.
qsizetype DemoData::printJobIndex(qint64 id) const {
    for (qsizetype i = 0; i < printJobs.size(); ++i)
        if (printJobs.at(i).toObject().value(QStringLiteral("id")).toInteger() == id)
            return i;
    return -1;
}

QJsonArray DemoData::listarPrintJobs(const QString &destino, const QString &estado) const {
    QJsonArray out;
    for (const QJsonValue &v : printJobs) {
        const QJsonObject job = v.toObject();
        if (job.value(QStringLiteral("destino")).toString() != destino)
            continue;
        const QString actual = job.value(QStringLiteral("estado")).toString();
        const bool autorizado =
            destino != QLatin1String("cocina") || job.value(QStringLiteral("autorizado")).toBool();
        // The kitchen's own listing (no estado) is what awaits the cook: not yet authorized, or
        // authorized and handed back after a failed print.
        const bool esperaCocina = !autorizado || job.value(QStringLiteral("liberado")).toBool();
        const bool listed =
            estado.isEmpty()
                ? actual == QLatin1String("pendiente") && (destino != QLatin1String("cocina") || esperaCocina)
                : actual == estado && (estado != QLatin1String("pendiente") || autorizado);
        if (listed)
            out.append(job);
    }
    return out;
}

// Walks backwards so that the latest queued job comes first. An empty argument turns its filter
// off. The state is not looked at, so pending jobs appear next to printed ones.
QJsonArray DemoData::historialPrintJobs(const QString &destino, const QString &fecha) const {
    QJsonArray out;
    for (qsizetype i = printJobs.size() - 1; i >= 0; --i) {
        const QJsonObject job = printJobs.at(i).toObject();
        if (!destino.isEmpty() && job.value(QStringLiteral("destino")).toString() != destino)
            continue;
        if (!fecha.isEmpty() && !job.value(QStringLiteral("created_at")).toString().startsWith(fecha))
            continue;
        out.append(job);
    }
    return out;
}
