// Dates and times from outside: the authority's date-time texts (dhRecbto, dhRegEvento), the object
// XML form's dates and numbers, and the short dates of settings and the window.
#include <cmath>
#include <string>

#include "Apoio.h"
#include "framework/DateTime.h"
#include "framework/XmlForm.h"
#include "sefaz/NFeUtilHelper.h"

using namespace trondel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const std::string texto = fuzz::Texto(dados, tamanho);
    (void)TNFeUtilHelper::ConverterDataHora(texto);
    try {
        const TDateTime lida = xmlform::ParseDateTime(texto);
        // What the form writes, it reads back to the same instant (to the millisecond).
        const TDateTime relida = xmlform::ParseDateTime(xmlform::FormatDateTime(lida));
        if (std::fabs(relida.Value() - lida.Value()) > 1.0 / 86400000.0 * 2)
            __builtin_trap();
    } catch (const std::exception&) {
    }
    try {
        (void)xmlform::ParseFloat(texto);
    } catch (const std::exception&) {
    }
    try {
        (void)TDateTime::ParseShortDate(texto);
    } catch (const std::exception&) {
    }
    return 0;
}
