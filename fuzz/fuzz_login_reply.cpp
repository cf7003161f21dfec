// The sign-in reply and the company-details reply, as the access layer hands them over.
#include "fuzz_support.h"

#include "net/api.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    // The first byte picks the status code, mostly 200 so the body is read.
    static const int statuses[] = {200, 200, 200, 401, 500, 0};
    const int status = statuses[data[0] % 6];
    const QByteArray body = fuzz::bytes(data + 1, size - 1);

    const api::LoginResult login = api::leerLogin(status, body);
    if (login.kind == api::LoginResult::Ok) {
        FUZZ_CHECK(login.sesion.usuarioId != 0 && login.sesion.rolId != 0 && login.sesion.restauranteId != 0);
        FUZZ_CHECK(!login.sesion.token.isEmpty());
    }
    api::EmpresaInfo info;
    (void)api::aplicarEmpresaInfo(status, body, &info, true);
    return 0;
}
