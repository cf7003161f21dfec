/*
 * Lets the user switch LAN mode and edit the local server's address in one dialog with a short and
 * a full form. The constructor builds the controls from the form and the search permission, then
 * loads the stored values. In the full form a permitted user can start buscarServidores(), which
 * awaits a network scan, lists the hits as rows and puts the first one in the field. Both the scan
 * and the rows only change the field; guardar() is what stores it and accepts the dialog. The two
 * functions at the end open the dialog and report whether it was accepted.
 */
#include "app/shared/local_server_dialog.h"

#include "common/installation_settings.h"
#include "common/theme_state.h"
#include "net/secure_http.h"
#include "theme/app_theme.h"
#include "theme/button_role.h"
#include "theme/icons.h"
#include "theme/spinner.h"
#include "theme/toast.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kRowHeight = 48;

QLabel *secondaryLabel(const QString &text) {
    auto *label = new QLabel(text);
    label->setProperty("role", QStringLiteral("secondary"));
    // Wrapping lets a long sentence grow downwards inside the dialog's fixed width.
    label->setWordWrap(true);
    return label;
}

// Dialog width for a surface of `surface` pixels, never wider than the window that asked.
int dialogWidth(const OrvaneDialog *dialog, int surface) {
    // A rounded dialog needs 24 extra pixels on both sides of its surface. A surface of 520
    // becomes 568; over a window 400 wide it is reduced to 384, and the floor of 300 applies once
    // the window is narrower than 316.
    const int margin = dialog->isRounded() ? 24 : 0;
    int width = surface + 2 * margin;
    if (const QWidget *window = dialog->parentWidget())
        width = qMin(width, qMax(300, window->width() - 16));
    return width;
}

} // namespace

// The address is handed to the base class as the button's text, which paintFace() reads back
// through text(). Theme colours are looked up during painting, so a theme change needs just a
// repaint.
ServidorEncontradoRow::ServidorEncontradoRow(const QString &address, QWidget *parent)
    : TapButton(address, parent) {
    setFaceRadius(14);
    setHoverScale(TapButton::kShellHoverScale);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    connect(&ThemeState::current(), &ThemeState::changed, this, qOverload<>(&QWidget::update));
}

QSize ServidorEncontradoRow::sizeHint() const {
    return {360, kRowHeight};
}

void ServidorEncontradoRow::paintFace(QPainter &p, const QRectF &rect) {
    const bool dark = ThemeState::current().dark();
    paintDecorationBody(p, rect, OrvaneVisuals::glass(dark, false, false, 14));
    const qreal icon = 22;
    const QRectF left(rect.left() + 12, rect.center().y() - icon / 2, icon, icon);
    icons::paint(p, left, QStringLiteral("dns"), OrvaneVisuals::mint());
    const QRectF chevron(rect.right() - 12 - icon, rect.center().y() - icon / 2, icon, icon);
    icons::paint(p, chevron, QStringLiteral("chevron_right"), OrvaneVisuals::textSecondary(dark));
    QFont f = font();
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(OrvaneVisuals::textPrimary(dark));
    // The text runs between the two icons with 10 pixels free on each side. On a face 360 wide the
    // left icon ends at 34 and the chevron starts at 326, which leaves 272 pixels from x 44.
    const QRectF text(left.right() + 10, rect.top(), chevron.left() - left.right() - 20, rect.height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetricsF(f).elidedText(this->text(), Qt::ElideMiddle, text.width()));
}

