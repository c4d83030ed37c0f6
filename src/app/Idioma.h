#pragma once

namespace trondel {

// Brazilian Portuguese for everything Qt draws itself (standard buttons, the save dialog, month and
// day names), whatever the machine's locale. Call once, after the application object exists and
// before the first window. Answers whether Qt's translations were found.
bool IniciaIdioma();

} // namespace trondel
