/*
 * Reads the ids a sign-in stored in the settings into a page's context, so signing in comes first.
 * The fixture's context points at its own members, so copies must not outlive it.
 */
#include "support/page_fixture.h"

namespace support {

PageContext signedInContext(const DevServer *server) {
    auto &store = SettingsStore::instance();
    PageContext c;
    c.usuarioId = int(store.getInt(QLatin1String(session::kUsuarioId)));
    c.rolId = int(store.getInt(QLatin1String(session::kRolId)));
    c.restauranteId = session::restauranteId();
    if (server)
        c.businessBase = server->baseUrl(DevServer::Business);
    return c;
}

// env is declared before server, so it already exists when startServer runs here.
PageFixture::PageFixture(const QString &username, int shared, Retries retries) : server(env.startServer()) {
    if (retries == ShortRetries)
        TestEnv::shortRetries();
    env.signIn(username);
    context = signedInContext(&server);
    // shared is a bit mask: Events | Data is 5, wiring hub and data but not preferences.
    if (shared & Events)
        context.events = &hub;
    if (shared & Preferences)
        context.preferences = &preferences;
    if (shared & Data) {
        data.setCuenta(context.rolId, context.restauranteId);
        context.data = &data;
    }
}

PageContext PageFixture::contextFor(int usuarioId, EventHub *events) const {
    PageContext c = context;
    c.usuarioId = usuarioId;
    c.events = events;
    return c;
}

QStringList texts(const QSignalSpy &spy) {
    QStringList out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).toString();
    return out;
}

} // namespace support