// The permission is combined with the form, so the short form drops it. m_search, m_spinner,
// m_foundBox and m_foundRows are created only when m_maySearch holds and stay null otherwise; code
// that uses them depends on that flag or on a null check.
ServidorLocalDialog::ServidorLocalDialog(QWidget *owner, Form form, bool maySearch)
    : OrvaneDialog(owner, QStringLiteral("Servidor local")), m_form(form),
      m_maySearch(form == Form::Full && maySearch), m_owner(owner) {
    setObjectName(QStringLiteral("servidorLocalDialog"));
    const bool full = form == Form::Full;
    const InstallationSettings &inst = InstallationSettings::current();
    auto *body = qobject_cast<QVBoxLayout *>(this->body()->layout());

    m_lan = new QCheckBox(full ? QStringLiteral("Modo LAN activo") : QStringLiteral("Usar modo LAN"));
    m_lan->setObjectName(QStringLiteral("switchModoLan"));
    body->addWidget(m_lan);
    body->addWidget(
        secondaryLabel(full ? QStringLiteral("Si internet falla, Orvane intenta conectar directo a Zelto.")
                            : QStringLiteral("Permite conectar con Zelto dentro del modem.")));

    const QString label =
        full ? QStringLiteral("URL LAN de Zelto") : QStringLiteral("URL del servidor Zelto");
    auto *caption = secondaryLabel(label);
    body->addSpacing(4);
    body->addWidget(caption);
    m_address = new QLineEdit;
    m_address->setObjectName(QStringLiteral("fieldUrlServidor"));
    m_address->setAccessibleName(label);
    // A placeholder is not content: with nothing typed, address() is empty and guardar() passes an
    // empty string on, not this default.
    m_address->setPlaceholderText(inst.defaultLocalBase());
    caption->setBuddy(m_address);
    body->addWidget(m_address);

    if (full) {
        auto *note =
            new QLabel(m_maySearch ? QStringLiteral("Usa la IP del equipo si el nombre ") +
                                         inst.localHostName + QStringLiteral(" no responde.")
                                   : QStringLiteral("Solo administradores pueden buscar servidores; puedes "
                                                    "escribir la IP manualmente."));
        note->setObjectName(QStringLiteral("notaServidor"));
        note->setProperty("role", QStringLiteral("secondary"));
        note->setWordWrap(true);
        QFont small = note->font();
        small.setPixelSize(12);
        note->setFont(small);
        body->addWidget(note);
    }

    if (m_maySearch) {
        m_search = new QPushButton(QStringLiteral("Buscar servidores en la red"));
        m_search->setObjectName(QStringLiteral("buscarServidoresButton"));
        m_search->setCursor(Qt::PointingHandCursor);
        setButtonRole(m_search, ButtonRole::Secondary);
        // Keeps Enter in the address field from being taken as a press of this button and starting
        // a scan.
        m_search->setAutoDefault(false);
        // The progress ring sits where the magnifier was while a scan runs.
        auto *inside = new QHBoxLayout(m_search);
        // The layout is installed on the button itself, so the spinner is drawn over its left end
        // and the button's own text and icon are unaffected.
        inside->setContentsMargins(14, 0, 0, 0);
        m_spinner = new Spinner(16);
        m_spinner->hide();
        inside->addWidget(m_spinner, 0, Qt::AlignVCenter);
        inside->addStretch(1);
        body->addSpacing(4);
        body->addWidget(m_search);
        // The returned task is dropped on purpose; the coroutine runs on by itself and checks
        // whether the dialog still exists when it resumes.
        connect(m_search, &QPushButton::clicked, this, [this] { (void)buscarServidores(); });

        m_foundBox = new QWidget;
        auto *found = new QVBoxLayout(m_foundBox);
        found->setContentsMargins(0, 4, 0, 0);
        found->setSpacing(8);
        auto *heading = new QLabel(QStringLiteral("Servidores disponibles"));
        heading->setObjectName(QStringLiteral("servidoresDisponibles"));
        QFont bold = heading->font();
        bold.setWeight(QFont::Bold);
        heading->setFont(bold);
        found->addWidget(heading);
        m_foundRows = new QVBoxLayout;
        m_foundRows->setSpacing(8);
        found->addLayout(m_foundRows);
        m_foundBox->hide();
        body->addWidget(m_foundBox);
        // Gives the button its idle state, including the magnifier icon, which was not set when it
        // was created.
        showSearching();
    }

    addButton(QStringLiteral("Cancelar"), OrvaneDialog::Reject, QStringLiteral("dialogCancel"));
    QPushButton *save =
        addButton(QStringLiteral("Guardar"), OrvaneDialog::Accept, QStringLiteral("dialogConfirm"));
    // Without this, the accept connection would close the dialog on its own; guardar() has to
    // store the values first and then accepts.
    QObject::disconnect(save, &QPushButton::clicked, this, &QDialog::accept);
    connect(save, &QPushButton::clicked, this, &ServidorLocalDialog::guardar);

    // The stored values; until the store has answered the switch shows on and the field is empty.
    m_lan->setChecked(secure_http::getLocalApiEnabled());
    m_address->setText(secure_http::getLocalApiBaseUrl());
    setFixedWidth(dialogWidth(this, full ? kFullWidth : kShortWidth));
}

