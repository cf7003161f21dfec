/*
 * Asks which printer to use for a purpose and remembers the answer. pickPrinterForPrint reads the
 * stored target, opens the dialog and suspends until it finishes. The dialog starts searching from
 * its constructor: runDiscovery shows a spinner, awaits the discover function and rebuilds the
 * content from its result. The switch and the refresh button both start over through refresh(),
 * and m_generation decides which search may still deliver. Clicking a row leads to select(), which
 * updates the settings, records m_result and closes the dialog. Rows, switch and divider paint
 * themselves with theme colours.
 */
#include "app/printing/printer_picker.h"

#include "common/settings_store.h"
#include "common/theme_state.h"
#include "theme/app_theme.h"
#include "theme/elided_label.h"
#include "theme/icons.h"
#include "theme/spinner.h"

#include <QCoroSignal>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace printer_picker {

namespace {

// Used for the content's fixed width, the dialog's maximum width and the size hints of row and
// switch, so all of them follow a change here.
constexpr int kContentWidth = 520;
constexpr int kListMaxHeight = 360;

bool dark() {
    return ThemeState::current().dark();
}

QFont pixelFont(const QFont &base, int px, int weight) {
    QFont f = base;
    f.setPixelSize(px);
    // The numbers passed in are on Qt's own weight scale, where 400 is Normal and 600 is DemiBold.
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

// Title and subtitle, one above the other, elided to the width left.
void paintTexts(QPainter &p, const QRectF &area, const QFont &base, const QString &title,
                const QString &subtitle) {
    const QFont titleFont = pixelFont(base, 14, 600);
    const QFont subFont = pixelFont(base, 12, 400);
    const QFontMetricsF tm(titleFont);
    const QFontMetricsF sm(subFont);
    // The block is centred as a whole, and the gap of 2 counts only when there is a subtitle. With
    // line heights of 17 and 15 the total is 34, so in an area 58 high the title starts 12 below
    // the top.
    const qreal total = tm.height() + (subtitle.isEmpty() ? 0 : 2 + sm.height());
    qreal y = area.center().y() - total / 2;
    p.setFont(titleFont);
    p.setPen(OrvaneVisuals::textPrimary(dark()));
    p.drawText(QRectF(area.left(), y, area.width(), tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tm.elidedText(title, Qt::ElideRight, area.width()));
    if (subtitle.isEmpty())
        return;
    y += tm.height() + 2;
    p.setFont(subFont);
    p.setPen(OrvaneVisuals::textSecondary(dark()));
    p.drawText(QRectF(area.left(), y, area.width(), sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               sm.elidedText(subtitle, Qt::ElideRight, area.width()));
}

QString glyphForKind(const QString &kind) {
    // The match is exact and case sensitive; a kind that is neither of these two gets the plain
    // printer symbol.
    if (kind == QLatin1String("USB"))
        return QStringLiteral("usb");
    if (kind == QLatin1String("Red"))
        return QStringLiteral("router");
    return QStringLiteral("print");
}

QString subtitleFor(const OrvanePrinter &p) {
    // The kind comes first even without a port. Kind "USB", port "USB001" and the default flag
    // give "USB · USB001 · Predeterminada"; without port and flag the result is just "USB".
    QStringList parts{p.kind};
    if (p.port)
        parts.append(*p.port);
    if (p.isDefault)
        parts.append(QStringLiteral("Predeterminada"));
    return parts.join(QStringLiteral(" · "));
}

} // namespace

// --- row ---

PrinterRow::PrinterRow(const QString &glyph, const QString &title, const QString &subtitle, bool selected,
                       QWidget *parent)
    : QAbstractButton(parent), m_glyph(glyph), m_title(title), m_subtitle(subtitle), m_selected(selected) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The title is painted by hand and not set as the button's text, so assistive tools have to be
    // given it here.
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    // With a fixed vertical policy the row keeps the height of its size hint, which the list
    // height computed in showResults relies on.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize PrinterRow::sizeHint() const {
    return {kContentWidth, 62};
}

void PrinterRow::enterEvent(QEnterEvent *event) {
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PrinterRow::leaveEvent(QEvent *event) {
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PrinterRow::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool d = dark();
    const QRectF box = QRectF(rect()).adjusted(1, 2, -1, -2);
    // Selection wins over the other states: a selected row has the mint fill and outline whether
    // hovered or not, while hover, focus and press share one faint fill without outline.
    if (m_selected || m_hover || hasFocus() || isDown()) {
        QColor fill = m_selected ? OrvaneVisuals::mintTint(d)
                                 : OrvaneVisuals::withOpacity(OrvaneVisuals::line(d), 0.45);
        p.setPen(m_selected ? QPen(OrvaneVisuals::mint(), 1.2) : Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(box, 14, 14);
    }
    // In a row of 520 by 62 the box runs from x 1 to 519 and the icon square from 13 to 49,
    // vertically centred.
    const QRectF iconBox(box.left() + 12, box.center().y() - 18, 36, 36);
    p.setPen(Qt::NoPen);
    p.setBrush(m_selected ? OrvaneVisuals::withOpacity(OrvaneVisuals::mint(), 0.22)
                          : OrvaneVisuals::mintTint(d));
    p.drawRoundedRect(iconBox, 10, 10);
    icons::paint(p, iconBox.adjusted(7, 7, -7, -7), m_glyph, OrvaneVisuals::mint());

    // This is the right limit of the text, pulled in when the check mark takes its place. At a
    // width of 520 it is 507 without the mark and 475 with it; the text starts at 61, so it gets
    // 446 or 414 pixels before it is elided.
    qreal right = box.right() - 12;
    if (m_selected) {
        const QRectF check(right - 24, box.center().y() - 12, 24, 24);
        icons::paint(p, check, QStringLiteral("check_circle"), OrvaneVisuals::mint());
        right = check.left() - 8;
    }
    paintTexts(p, QRectF(iconBox.right() + 12, box.top(), right - iconBox.right() - 12, box.height()), font(),
               m_title, m_subtitle);
}

// --- switch ---

PrinterSwitch::PrinterSwitch(const QString &title, const QString &subtitle, QWidget *parent)
    : QAbstractButton(parent), m_title(title), m_subtitle(subtitle) {
    // Being checkable lets QAbstractButton flip the state on click or key press and emit toggled,
    // which the dialog listens to; the painting below just reads isChecked().
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize PrinterSwitch::sizeHint() const {
    return {kContentWidth, 54};
}

void PrinterSwitch::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool d = dark();
    const QRectF box = QRectF(rect()).adjusted(4, 0, -4, 0);
    const QRectF track(box.right() - 44, box.center().y() - 12, 44, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? OrvaneVisuals::mint() : OrvaneVisuals::line(d));
    p.drawRoundedRect(track, 12, 12);
    // The knob is 20 wide and keeps 2 pixels from the track's edge on either side. In a switch 520
    // wide the track spans 472 to 516, so the knob starts at 474 when off and at 494 when on.
    const qreal x = isChecked() ? track.right() - 22 : track.left() + 2;
    p.setBrush(isChecked() ? OrvaneVisuals::onMint(d) : OrvaneVisuals::cardStrong(d));
    p.drawEllipse(QRectF(x, track.top() + 2, 20, 20));
    if (hasFocus()) {
        p.setPen(QPen(OrvaneVisuals::mint(), 1.5));
        p.setBrush(Qt::NoBrush);
        // The ring lies 3 pixels outside the track, hence the radius of 15 against the track's 12:
        // both curves stay parallel.
        p.drawRoundedRect(track.adjusted(-3, -3, 3, 3), 15, 15);
    }
    paintTexts(p, QRectF(box.left(), box.top(), track.left() - box.left() - 12, box.height()), font(),
               m_title, m_subtitle);
}

// --- divider ---

PrinterDivider::PrinterDivider(QWidget *parent) : QWidget(parent) {
    setFixedHeight(1);
    // The colour is looked up while painting, so a repaint is enough to follow a theme change.
    connect(&ThemeState::current(), &ThemeState::changed, this, qOverload<>(&QWidget::update));
}

void PrinterDivider::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), OrvaneVisuals::line(dark()));
}

// --- dialog ---

PrinterPickerDialog::PrinterPickerDialog(const QString &purpose, std::optional<QString> currentTarget,
                                         QWidget *parent, DiscoverFn discover)
    : OrvaneDialog(parent, QStringLiteral("Impresora para ") + purpose), m_purpose(purpose),
      m_current(std::move(currentTarget)), m_result(m_current), m_discover(std::move(discover)) {
    // m_result starts as a copy of m_current, which works because m_current is declared before it.
    // Closing without a choice therefore reports the target passed in.
    setObjectName(QStringLiteral("printerPickerDialog"));
    if (!m_discover)
        m_discover = [](bool includeNetwork) {
            return printer_service_io::discoverOrvanePrinters(includeNetwork);
        };

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("printerContent"));
    m_content->setFixedWidth(kContentWidth);
    auto *contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(6);
    body()->layout()->addWidget(m_content);
    const QMargins margins = layout()->contentsMargins();
    // fitContent() bounds its size by this maximum: the content plus the dialog's own side
    // margins.
    setMaximumWidth(kContentWidth + margins.left() + margins.right());

