#pragma once

#include <cstddef>

namespace trondel {

// A schema file compiled into the program (generated from data/sefaz/xsd at configure time).
struct TEsquemaEmbutido {
    const char* Nome; // file name, as includes and imports name it
    const unsigned char* Dados;
    size_t Tamanho;
};

extern const TEsquemaEmbutido EsquemasEmbutidos[];
extern const size_t QtdeEsquemasEmbutidos;

} // namespace trondel
