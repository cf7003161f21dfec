#pragma once

// The winspool calls of the Windows spooler, free of Qt so that the cross-compiled check in the
// test suite runs exactly this code under wine.
#include <string>
#include <vector>

namespace winspool_raw {

enum class Outcome { Ok, NoDefaultPrinter, OpenFailed, StartDocFailed, WriteFailed };

// The default printer's name; NoDefaultPrinter when there is none.
Outcome defaultPrinter(std::wstring *name);

// One RAW document to `printer`. Every handle opened is closed and every buffer freed on each path.
Outcome printRaw(const std::vector<unsigned char> &bytes, const std::wstring &documentName,
                 const std::wstring &printer);

// What the application shows for `outcome`, in UTF-8: empty for Ok; OpenFailed names `printer`.
std::string outcomeMessage(Outcome outcome, const std::wstring &printer);

} // namespace winspool_raw