    addButton(QStringLiteral("Cancelar"), Reject, QStringLiteral("printerCancel"));
    QPushButton *refreshButton =
        addButton(QStringLiteral("Actualizar"), Accept, QStringLiteral("printerRefresh"));
    // "Actualizar" searches again; it must not close the dialog like the accept role would.
    disconnect(refreshButton, &QPushButton::clicked, this, &QDialog::accept);
    // Neither default nor auto-default, so the dialog does not take this button as the target of
    // the Enter key.
    refreshButton->setDefault(false);
    refreshButton->setAutoDefault(false);
    refreshButton->setIcon(icons::icon(QStringLiteral("refresh"), OrvaneVisuals::onMint(dark()), 18));
    connect(refreshButton, &QPushButton::clicked, this, &PrinterPickerDialog::refresh);

    // Has to come last, because showLoading() runs synchronously and needs m_content with its
    // layout. If the discover task completes without suspending, the results are built and
    // discoveryFinished is emitted before the constructor returns.
    refresh();
}

void PrinterPickerDialog::refresh() {
    runDiscovery(m_network);
}

QCoro::Task<> PrinterPickerDialog::runDiscovery(bool includeNetwork) {
    // Each search takes its own number. If search 1 is still running when the switch starts search
    // 2, m_generation is 2; search 1 then resumes with 1, sees the mismatch and leaves m_printers
    // and m_discovering to search 2.
    const quint64 generation = ++m_generation;
    m_discovering = true;
    showLoading();
    // A copy: the dialog may be gone when discovery ends, and with it its member.
    const DiscoverFn discover = m_discover;
    QPointer<PrinterPickerDialog> self(this);
    QCoro::Task<QList<OrvanePrinter>> running = discover(includeNetwork);
    QList<OrvanePrinter> found = co_await running;
    // The pointer must be tested first: m_generation is a member, and reading it after the dialog
    // is destroyed would be invalid.
    if (!self || generation != m_generation)
        co_return; // closed, or a newer search replaced this one
    m_printers = std::move(found);
    m_discovering = false;
    showResults();
    emit discoveryFinished();
}

