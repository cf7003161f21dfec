/*
 * Fills the table of CUPS calls from the shared library at run time, so the program can start
 * without it. The first api() call runs load, which opens the library and looks up each function
 * by name through resolve. The outcome is kept for the life of the process: either a complete
 * table or null, with no second attempt.
 */
#include "printing/cups_http.h"

#include <dlfcn.h>

namespace cups_http {

namespace {

// The cast takes the slot's own type on trust, as dlsym returns an untyped address. The name
// passed in must therefore be that of the function the slot was declared from.
template <typename Fn> bool resolve(void *library, const char *name, Fn &slot) {
    slot = reinterpret_cast<Fn>(dlsym(library, name));
    return slot != nullptr;
}

std::unique_ptr<Api> load() {
    // Never closed: connections and answers may outlive any one caller.
    void *library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    auto table = std::make_unique<Api>();
    // The chain stops at the first missing symbol and the whole table is then discarded, so
    // callers need to test the table but not its entries. A call added to Api needs its line here
    // too, or its slot stays null.
    const bool complete = resolve(library, "httpConnect2", table->httpConnect2) &&
                          resolve(library, "httpClose", table->httpClose) &&
                          resolve(library, "httpSetTimeout", table->httpSetTimeout) &&
                          resolve(library, "httpAssembleURI", table->httpAssembleURI) &&
                          resolve(library, "cupsServer", table->cupsServer) &&
                          resolve(library, "cupsEncryption", table->cupsEncryption) &&
                          resolve(library, "cupsUser", table->cupsUser) &&
                          resolve(library, "cupsGetDefault2", table->cupsGetDefault2) &&
                          resolve(library, "cupsDoRequest", table->cupsDoRequest) &&
                          resolve(library, "cupsSendRequest", table->cupsSendRequest) &&
                          resolve(library, "cupsWriteRequestData", table->cupsWriteRequestData) &&
                          resolve(library, "cupsGetResponse", table->cupsGetResponse) &&
                          resolve(library, "cupsLastError", table->cupsLastError) &&
                          resolve(library, "ippPort", table->ippPort) &&
                          resolve(library, "ippNewRequest", table->ippNewRequest) &&
                          resolve(library, "ippDelete", table->ippDelete) &&
                          resolve(library, "ippAddString", table->ippAddString) &&
                          resolve(library, "ippAddStrings", table->ippAddStrings) &&
                          resolve(library, "ippAddInteger", table->ippAddInteger) &&
                          resolve(library, "ippAddBoolean", table->ippAddBoolean) &&
                          resolve(library, "ippGetStatusCode", table->ippGetStatusCode) &&
                          resolve(library, "ippFindAttribute", table->ippFindAttribute) &&
                          resolve(library, "ippFirstAttribute", table->ippFirstAttribute) &&
                          resolve(library, "ippNextAttribute", table->ippNextAttribute) &&
                          resolve(library, "ippGetName", table->ippGetName) &&
                          resolve(library, "ippGetGroupTag", table->ippGetGroupTag) &&
                          resolve(library, "ippGetString", table->ippGetString) &&
                          resolve(library, "ippGetInteger", table->ippGetInteger);
    return complete ? std::move(table) : nullptr;
}

} // namespace

// The static's initialisation runs once even when several threads arrive together; the others wait
// for it. A null result is cached as well, so a library installed later is noticed after a
// restart.
const Api *api() {
    // Never destroyed: a spooler call that outlived its caller may still be inside at exit.
    static const Api *const table = load().release();
    return table;
}

} // namespace cups_http
