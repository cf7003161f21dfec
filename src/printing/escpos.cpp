#include "printing/escpos.h"

#include "common/installation_settings.h"
#include "common/json_readers.h"
#include "common/money.h"

#include <QJsonArray>
#include <QList>
#include <QRegularExpression>

namespace escpos {

namespace {

constexpr char kInit[] = "\x1B\x40";
constexpr char kCentre[] = "\x1B\x61\x01";
constexpr char kLeft[] = "\x1B\x61\x00";
constexpr char kBoldOn[] = "\x1B\x45\x01";
constexpr char kBoldOff[] = "\x1B\x45\x00";
constexpr char kLarge[] = "\x1D\x21\x11";
constexpr char kTall[] = "\x1D\x21\x01";
constexpr char kNormal[] = "\x1D\x21\x00";
constexpr char kCut[] = "\x1D\x56\x00";
constexpr char kQrModel[] = "\x1D\x28\x6B\x04\x00\x31\x41\x32\x00";
constexpr char kQrSize[] = "\x1D\x28\x6B\x03\x00\x31\x43\x04";
constexpr char kQrLevel[] = "\x1D\x28\x6B\x03\x00\x31\x45\x31";
constexpr char kQrStoreHead[] = "\x1D\x28\x6B";
constexpr char kQrPrint[] = "\x1D\x28\x6B\x03\x00\x31\x51\x30";

// The commands hold NUL bytes, so their length comes from the array, not from strlen.
template <std::size_t N> void put(QByteArray &out, const char (&command)[N]) {
    out.append(command, static_cast<qsizetype>(N - 1));
}

const QString kRegla = QString(kColumnas, QLatin1Char('-'));

// A payload field as text: missing and null take the default, anything else its textual form.
QString textOf(const QJsonValue &value, const QString &def = {}) {
    if (value.isUndefined() || value.isNull())
        return def;
    return json::_readString(value);
}

bool present(const QJsonObject &object, const QString &key) {
    const QJsonValue v = object.value(key);
    return !v.isUndefined() && !v.isNull();
}

bool esNegocioPredeterminado(const QString &name) {
    return name.toUpper() == QLatin1String(kNegocioPredeterminado);
}

class Documento {
public:
    Documento() { m_out.reserve(4096); } // a long bill with its QR fits without regrowing
    void cmd(const QByteArray &bytes) { m_out.append(bytes); }
    template <std::size_t N> void cmd(const char (&command)[N]) { put(m_out, command); }
    void line(const QString &text) {
        m_out.append(_encodeText(text));
        m_out.append('\n');
    }
    void rule() { line(kRegla); }
    void feed(int count) { m_out.append(QByteArray(count, '\n')); }
    QByteArray &bytes() { return m_out; }

private:
    QByteArray m_out;
};

struct Empresa {
    QString nombre;
    QString correo;
    QString web;
};

EscPosResult construir(const QJsonObject &payload, Variante v, const Empresa &pantalla) {
    const bool caja = v == Variante::Caja;

    QList<QJsonObject> items;
    const QJsonValue itemsValue = payload.value(QStringLiteral("items"));
    if (itemsValue.isArray()) {
        const QJsonArray list = itemsValue.toArray();
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (!list.at(i).isObject())
                return {{}, QStringLiteral("Item %1 de la impresion no es un objeto").arg(i + 1)};
            items.append(list.at(i).toObject());
        }
    } else if (!itemsValue.isUndefined() && !itemsValue.isNull()) {
        return {{}, QStringLiteral("Los items de la impresion no son una lista")};
    }
    if (!caja && items.isEmpty())
        return {};

    const bool comanda = textOf(payload.value(QStringLiteral("tipo")), QStringLiteral("ticket")) ==
                         QLatin1String("comanda");
    const QJsonValue empresaValue = payload.value(QStringLiteral("empresa"));
    const QJsonObject empresa = empresaValue.isObject() ? empresaValue.toObject() : QJsonObject{};

    Documento d;
    d.cmd(kInit);
    d.cmd(kCentre);
    d.cmd(kBoldOn);
    d.cmd(kLarge);

    QString nombre = textOf(empresa.value(QStringLiteral("nombre"))).trimmed();
    if (nombre.isEmpty())
        nombre = caja ? pantalla.nombre : QString::fromLatin1(kNegocioPredeterminado);
    if (caja && comanda) {
        for (const QString &l : _brandLines(nombre))
            d.line(l);
    } else if (esNegocioPredeterminado(nombre)) {
        d.line(QStringLiteral("DORVA LUNETA"));
        d.line(QStringLiteral("SAMPIR"));
    } else {
        d.line(nombre);
    }
    d.cmd(kNormal);

    if (comanda) {
        d.line(QStringLiteral("COMANDA"));
        if (caja)
            d.cmd(kNormal);
    }
    d.cmd(kBoldOff);