void PrinterPickerDialog::select(std::optional<QString> target) {
    auto &store = SettingsStore::instance();
    const QString key = printer_service_io::printerPreferenceKey(m_purpose);
    // A missing key is how the default printer is represented, so choosing it deletes the entry
    // and does not write an empty value.
    if (target)
        store.setString(key, *target);
    else
        store.remove(key);
    // Must precede accept(), which emits finished; pickPrinterForPrint reads selectedTarget() in
    // its handler for that signal.
    m_result = std::move(target);
    accept();
}

namespace {

// Widgets added to a shown dialog would only appear on the next turn of the event loop; showing them
// at once lets the dialog size itself to its new content right away.
void showAll(QLayout *layout) {
    // Direct widgets of the layout are enough: children nested inside them, such as the spinner in
    // its holder, become visible together with their parent.
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget *w = layout->itemAt(i)->widget())
            w->show();
}

void clearLayout(QLayout *layout) {
    while (QLayoutItem *item = layout->takeAt(0)) {
        // Deletion is deferred because the switch itself can be the caller: its toggled signal
        // runs refresh(), which ends up here. Deleting it at once would destroy the sender while
        // its signal is still being delivered.
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
}

} // namespace

// adjustSize() would cap the dialog at two thirds of the screen and cut the 520-wide content on
// small screens; the layout's own constraints already keep it within the maximum width.
void PrinterPickerDialog::fitContent() {
    // Reads the size hint of the content just built, so the new widgets have to be shown before
    // this is called; hidden ones do not count in a layout.
    resize(sizeHint().boundedTo(maximumSize()));
    // Grown or shrunk with its list: centred again over the window that asked.
    if (QWidget *owner = parentWidget()) {
        const QRect area = owner->window()->geometry();
        // Subtracting half the size turns the centre into a top-left corner: centre (960, 540) and
        // a dialog of 560 by 400 give (680, 340).
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void PrinterPickerDialog::showLoading() {
    QLayout *layout = m_content->layout();
    clearLayout(layout);
    auto *spinner = new Spinner(28);
    spinner->setObjectName(QStringLiteral("printerSpinner"));
    spinner->setAccessibleName(QStringLiteral("Buscando impresoras"));
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(spinner);
    row->addStretch(1);
    auto *holder = new QWidget;
    holder->setLayout(row);
    // Keeps some height around the 28-pixel spinner, so the dialog does not collapse to a thin
    // strip during a search.
    holder->setMinimumHeight(120);
    layout->addWidget(holder);
    showAll(layout);
    fitContent();
}

void PrinterPickerDialog::showResults() {
    auto *layout = static_cast<QVBoxLayout *>(m_content->layout());
    clearLayout(layout);

    auto *networkSwitch = new PrinterSwitch(QStringLiteral("Buscar impresoras en red local"),
                                            QStringLiteral("Detecta equipos RAW por puerto 9100."));
    networkSwitch->setObjectName(QStringLiteral("printerNetworkSwitch"));
    // Set before the connection is made. A new switch is off, so turning it on emits toggled; if
    // that were already connected, each result would start another search, which would build
    // another switch, without end.
    networkSwitch->setChecked(m_network);
    connect(networkSwitch, &QAbstractButton::toggled, this, [this](bool on) {
        // The setting lives in the dialog because refresh() discards this switch and the next
        // results build a new one from m_network.
        m_network = on;
        refresh();
    });
    layout->addWidget(networkSwitch);

    auto *divider = new PrinterDivider;
    divider->setObjectName(QStringLiteral("printerDivider"));
    layout->addWidget(divider);

    auto *defaultRow =
        new PrinterRow(QStringLiteral("print"), QStringLiteral("Usar impresora predeterminada"),
                       QStringLiteral("Windows decide a donde enviar."), !m_current.has_value());
    defaultRow->setObjectName(QStringLiteral("printerDefault"));
    connect(defaultRow, &QAbstractButton::clicked, this, [this] { select(std::nullopt); });
    layout->addWidget(defaultRow);

    if (m_printers.isEmpty()) {
        auto *empty = new ElidedLabel(QStringLiteral("No encontré impresoras adicionales."), TextRole::Body,
                                      TextTone::Secondary);
        empty->setObjectName(QStringLiteral("printerEmpty"));
        empty->setContentsMargins(4, 10, 4, 10);
        layout->addWidget(empty);
        showAll(layout);
        fitContent();
        return;
    }

    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("printerList"));
    list->setAttribute(Qt::WA_TranslucentBackground);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    for (const OrvanePrinter &printer : std::as_const(m_printers)) {
        auto *row = new PrinterRow(glyphForKind(printer.kind), printer.displayName, subtitleFor(printer),
                                   m_current && *m_current == printer.id);
        row->setObjectName(QStringLiteral("printerRow"));
        row->setProperty("targetId", printer.id);
        // The id is captured by value, as the loop's reference points into m_printers, which a
        // later search replaces.
        connect(row, &QAbstractButton::clicked, this, [this, id = printer.id] { select(id); });
        rows->addWidget(row);
    }
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("printerScroll"));
    scroll->setAccessibleName(QStringLiteral("Impresoras"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(list);
    // The list is as tall as its rows up to the cap, then scrolls. Five rows need 5 * 62 + 4 * 2 =
    // 318 and fit; six need 382 and are cut to 360.
    scroll->setFixedHeight(std::min(kListMaxHeight, list->sizeHint().height()));
    layout->addWidget(scroll);
    showAll(layout);
    fitContent();
}

// --- the caller's helper ---

QCoro::Task<std::optional<QString>> pickPrinterForPrint(QWidget *context, QString purpose,
                                                        DiscoverFn discover) {
    // The purpose is a by-value parameter, so it is kept in the coroutine's frame and does not
    // depend on the caller's string after a suspension.
    QPointer<QWidget> screen(context);
    const std::optional<QString> preferred = printer_service_io::preferredPrinterFor(purpose);
    if (!screen || !screen->isVisible())
        co_return preferred;
    // A child of the screen's window, modal to it: nothing behind it can be pressed a second time,
    // and it outlives the screen that asked.
    QPointer<PrinterPickerDialog> dialog =
        new PrinterPickerDialog(purpose, preferred, screen, std::move(discover));
    // Stays at the stored target if the dialog goes away without emitting finished.
    std::optional<QString> chosen = preferred;
    // The answer is copied while the dialog certainly exists, so nothing after the wait has to
    // touch it. Capturing chosen by reference works because it lives in this coroutine's frame,
    // which remains suspended meanwhile.
    QObject::connect(dialog.data(), &QDialog::finished, dialog.data(),
                     [&chosen, d = dialog.data()] { chosen = d->selectedTarget(); });
    co_await dialogs::run(dialog);
    co_return chosen;
}

} // namespace printer_picker
