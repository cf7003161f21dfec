/*
 * Shows the orders still waiting to be sent and passes the user's choice to discard or correct one
 * to callbacks supplied by the owner. The outbox's changed signal leads to refresh(), which throws
 * away all rows and builds them again, so a row holds no state that must survive. Clicks carry the
 * order's id rather than the order itself. Discarding first waits for a confirmation, during which
 * the rows or the whole panel may disappear.
 */
#include "app/shared/por_enviar_panel.h"

#include "net/pedido_en_curso.h"
#include "theme/accessible_focus.h"
#include "theme/app_theme.h"
#include "theme/button_role.h"
#include "theme/dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

PorEnviarPanel::PorEnviarPanel(api::PedidosPorEnviar *porEnviar, Acciones acciones, QWidget *parent)
    : QWidget(parent), m_porEnviar(porEnviar), m_acciones(std::move(acciones)) {
    setObjectName(QStringLiteral("porEnviarPanel"));
    // Readers hear the waiting orders as a list, one item per order with its buttons inside.
    accessible::setAccessibleRole(this, QAccessible::List);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    m_titulo = new QLabel;
    m_titulo->setObjectName(QStringLiteral("labelPorEnviar"));
    m_titulo->setFont(OrvaneVisuals::font(TextRole::Label));
    v->addWidget(m_titulo);
    m_filas = new QVBoxLayout;
    m_filas->setSpacing(6);
    v->addLayout(m_filas);
    // A null outbox is accepted: nothing is connected and refresh() treats it as empty, which
    // leaves the panel hidden.
    if (porEnviar)
        connect(porEnviar, &api::PedidosPorEnviar::changed, this, &PorEnviarPanel::refresh);
    refresh();
}

QString PorEnviarPanel::resumen(const api::PedidoPorEnviar &pedido) {
    QStringList platos;
    for (const api::LineaCarrito &linea : pedido.carrito)
        platos << QStringLiteral("%1 x%2").arg(linea.nombre).arg(linea.cantidad);
    const int n = pedido.platos();
    const QString unidades = n == 1 ? QStringLiteral("1 plato") : QStringLiteral("%1 platos").arg(n);
    QString text = pedido.mesa + QStringLiteral(" · ") + pedido.titular.trimmed() + QStringLiteral(" · ") +
                   unidades + QStringLiteral(": ") + platos.join(QStringLiteral(", "));
    // An order without a valid time simply ends after its dishes.
    if (pedido.tomado.isValid())
        text += QStringLiteral(" · ") + pedido.tomado.toString(QStringLiteral("HH:mm"));
    return text;
}

// The row is returned without a parent; adding it to the panel's layout in refresh() gives it one.
QWidget *PorEnviarPanel::fila(const api::PedidoPorEnviar &pedido) {
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("filaPorEnviar"));
    accessible::setAccessibleRole(row, QAccessible::ListItem);
    row->setAccessibleName(resumen(pedido));
    if (!pedido.ultimoError.isEmpty())
        row->setAccessibleDescription(QStringLiteral("Último error: ") + pedido.ultimoError);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titulo = new QLabel(resumen(pedido));
    titulo->setObjectName(QStringLiteral("porEnviarResumen"));
    titulo->setWordWrap(true);
    texts->addWidget(titulo);
    if (!pedido.ultimoError.isEmpty()) {
        auto *error = new QLabel(QStringLiteral("Último error: ") + pedido.ultimoError);
        error->setObjectName(QStringLiteral("porEnviarError"));
        error->setWordWrap(true);
        error->setProperty("role", QStringLiteral("secondary"));
        texts->addWidget(error);
    }
    h->addLayout(texts, 1);
    // Copied because the order lives in a list local to refresh(), which is gone by the time a
    // button is clicked.
    const QString id = pedido.requestId;
    // Needs both a refused order and an owner that can take it back; otherwise the row offers only
    // "Descartar".
    if (pedido.rechazado && m_acciones.corregir) {
        auto *corregir = new QPushButton(QStringLiteral("Corregir"));
        corregir->setObjectName(QStringLiteral("botonCorregirPorEnviar"));
        corregir->setAccessibleName(QStringLiteral("Corregir pedido de ") + pedido.mesa);
        setButtonRole(corregir, ButtonRole::Text);
        connect(corregir, &QPushButton::clicked, this, [this, id] {
            if (m_acciones.corregir)
                m_acciones.corregir(id);
        });
        h->addWidget(corregir, 0, Qt::AlignTop);
    }
    auto *quitar = new QPushButton(QStringLiteral("Descartar"));
    quitar->setObjectName(QStringLiteral("botonDescartarPorEnviar"));
    quitar->setAccessibleName(QStringLiteral("Descartar pedido de ") + pedido.mesa);
    setButtonRole(quitar, ButtonRole::Text);
    // A QCoro task starts at once and runs on after its handle is dropped, so the result can be
    // ignored here.
    connect(quitar, &QPushButton::clicked, this,
            [this, id, mesa = pedido.mesa] { (void)descartar(id, mesa); });
    h->addWidget(quitar, 0, Qt::AlignTop);
    return row;
}

void PorEnviarPanel::refresh() {
    while (QLayoutItem *item = m_filas->takeAt(0)) {
        // Later: the row's own button may be the one being clicked now.
        if (QWidget *row = item->widget()) {
            // Deletion waits for the event loop, and until then a row already out of the layout
            // would still be drawn over the new ones.
            row->hide();
            row->deleteLater();
        }
        // takeAt() hands over the layout item, which must be freed here; deleting it does not
        // delete the row's widget.
        delete item;
    }
    // The outbox is held by a QPointer, so once it is destroyed this reads as an empty list.
    const QList<api::PedidoPorEnviar> pedidos =
        m_porEnviar ? m_porEnviar->pedidos() : QList<api::PedidoPorEnviar>();
    m_titulo->setText(QStringLiteral("Pedidos por enviar: %1").arg(pedidos.size()));
    setAccessibleName(m_titulo->text());
    for (const api::PedidoPorEnviar &pedido : pedidos) {
        QWidget *row = fila(pedido);
        m_filas->addWidget(row);
        row->show(); // a row added to a panel on screen stays hidden otherwise
    }
    setVisible(!pedidos.isEmpty());
}

// The arguments are taken by value because the coroutine outlives the click that started it, and
// references would dangle after the first suspension.
QCoro::Task<> PorEnviarPanel::descartar(QString requestId, QString mesa) {
    // Taken before the wait: the panel may be destroyed while the question is open, so afterwards
    // members are reached only through self, once it has been checked.
    QPointer self(this);
    // Texts built before the await: GCC 12 mishandles temporaries inside a co_await expression.
    const QString titulo = QStringLiteral("Descartar pedido");
    const QString pregunta = QStringLiteral("El pedido de ") + mesa +
                             QStringLiteral(" no se enviará y se borrará de este equipo. ¿Descartarlo?");
    const QString si = QStringLiteral("Descartar");
    const QString no = QStringLiteral("Cancelar");
    const bool ok = co_await dialogs::confirmAsync(this, titulo, pregunta, si, no, true);
    // No row is removed here; the list is rebuilt when the outbox emits changed.
    if (ok && self && self->m_acciones.descartar)
        self->m_acciones.descartar(requestId);
}