    if (!comanda) {
        QString web = textOf(empresa.value(QStringLiteral("sitio_web"))).trimmed();
        if (caja) {
            if (web.isEmpty())
                web = pantalla.web;
            d.line(web);
            QString correo = textOf(empresa.value(QStringLiteral("correo"))).trimmed();
            if (correo.isEmpty())
                correo = pantalla.correo;
            if (!correo.isEmpty())
                d.line(correo);
        } else if (!web.isEmpty()) {
            d.line(web);
        }
    }
    d.rule();

    d.cmd(kLeft);
    d.cmd(kBoldOn);
    d.line(QStringLiteral("Mesa: ") + textOf(payload.value(QStringLiteral("mesa"))));
    if (comanda) {
        if (present(payload, QStringLiteral("mesero")))
            d.line(QStringLiteral("Mesero: ") + textOf(payload.value(QStringLiteral("mesero"))));
        if (caja && present(payload, QStringLiteral("mesero_id")))
            d.line(QStringLiteral("ID Mesero: ") + textOf(payload.value(QStringLiteral("mesero_id"))));
        const QString titular = textOf(payload.value(QStringLiteral("titular"))).trimmed();
        if (!titular.isEmpty())
            d.line(QStringLiteral("Titular: ") + titular);
    }
    const QString fecha = textOf(payload.value(QStringLiteral("fecha")));
    if (caja || !fecha.isEmpty())
        d.line(QStringLiteral("Fecha: ") + fecha);
    d.cmd(kBoldOff);
    d.rule();

    if (comanda) {
        const QString comentario = textOf(payload.value(QStringLiteral("comentario")));
        if (!comentario.trimmed().isEmpty()) {
            d.cmd(kBoldOn);
            d.line(QStringLiteral("NOTA:"));
            d.cmd(kBoldOff);
            d.line(caja ? comentario : comentario.trimmed());
            d.rule();
        }
    }

    if (caja) {
        d.cmd(kBoldOn);
        d.line(comanda ? QStringLiteral("ITEM") + QString(34, QLatin1Char(' ')) + QStringLiteral("CANT")
                       : QStringLiteral("ITEM") + QString(25, QLatin1Char(' ')) + QStringLiteral("CANT/TOTAL"));
        d.cmd(kBoldOff);
    }

    for (const QJsonObject &item : std::as_const(items)) {
        QString name = textOf(item.value(QStringLiteral("nombre")));
        if (caja && !present(item, QStringLiteral("nombre")))
            name = textOf(item.value(QStringLiteral("plato")));
        const QString cantidad = textOf(item.value(QStringLiteral("cantidad")), QStringLiteral("1"));
        if (comanda) {
            d.cmd(kBoldOn);
            d.cmd(kLarge);
            d.line(QStringLiteral("x") + cantidad);
            d.cmd(kTall);
            d.line(name.toUpper());
            d.cmd(kNormal);
            d.cmd(kBoldOff);
            d.line({});
        } else {
            d.cmd(kBoldOn);
            d.cmd(kTall);
            d.line(name.toUpper());
            if (caja) {
                d.cmd(kBoldOff);
                d.cmd(kNormal);
            } else {
                d.cmd(kNormal);
                d.cmd(kBoldOff);
            }
            d.line(QStringLiteral("Cantidad: x") + cantidad);
            if (present(item, QStringLiteral("total")))
                d.line(QStringLiteral("Total: ") + money::pesos(json::_toDouble(item.value(QStringLiteral("total")))));
            else
                d.line(caja ? QStringLiteral("Total: ") : QStringLiteral("Total: $0"));
            d.line({});
        }
    }

    if (caja || !comanda)
        d.rule();

    if (!comanda) {
        d.line(QStringLiteral("Subtotal:       ") +
               money::pesos(json::_toDouble(payload.value(QStringLiteral("subtotal")))));
        d.line(QStringLiteral("Servicio (8%):  ") +
               money::pesos(json::_toDouble(payload.value(QStringLiteral("servicio")))));
        if (caja) {
            d.cmd(kBoldOn);
            d.cmd(kLarge);
            d.cmd(kCentre);
        } else {
            d.cmd(kCentre);
            d.cmd(kBoldOn);
            d.cmd(kLarge);
        }
        d.line(QStringLiteral("TOTAL"));
        d.line(money::pesos(json::_toDouble(payload.value(QStringLiteral("total")))));
        d.cmd(kNormal);
        d.cmd(kBoldOff);

        const QJsonValue qrValue = payload.value(QStringLiteral("qr"));
        if (qrValue.isObject() && present(qrValue.toObject(), QStringLiteral("data"))) {
            QString data = textOf(qrValue.toObject().value(QStringLiteral("data")));
            if (!caja)
                data = data.trimmed();
            if (!data.isEmpty()) {
                d.rule();
                d.line(QStringLiteral("Escanea para pagar"));
                QString error;
                if (!_addQr(d.bytes(), data, v, &error))
                    return {{}, error};
            }
        }
    }