bool ServidorLocalDialog::lanMode() const {
    return m_lan->isChecked();
}

QString ServidorLocalDialog::address() const {
    return m_address->text();
}

void ServidorLocalDialog::guardar() {
    secure_http::saveLocalApiSettings(m_address->text(), m_lan->isChecked());
    // Only an owner still on screen says so; the dialog closes either way.
    if (m_owner)
        showMessage(m_owner, QStringLiteral("Servidor local guardado"), MessageKind::Success, 4000);
    // Makes the awaited result Accepted, which abrir() reports as true. Cancelling does not pass
    // through here, so nothing is stored.
    accept();
}

// Derives the button's whole appearance from m_searching, so callers change the flag first and
// then call this. While searching, the button is disabled and its icon removed to make room for
// the spinner.
void ServidorLocalDialog::showSearching() {
    if (!m_search)
        return;
    m_search->setEnabled(!m_searching);
    m_spinner->setVisible(m_searching);
    m_search->setText(m_searching ? QStringLiteral("Buscando servidores...")
                                  : QStringLiteral("Buscar servidores en la red"));
    m_search->setIcon(m_searching ? QIcon()
                                  : icons::icon(QStringLiteral("search"), OrvaneVisuals::mint(), 18));
}

void ServidorLocalDialog::showFound() {
    // takeAt() hands over the layout item but not the widget inside it, so both are deleted.
    // Immediate deletion works because this runs from the scan and not from a click on one of
    // these rows.
    while (QLayoutItem *item = m_foundRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < m_found.size(); ++i) {
        auto *row = new ServidorEncontradoRow(m_found.at(i));
        row->setObjectName(QStringLiteral("servidorEncontrado%1").arg(i));
        // Each row keeps its own copy, since m_found is replaced by the next scan.
        const QString address = m_found.at(i);
        connect(row, &QAbstractButton::clicked, this, [this, address] { m_address->setText(address); });
        m_foundRows->addWidget(row);
    }
    m_foundBox->setVisible(!m_found.isEmpty());
    // The width is fixed by the constructor, so the dialog adapts to the number of rows in height.
    adjustSize();
}

QCoro::Task<> ServidorLocalDialog::buscarServidores() {
    // One scan at a time: a second call while m_searching is set returns without effect, as does a
    // call without the permission.
    if (!m_maySearch || m_searching)
        co_return;
    QPointer self(this);
    m_searching = true;
    showSearching();
    const QStringList found = co_await secure_http::discoverAvailableLocalApiBaseUrls();
    // A destroyed dialog is caught by the pointer, which must be tested before isVisible(); one
    // that is closed but not yet deleted is caught by the visibility.
    if (!self || !isVisible())
        co_return;
    m_searching = false;
    m_found = found;
    showSearching();
    showFound();
    // The first hit overwrites whatever is in the field. An empty result leaves the text as it
    // was, and showFound() has hidden the list.
    if (!found.isEmpty())
        m_address->setText(found.first());
}

namespace servidor_local {

namespace {
QCoro::Task<bool> abrir(QWidget *owner, ServidorLocalDialog::Form form, bool maySearch) {
    auto *d = new ServidorLocalDialog(owner, form, maySearch);
    // co_await binds tighter than ==, so the dialog's result code is what gets compared. The
    // pointer is not used again after the wait.
    co_return co_await dialogs::run(d) == QDialog::Accepted;
}
} // namespace

QCoro::Task<bool> abrirDesdeLogin(QWidget *owner) {
    // Not a coroutine itself: it passes on the task that abrir() has already started.
    return abrir(owner, ServidorLocalDialog::Form::Short, false);
}

QCoro::Task<bool> abrirDesdeConfiguracion(QWidget *owner, bool maySearch) {
    return abrir(owner, ServidorLocalDialog::Form::Full, maySearch);
}

} // namespace servidor_local
