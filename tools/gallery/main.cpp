// The component gallery: every visual piece of the theme in both palettes, written as PNG files for
// review. `orvane_gallery [folder]` writes the gallery (default ./gallery); `orvane_gallery --logos
// <assets/images>` renders logoclaro, logoapp and extension_icon from their SVG sources.

#include "common/theme_state.h"
#include "theme/animation.h"
#include "theme/app_theme.h"
#include "theme/background.h"
#include "theme/button_role.h"
#include "theme/cursor_overlay.h"
#include "theme/dialogs.h"
#include "theme/elided_label.h"
#include "theme/form_field.h"
#include "theme/glass.h"
#include "theme/icons.h"
#include "theme/spinner.h"
#include "theme/state_pane.h"
#include "theme/tap_button.h"
#include "theme/tap_card.h"
#include "theme/toast.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTabBar>
#include <QTableWidget>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Reads each SVG from the folder and writes the PNG beside it under the same base name. It stops
// at the first SVG that can't be read and returns 1 as the exit code; PNGs written before that
// stay on disk.
int renderLogos(const QString &dir) {
    const struct {
        const char *name;
        int size;
    } items[] = {{"logoclaro", 512}, {"logoapp", 512}, {"extension_icon", 256}};
    for (const auto &item : items) {
        const QString svg = dir + QLatin1Char('/') + QLatin1String(item.name) + QStringLiteral(".svg");
        QSvgRenderer renderer(svg);
        if (!renderer.isValid()) {
            QTextStream(stderr) << "cannot read " << svg << "\n";
            return 1;
        }
        QImage image(item.size, item.size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, so it must be cleared before anything is painted with
        // transparency.
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // With no bounds given, the drawing is scaled to fill the whole image.
        renderer.render(&p);
        // Painting must be finished before the image is saved.
        p.end();
        image.save(dir + QLatin1Char('/') + QLatin1String(item.name) + QStringLiteral(".png"));
    }
    return 0;
}

// The role is stored as the dynamic property "role"; an empty one leaves the property unset. The
// label has no parent, so the caller must place it in a layout.
QLabel *label(const QString &text, const QString &role = {}) {
    auto *l = new QLabel(text);
    if (!role.isEmpty())
        l->setProperty("role", role);
    l->setWordWrap(true);
    return l;
}

// Builds the login form in a fixed state: an empty user field showing its placeholder, and a
// filled password field showing an error, so both looks appear in one picture. The fields go into
// a parentless layout first, which is then handed to the panel.
QWidget *formPanel() {
    auto *panel = new OrvaneGlass(nullptr, {.padding = {20, 20, 20, 20}, .radius = 30});
    auto *form = new QVBoxLayout;
    form->setSpacing(12);
    form->addWidget(label(QStringLiteral("Orvane Software"), QStringLiteral("title")));
    form->addWidget(label(QStringLiteral("POS hibrido inteligente"), QStringLiteral("secondary")));
    auto *user = new FormField(QStringLiteral("Usuario"));
    user->lineEdit()->setPlaceholderText(QStringLiteral("Ingresa tu usuario"));
    form->addWidget(user);
    auto *pass = new FormField(QStringLiteral("Contraseña"));
    pass->lineEdit()->setText(QStringLiteral("secreto"));
    pass->lineEdit()->setEchoMode(QLineEdit::Password);
    pass->setError(QStringLiteral("Contraseña incorrecta"));
    form->addWidget(pass);
    form->addWidget(new QPushButton(QStringLiteral("¡Todo listo!")));
    auto *outlined = new QPushButton(icons::icon(QStringLiteral("android"), OrvaneVisuals::mint(), 20),
                                     QStringLiteral("Instalar Android"));
    setButtonRole(outlined, ButtonRole::Secondary);
    form->addWidget(outlined);
    panel->setContentLayout(form);
    panel->setFixedWidth(340);
    return panel;
}

// Lays the standard controls on a grid of four columns. The first row sets the column count, and
// the wide pieces below span all four.
QWidget *controlsPanel() {
    auto *grid = new QGridLayout;
    grid->setSpacing(12);
    auto *combo = new QComboBox;
    combo->addItems({QStringLiteral("Caja"), QStringLiteral("Cocina")});
    grid->addWidget(combo, 0, 0);
    auto *tinted = new QPushButton(QStringLiteral("Imprimir prueba"));
    setButtonRole(tinted, ButtonRole::Tinted);
    grid->addWidget(tinted, 0, 1);
    auto *text = new QPushButton(QStringLiteral("Ver todo"));
    setButtonRole(text, ButtonRole::Text);
    grid->addWidget(text, 0, 2);
    auto *danger = new QPushButton(QStringLiteral("Eliminar"));
    setButtonRole(danger, ButtonRole::Destructive);
    grid->addWidget(danger, 0, 3);
    auto *check = new QCheckBox(QStringLiteral("Notificaciones"));
    check->setChecked(true);
    grid->addWidget(check, 1, 0);
    auto *progress = new QProgressBar;
    // QProgressBar runs from 0 to 100 by default, so this fills 62 percent.
    progress->setValue(62);
    // The last two arguments are row and column spans: the bar covers columns 1 and 2 and leaves
    // column 3 to the disabled button.
    grid->addWidget(progress, 1, 1, 1, 2);
    auto *disabled = new QPushButton(QStringLiteral("Enviar"));
    disabled->setEnabled(false);
    grid->addWidget(disabled, 1, 3);
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    grid->addWidget(line, 2, 0, 1, 4);
    auto *tabs = new QTabBar;
    tabs->addTab(QStringLiteral("Pendientes"));
    tabs->addTab(QStringLiteral("Historial"));
    tabs->addTab(QStringLiteral("Categorías"));
    grid->addWidget(tabs, 3, 0, 1, 4);
    auto *table = new QTableWidget(3, 3);
    table->setHorizontalHeaderLabels(
        {QStringLiteral("Mesa"), QStringLiteral("Plato"), QStringLiteral("Total")});
    const char *rows[3][3] = {{"Mesa 1", "Bandeja paisa", "$32000"},
                              {"Mesa 4", "Ajiaco", "$24000"},
                              {"Mesa 7", "Limonada", "$7000"}};
    // setItem() hands each item to the table, which deletes it.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            table->setItem(r, c, new QTableWidgetItem(QString::fromUtf8(rows[r][c])));
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setShowGrid(false);
    // Rows count from 0, so "Mesa 4" is the one drawn as selected, between two plain rows.
    table->selectRow(1);
    table->setFixedHeight(150);
    grid->addWidget(table, 4, 0, 1, 4);
    auto *panel = glassPanel(nullptr);
    panel->setContentLayout(grid);
    return panel;
}

// Shows the glass panel in each combination of its two flags, then a tappable card built on tinted
// glass.
QWidget *variantsRow() {
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(18);
    const struct {
        const char *title;
        bool strong, tinted;
    } kinds[] = {{"Panel", false, false},
                 {"Fuerte", true, false},
                 {"Con tinte", false, true},
                 {"Fuerte y tinte", true, true}};
    for (const auto &k : kinds) {
        auto *v = new QVBoxLayout;
        auto *icon = new QLabel;
        icon->setPixmap(icons::pixmap(QStringLiteral("table_restaurant"), OrvaneVisuals::mint(), 26));
        v->addWidget(icon);
        v->addWidget(label(QString::fromUtf8(k.title), QStringLiteral("heading")));
        v->addWidget(label(QStringLiteral("$128000"), QStringLiteral("secondary")));
        auto *g = new OrvaneGlass(
            nullptr, {.padding = {16, 16, 16, 16}, .radius = 22, .strong = k.strong, .tinted = k.tinted});
        g->setContentLayout(v);
        h->addWidget(g);
    }
    auto *cardBody = new QWidget;
    auto *cv = new QVBoxLayout(cardBody);
    auto *ic = new QLabel;
    ic->setPixmap(icons::pixmap(QStringLiteral("point_of_sale"), OrvaneVisuals::mint(), 26));
    cv->addWidget(ic);
    cv->addWidget(label(QStringLiteral("Mesa 12"), QStringLiteral("heading")));
    cv->addWidget(label(QStringLiteral("Tarjeta (hover)"), QStringLiteral("secondary")));
    // The glass receives a finished widget here, while the panels above are built empty and given
    // a layout afterwards.
    auto *card = new AnimatedTapCard(
        new OrvaneGlass(cardBody, {.padding = {16, 16, 16, 16}, .radius = 22, .tinted = true}), {});
    h->addWidget(card);
    return row;
}

// The kit: tap buttons (painted, with a panel, focused from the keyboard), the load states, an
// elided label.
QWidget *kitRow() {
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(18);
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    auto *plain = new TapButton(QStringLiteral("Nueva orden"));
    plain->setIcon(icons::icon(QStringLiteral("add"), OrvaneVisuals::mint(), 20));
    buttons->addWidget(plain);
    auto *focused = new TapButton(QStringLiteral("Imprimir cuenta"));
    // main() finds the button by this name to give it the focus, so the two strings must match.
    // Focus can't be set here, as the window doesn't exist yet.
    focused->setObjectName(QStringLiteral("galleryFocused"));
    focused->setCheckable(true);
    // Checked as well as focused, so the picture shows both states on one button.
    focused->setChecked(true);
    buttons->addWidget(focused);
    h->addLayout(buttons);

    auto *loading = new StatePane(new QLabel);
    // begin() returns a value that the finishing calls take. It is dropped here, so this pane
    // stays in its loading state.
    loading->begin(QStringLiteral("Cargando ventas…"));
    auto *empty = new StatePane(new QLabel);
    // The pane goes through begin() first, since showEmpty() needs its result; the error pane
    // below does the same.
    empty->showEmpty(empty->begin(), QStringLiteral("No hay ventas este día"));
    auto *error = new StatePane(new QLabel);
    error->showError(error->begin(), QStringLiteral("No se pudo cargar el historial"));
    for (StatePane *pane : {loading, empty, error}) {
        auto *panel = new OrvaneGlass(pane, {.padding = {8, 8, 8, 8}, .radius = 22});
        panel->setFixedHeight(170);
        // Only the three panes have a stretch factor, and it is equal, so they share the width
        // left over by the buttons and the labels.
        h->addWidget(panel, 1);
    }
    auto *labels = new QVBoxLayout;
    labels->addWidget(
        new ElidedLabel(QStringLiteral("Restaurante La Terraza del Parque Central"), TextRole::Heading));
    labels->addWidget(new ElidedLabel(QStringLiteral("Calle 45 # 12-30, Bogotá, Colombia"), TextRole::Caption,
                                      TextTone::Secondary));
    labels->addWidget(new ElidedLabel(QStringLiteral("$128000"), TextRole::Amount, TextTone::Accent));
    labels->addStretch(1);
    auto *labelBox = new QWidget;
    labelBox->setLayout(labels);
    // The narrow fixed width is what forces the long name to be cut short; with free width the
    // labels would have no reason to elide.
    labelBox->setFixedWidth(190);
    h->addWidget(labelBox);
    return row;
}

// The flag only picks the logo here. Colours such as mint() are read while the widgets are being
// built, so the theme must be set before this is called.
QWidget *page(bool dark) {
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(28, 22, 28, 22);
    v->setSpacing(22);
    auto *bar = new OrvaneSolidBar(22);
    auto *bh = new QHBoxLayout(bar);
    bh->setContentsMargins(18, 12, 18, 12);
    auto *logo = new QLabel;
    logo->setPixmap(
        QPixmap(dark ? QStringLiteral(":/images/logoclaro.png") : QStringLiteral(":/images/logoapp.png"))
            .scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    bh->addWidget(logo);
    bh->addWidget(label(QStringLiteral("Inicio"), QStringLiteral("heading")));
    bh->addStretch(1);
    auto *search = new QLineEdit;
    search->setPlaceholderText(QStringLiteral("Buscar…"));
    search->setFixedWidth(260);
    bh->addWidget(search);
    auto *avatar = new QLabel;
    avatar->setPixmap(QPixmap(QStringLiteral(":/images/extension_icon.png"))
                          .scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    bh->addWidget(avatar);
    v->addWidget(bar);
    v->addWidget(variantsRow());
    v->addWidget(kitRow());
    auto *row = new QHBoxLayout;
    row->setSpacing(22);
    // Aligned to the top, the form keeps its own height instead of stretching to match the
    // controls, which take the remaining width.
    row->addWidget(formPanel(), 0, Qt::AlignTop);
    row->addWidget(controlsPanel(), 1);
    v->addLayout(row, 1);
    return page;
}

// Sends the move to the native window and not to a widget, so Qt itself finds the widget under the
// point and handles enter and leave as it does for a real pointer. The position is in window
// coordinates. The window must have been shown already, because windowHandle() is null until the
// native window exists.
void moveMouse(QWidget *window, QPoint pos) {
    QWindow *handle = window->windowHandle();
    QMouseEvent move(QEvent::MouseMove, QPointF(pos), window->mapToGlobal(QPointF(pos)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // sendEvent() delivers before it returns, so the event can live on the stack.
    QCoreApplication::sendEvent(handle, &move);
}

} // namespace

// Runs one pass per palette, each with a new widget tree, and saves the page, a dialog and a menu
// from it; the icon sheet is drawn once at the end. Within a pass the order matters: theme,
// widgets, show, focus and pointer, then the picture.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args.at(1) == QLatin1String("--logos"))
        return renderLogos(args.at(2));
    const QString out = args.size() >= 2 ? args.at(1) : QStringLiteral("gallery");
    // Creates missing parent folders too, and accepts a folder that already exists.
    QDir().mkpath(out);
    // Set before any widget is built, so that no picture catches an animation halfway.
    motion::setEnabled(false);

    for (bool dark : {false, true}) {
        const QString suffix = dark ? QStringLiteral("dark") : QStringLiteral("light");
        // The state changes first, then the visuals follow it, and only then is the page built,
        // since its icons are painted in the colours current at construction.
        ThemeState::current().setDark(dark);
        OrvaneVisuals::followThemeState();
        auto *overlay = new OrvaneCursorOverlay(new OrvaneBackground(page(dark)));
        // The pointer positions below are fixed pixels chosen for this window size; changing the
        // size or the page layout can put them over something else.
        overlay->resize(1280, 1000);
        overlay->show();
        // Lets the show and layout events run, so the native window and the final geometry exist
        // before focus and pointer are set.
        QApplication::processEvents();
        // The Tab reason makes the focus count as coming from the keyboard, which a widget can
        // draw differently from a click.
        if (auto *focused = overlay->findChild<TapButton *>(QStringLiteral("galleryFocused")))
            focused->setFocus(Qt::TabFocusReason);
        moveMouse(overlay, QPoint(905, 128));
        showMessage(overlay, QStringLiteral("Pedido enviado a cocina"), MessageKind::Success);
        // The message has to be laid out before the pointer moves over it.
        QApplication::processEvents();
        // The pointer over the message: the drawn cursor stays on top.
        moveMouse(overlay, QPoint(800, 945));
        QApplication::processEvents();
        // grab() renders the overlay with its children, so the drawn cursor is in the picture. The
        // two passes write page_light.png and page_dark.png.
        overlay->grab().save(out + QStringLiteral("/page_") + suffix + QStringLiteral(".png"));

        {
            OrvaneDialog dialog(overlay, QStringLiteral("Cerrar sesión"),
                                QStringLiteral("¿Seguro que quieres cerrar sesión?"));
            dialog.addButton(QStringLiteral("Cancelar"), OrvaneDialog::Reject,
                             QStringLiteral("dialogCancel"));
            dialog.addButton(QStringLiteral("Cerrar sesión"), OrvaneDialog::Accept,
                             QStringLiteral("dialogConfirm"));
            dialog.adjustSize();
            // show() returns at once, where exec() would wait for an answer and stop the run.
            dialog.show();
            QApplication::processEvents();
            // Grabbing the dialog itself leaves the page behind it out of the file.
            dialog.grab().save(out + QStringLiteral("/dialog_") + suffix + QStringLiteral(".png"));
            dialog.hide();

            // The menu is a child of the overlay but lives on the stack. The inner block ends its
            // life before the overlay is deleted; otherwise that delete would try to free a stack
            // object.
            QMenu menu(overlay);
            menu.addAction(icons::icon(QStringLiteral("person"), OrvaneVisuals::textSecondary(dark), 20),
                           QStringLiteral("Ver perfil"));
            menu.addAction(icons::icon(QStringLiteral("settings"), OrvaneVisuals::textSecondary(dark), 20),
                           QStringLiteral("Ir a configuración"));
            menu.addSeparator();
            menu.addAction(icons::icon(QStringLiteral("logout"), OrvaneVisuals::textSecondary(dark), 20),
                           QStringLiteral("Cerrar sesión"));
            // Like show() above, popup() doesn't block; the next call lets the menu lay itself out
            // and paint before it is grabbed.
            menu.popup(QPoint(100, 100));
            QApplication::processEvents();
            menu.grab().save(out + QStringLiteral("/menu_") + suffix + QStringLiteral(".png"));
            menu.hide();
        }
        // Each palette starts from a new tree, so nothing painted in the light pass is carried
        // into the dark one.
        delete overlay;
    }

    // Icons by ligature name.
    const QStringList names = {QStringLiteral("print"),        QStringLiteral("table_restaurant"),
                               QStringLiteral("wifi"),         QStringLiteral("restaurant_menu"),
                               QStringLiteral("receipt_long"), QStringLiteral("point_of_sale"),
                               QStringLiteral("router"),       QStringLiteral("dark_mode"),
                               QStringLiteral("light_mode"),   QStringLiteral("person_add"),
                               QStringLiteral("logout"),       QStringLiteral("auto_awesome")};
    // One cell of 48 by 48 per icon in a single row: 12 names give an image 576 wide.
    QImage sheet(names.size() * 48, 48, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    // Each icon is 36 wide with a margin of 6 on every side. For i = 1 the cell runs from 48 to 96
    // and the icon from 54 to 90. Background and icon colour are given outright, so the sheet
    // doesn't depend on the palette left by the loop above.
    for (int i = 0; i < names.size(); ++i)
        icons::paint(p, QRectF(i * 48 + 6, 6, 36, 36), names.at(i), QColor(0x1D, 0x1D, 0x1F));
    // The painter must release the image before it is saved.
    p.end();
    sheet.save(out + QStringLiteral("/icons.png"));
    return 0;
}