    d.cmd(kCentre);
    d.rule();
    d.line(comanda ? QStringLiteral("FIN COMANDA") : QStringLiteral("GRACIAS POR SU VISITA"));
    d.feed(caja ? 9 : 4);
    d.cmd(kCut);
    return {d.bytes(), {}};
}

} // namespace

namespace {

// The twelve folded letters; every other character is returned unchanged.
char16_t fold(char16_t c) {
    switch (c) {
    case u'á': return u'a';
    case u'é': return u'e';
    case u'í': return u'i';
    case u'ó': return u'o';
    case u'ú': return u'u';
    case u'Á': return u'A';
    case u'É': return u'E';
    case u'Í': return u'I';
    case u'Ó': return u'O';
    case u'Ú': return u'U';
    case u'ñ': return u'n';
    case u'Ñ': return u'N';
    default: return c;
    }
}

} // namespace

QString _safeText(const QString &text) {
    QString out = text;
    for (QChar &c : out)
        c = QChar(fold(c.unicode()));
    return out;
}

QByteArray _encodeText(const QString &text) {
    QByteArray out(text.size(), Qt::Uninitialized);
    char *p = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = fold(text.at(i).unicode());
        // A character beyond the BMP is one character, and one "?", though Qt stores two units.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        *p++ = c <= 0xFF ? static_cast<char>(c) : '?';
    }
    out.truncate(p - out.data());
    return out;
}

bool _addQr(QByteArray &buffer, const QString &data, Variante variante, QString *error) {
    QByteArray bytes(data.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char16_t c = fold(data.at(i).unicode());
        if (c > 0xFF) {
            if (error)
                *error = QStringLiteral("El codigo QR contiene caracteres que la impresora no puede codificar");
            return false;
        }
        bytes[i] = static_cast<char>(c);
    }
    if (variante == Variante::Monitor)
        put(buffer, kCentre);
    put(buffer, kQrModel);
    put(buffer, kQrSize);
    put(buffer, kQrLevel);
    const qsizetype length = bytes.size() + 3;
    put(buffer, kQrStoreHead);
    buffer.append(static_cast<char>(length % 256));
    buffer.append(static_cast<char>((length / 256) % 256));
    buffer.append("\x31\x50\x30", 3);
    buffer.append(bytes);
    put(buffer, kQrPrint);
    return true;
}

QStringList _brandLines(const QString &businessName) {
    QString name = businessName.trimmed();
    if (name.isEmpty())
        name = QString::fromLatin1(kNegocioPredeterminado);
    if (esNegocioPredeterminado(name))
        return {QStringLiteral("DORVA LUNETA"), QStringLiteral("SAMPIR")};
    static const QRegularExpression gap(QStringLiteral("\\s{2,}"));
    return name.split(gap, Qt::SkipEmptyParts);
}

EscPosResult _crearEscPos(const QJsonObject &payload) { return construir(payload, Variante::Monitor, {}); }

EscPosResult _crearEscPosDesdePayload(const QJsonObject &payload, const QString &companyName,
                                      const QString &email, const QString &web) {
    return construir(payload, Variante::Caja, {companyName, email, web});
}

QString _marcaTiempo(const QDateTime &now) {
    // Qt keeps milliseconds only, so the microsecond digits that follow when non-zero never do.
    return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

EscPosResult crearEscPosPruebaSistema() {
    return crearEscPosPruebaSistema(QDateTime::currentDateTime(), InstallationSettings::current().defaultWeb);
}

EscPosResult crearEscPosPruebaSistema(const QDateTime &now, const QString &web) {
    const QJsonObject payload{
        {QStringLiteral("tipo"), QStringLiteral("ticket")},
        {QStringLiteral("mesa"), QStringLiteral("mesa_prueba")},
        {QStringLiteral("fecha"), _marcaTiempo(now)},
        {QStringLiteral("empresa"),
         QJsonObject{{QStringLiteral("nombre"), QString::fromLatin1(kNegocioPredeterminado)},
                     {QStringLiteral("sitio_web"), web}}},
        {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("nombre"), QStringLiteral("Prueba caja")},
                                                         {QStringLiteral("cantidad"), 1},
                                                         {QStringLiteral("total"), 1000}}}},
        {QStringLiteral("subtotal"), 1000},
        {QStringLiteral("servicio"), 80},
        {QStringLiteral("total"), 1080},
    };
    return _crearEscPos(payload);
}

QByteArray crearPaginaPruebaImpresora() { return crearPaginaPruebaImpresora(QDateTime::currentDateTime()); }

QByteArray crearPaginaPruebaImpresora(const QDateTime &now) {
    Documento d;
    d.cmd(kInit);
    d.cmd(kCentre);
    d.cmd(kBoldOn);
    d.line(QStringLiteral("ORVANE"));
    d.cmd(kBoldOff);
    d.line(QStringLiteral("Prueba impresora predeterminada"));
    d.bytes().append(_encodeText(_marcaTiempo(now)));
    d.feed(3);
    d.cmd(kCut);
    return d.bytes();
}

} // namespace escpos
