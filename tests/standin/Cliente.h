#pragma once

#include <curl/curl.h>

#include <string>
#include <vector>

#include "ServidorSefaz.h"

namespace trondel::test {

struct Resposta {
    CURLcode codigo = CURLE_OK;
    long status = 0;
    std::string corpo, tipo;
};

struct Envio {
    std::string p12; // empty: no client certificate
    long tempoLimiteMs = 0;
    std::vector<std::string> cabecalhos = {"Content-Type: application/soap+xml; charset=utf-8"};
};

// One HTTPS POST with libcurl, trusting the test CA, with the client certificate of `envio`.
Resposta Post(const std::string& url, const std::string& corpo,
              const Envio& envio = {ArquivoPki("cliente.p12")});

} // namespace trondel::test
