#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace trondel::test {

inline std::string RespostaSefaz(const std::string& nome) {
    std::string caminho = TRONDEL_TEST_DATA;
    caminho.append("/sefaz-respostas/").append(nome);
    std::ifstream f(caminho, std::ios::binary);
    EXPECT_TRUE(f.good()) << nome;
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// text with its first `de` replaced by `para`; the fixture must hold `de`.
inline std::string Trocar(std::string texto, const std::string& de, const std::string& para) {
    const size_t p = texto.find(de);
    EXPECT_NE(p, std::string::npos) << de;
    if (p != std::string::npos)
        texto.replace(p, de.size(), para);
    return texto;
}

// The procEventoNFe element of a reply, as written there.
inline std::string ElementoProcEvento(const std::string& resposta) {
    const size_t ini = resposta.find("<procEventoNFe");
    const size_t fim = resposta.find("</procEventoNFe>");
    if (ini == std::string::npos || fim == std::string::npos)
        return "";
    return resposta.substr(ini, fim + 16 - ini);
}

// The real correction letter as a reply's child: no declaration, and the namespace left to the root.
inline std::string ProcEventoCartaCorrecao() {
    std::string cce = RespostaSefaz("procEventoNFe-cce-110110-DF.xml");
    cce = cce.substr(cce.find("<procEventoNFe"));
    return Trocar(cce, " xmlns=\"http://www.portalfiscal.inf.br/nfe\"", "");
}

struct Saida {
    int status = -1;
    std::string texto;
};

// Runs a shell command, with stderr folded into the text.
inline Saida Executar(const std::string& comando) {
    Saida s;
    FILE* p = popen((comando + " 2>&1").c_str(), "r");
    if (!p)
        return s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        s.texto.append(buf, n);
    s.status = pclose(p);
    return s;
}

inline std::string Gravar(const std::string& pasta, const std::string& nome, const std::string& bytes) {
    const std::string caminho = pasta + "/" + nome;
    std::ofstream(caminho, std::ios::binary) << bytes;
    return caminho;
}

} // namespace trondel::test
