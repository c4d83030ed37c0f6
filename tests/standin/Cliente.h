#pragma once

#include <curl/curl.h>

#include <stdexcept>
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

// What the tests read out of and change in the documents they send and get back.
inline std::string Trocar(std::string s, const std::string& de, const std::string& para) {
    auto p = s.find(de);
    if (p == std::string::npos)
        throw std::logic_error("not found: " + de);
    return s.replace(p, de.size(), para);
}

// The text of the first element `nome` (whole element with `inteiro`), "" when none.
inline std::string Elemento(const std::string& xml, const std::string& nome, bool inteiro = false) {
    auto a = xml.find("<" + nome);
    if (a == std::string::npos)
        return {};
    auto fimAbertura = xml.find('>', a) + 1;
    auto b = xml.find("</" + nome + ">", fimAbertura);
    if (b == std::string::npos)
        return {};
    return inteiro ? xml.substr(a, b + nome.size() + 3 - a) : xml.substr(fimAbertura, b - fimAbertura);
}

} // namespace trondel::test
