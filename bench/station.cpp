// One station as its own process, for the figures that need stations on separate machines: a
// settings file of its own, the installation's servers, a signed-in session, and the home shell as
// the application runs it (its realtime client, its refresh, the print monitor of the role's
// queues). A waiter station also takes orders from its standard input, one line per order:
//   order <table>
// and sends each through the real order page controller, one at a time, writing
//   sent <table> <CLOCK_MONOTONIC ns>     when the send starts
//   done <table> ok|kept                  when it ends (kept: orders wait in the outbox)
// Every station writes "ready" once its realtime client is open. Started by the figure programs:
//   station --settings <ini> --account <url> --business <url> --local-host <host>
//           --user <id> --role <id> --token <t> --active <url>
//           [--printer-cocina <target>] [--printer-caja <target>]
#include "app/pages/pedidos/pedidos_controller.h"
#include "app/shell/main_controller.h"
#include "app/shell/print_monitor_service.h"
#include "common/installation_settings.h"
#include "common/settings_store.h"
#include "net/secure_http.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoro/QCoroTask>
#include <QNetworkProxy>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <deque>
#include <memory>
#include <unistd.h>

namespace {

qint64 monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void say(const QByteArray &line) {
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Sends the queued orders one after another through the page controller, as a waiter presses
// "Enviar Pedido" for each table in turn.
class Waiter : public QObject {
public:
    explicit Waiter(const PageContext &context) : m_page(context) {}

    void take(const QString &mesa) {
        m_queue.push_back(mesa);
        if (!m_busy)
            next();
    }

private:
    void next() {
        if (m_queue.empty()) {
            m_busy = false;
            return;
        }
        m_busy = true;
        const QString mesa = m_queue.front();
        m_queue.pop_front();
        m_page.setTitular(QStringLiteral("Cliente ") + mesa);
        m_page.seleccionarMesa(mesa, mesa);
        m_page.agregarAlCarrito(QStringLiteral("Bandeja paisa"), 32000);
        say("sent " + mesa.toUtf8() + ' ' + QByteArray::number(monotonicNs()));
        m_sending = m_page.enviarPedido();
        m_watch.start(5);
        connect(&m_watch, &QTimer::timeout, this, [this, mesa] {
            if (m_page.enviando())
                return;
            m_watch.stop();
            m_watch.disconnect(this);
            say("done " + mesa.toUtf8() + (m_page.hayPedidosPorEnviar() ? " kept" : " ok"));
            next();
        });
    }

    PedidosController m_page;
    std::deque<QString> m_queue;
    QCoro::Task<> m_sending;
    QTimer m_watch;
    bool m_busy = false;
};

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ORVANE_KEYCHAIN", "off");
    QApplication app(argc, argv);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    QCommandLineParser parser;
    const QStringList names = {QStringLiteral("settings"),       QStringLiteral("account"),
                               QStringLiteral("business"),       QStringLiteral("local-host"),
                               QStringLiteral("user"),           QStringLiteral("role"),
                               QStringLiteral("token"),          QStringLiteral("active"),
                               QStringLiteral("printer-cocina"), QStringLiteral("printer-caja")};
    for (const QString &name : names)
        parser.addOption(QCommandLineOption(name, name, QStringLiteral("value")));
    parser.process(app);

    InstallationSettings installation;
    installation.accountBase = QUrl(parser.value(QStringLiteral("account")));
    installation.businessBase = QUrl(parser.value(QStringLiteral("business")));
    installation.localHostName = parser.value(QStringLiteral("local-host"));
    installation.productSite = QUrl(QStringLiteral("http://127.0.0.1:9"));
    installation.qrService = QUrl(QStringLiteral("http://127.0.0.1:9"));
    installation.subnetScans = false;
    InstallationSettings::setCurrent(installation);

    const int user = parser.value(QStringLiteral("user")).toInt();
    const int role = parser.value(QStringLiteral("role")).toInt();
    auto &store = SettingsStore::instance();
    store.open(parser.value(QStringLiteral("settings")));
    store.setString(QStringLiteral("session_token"), parser.value(QStringLiteral("token")));
    store.setInt(QStringLiteral("usuario_id"), user);
    store.setInt(QStringLiteral("rol_id"), role);
    store.setInt(QStringLiteral("restaurante_id"), 1);
    store.setString(QString::fromLatin1(secure_http::kActiveApiBaseUrl),
                    parser.value(QStringLiteral("active")));
    for (const QString &purpose : {QStringLiteral("cocina"), QStringLiteral("caja")})
        if (parser.isSet(QStringLiteral("printer-") + purpose))
            store.setString(QStringLiteral("orvane_printer_") + purpose,
                            parser.value(QStringLiteral("printer-") + purpose));

    MainController::setPrintMonitorFactory(print_monitor::factory());
    MainController shell(user, role);
    shell.hooks().revisarActualizaciones = [] {};
    shell.start();

    QTimer readiness;
    QObject::connect(&readiness, &QTimer::timeout, [&] {
        if (shell.realtimeClient() && shell.realtimeClient()->isOpen()) {
            readiness.stop();
            say("ready");
        }
    });
    readiness.start(10);

    std::unique_ptr<Waiter> waiter;
    if (shell.tabNames().contains(QStringLiteral("Pedidos")))
        waiter = std::make_unique<Waiter>(shell.pageContext());
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[512];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            input.setEnabled(false);
            shell.dispose();
            QCoreApplication::quit();
            return;
        }
        pending.append(chunk, n);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QList<QByteArray> words = pending.left(end).trimmed().split(' ');
            pending.remove(0, end + 1);
            if (words.size() == 2 && words.at(0) == "order" && waiter)
                waiter->take(QString::fromUtf8(words.at(1)));
        }
    });
    return app.exec();
}
