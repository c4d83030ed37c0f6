/*
 * Helpers for the tests of fiscal-issuing results. `Kind` names the eight result kinds, and
 * `NomeKind` turns one into text for failure messages. `Criar` builds one result of a kind through
 * that kind's factory function, using fixed placeholder payloads. `RetornoTest` gives each test
 * its own temporary program folder: `SetUp` registers the SEFAZ entities, points the program dir
 * at the folder and writes an empty [venda] section, and `TearDown` resets the program dir before
 * removing the folder.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "sefaz/RegistroSefaz.h"
#include "sefaz/RetornoEmissaoFiscal.h"
#include "settings/ProgramDir.h"

namespace trondel::test {

// Every kind of result, each made through its own creation function.
enum class Kind {
    Envio,
    Consulta,
    StatusServico,
    Assinatura,
    Contingencia,
    GeracaoChave,
    Cancelamento,
    Inutilizacao
};

// Gives the text shown next to a code in failure messages; "?" is reached only by a value outside
// the enum.
inline const char* NomeKind(Kind k) {
    switch (k) {
    case Kind::Envio:
        return "Envio";
    case Kind::Consulta:
        return "Consulta";
    case Kind::StatusServico:
        return "StatusServico";
    case Kind::Assinatura:
        return "Assinatura";
    case Kind::Contingencia:
        return "Contingencia";
    case Kind::GeracaoChave:
        return "GeracaoChave";
    case Kind::Cancelamento:
        return "Cancelamento";
    case Kind::Inutilizacao:
        return "Inutilizacao";
    }
    return "?";
}

// Codigo, Mensagem and SemProvedor go straight to the factory function of the kind, and the typed
// result comes back as the common IRetornoEmissaoFiscalPtr. The other arguments are fixed
// placeholders, so the tests vary only the code, the message and the provider flag.
inline IRetornoEmissaoFiscalPtr Criar(Kind k, int Codigo, const std::string& Mensagem = "resposta",
                                      bool SemProvedor = false) {
    using F = TRetornoEmissaoFiscalFactory;
    switch (k) {
    case Kind::Envio: {
        IRetornoEmissaoFiscalEnvioDocumentoPtr r;
        F::CriarRetornoEnvioDocumento(Codigo, Mensagem, "<ret/>", "<NFe/>", "<ret/>", "", "", "", 5,
                                      SemProvedor, r);
        return r;
    }
    case Kind::Consulta: {
        IRetornoEmissaoFiscalConsDocumentoPtr r;
        F::CriarRetornoConsDocumento(Codigo, Mensagem, "<ret/>", "", "", "", "", SemProvedor, r);
        return r;
    }
    case Kind::StatusServico: {
        IRetornoEmissaoFiscalConsStatServPtr r;
        F::CriarRetornoConsStatServ(Codigo, Mensagem, SemProvedor, r);
        return r;
    }
    case Kind::Assinatura: {
        IRetornoEmissaoFiscalComponentePtr r;
        F::CriarRetornoComponente(Codigo, Mensagem, "<NFe/>", SemProvedor, r);
        return r;
    }
    case Kind::Contingencia: {
        IRetornoEmissaoFiscalContingenciaOffLinePtr r;
        F::CriarRetornoContingenciaOffLine(Codigo, Mensagem, "", "<NFe/>", "", SemProvedor, r);
        return r;
    }
    case Kind::GeracaoChave: {
        IRetornoEmissaoFiscalGeracaoChaveAcessoPtr r;
        F::CriarRetornoGeracaoChaveAcesso(Codigo, Mensagem, "", 0, "", SemProvedor, r);
        return r;
    }
    case Kind::Cancelamento: {
        IRetornoEmissaoFiscalCancDocumentoPtr r;
        F::CriarRetornoCancDocumento(Codigo, Mensagem, "", "", "", "", SemProvedor, r);
        return r;
    }
    case Kind::Inutilizacao: {
        IRetornoEmissaoFiscalInutDocumentoPtr r;
        F::CriarRetornoInutDocumento(Codigo, Mensagem, "", "", "", SemProvedor, r);
        return r;
    }
    }
    // Reached only by a value outside the enum.
    return nullptr;
}

// A program folder of the test's own, whose sistema_vek.ini [venda] section the test rewrites;
// the settings are read anew on every use, so a rewrite counts at once.
class RetornoTest : public ::testing::Test {
protected:
    // Entities are registered before anything else runs. mkdtemp fills in the XXXXXX of the
    // writable buffer in place, so modelo holds the real folder name afterwards. A failed ASSERT
    // here stops the test before the program dir is changed.
    void SetUp() override {
        RegistrarEntidadesSefaz();
        std::string modelo = (std::filesystem::temp_directory_path() / "trondel-retorno-XXXXXX").string();
        ASSERT_NE(::mkdtemp(modelo.data()), nullptr);
        FPasta = modelo;
        SetProgramDir(FPasta.string());
        // Starts every test with all four keys present but empty.
        Venda();
    }
    // The program dir is reset first and the folder removed second.
    void TearDown() override {
        SetProgramDir("");
        std::filesystem::remove_all(FPasta);
    }
    // Truncates and rewrites the whole file on each call, so a key left out of a call goes back to
    // empty. It is written in binary mode so the CRLF line ends reach the file unchanged. Each
    // argument is the value of one key.
    void Venda(const std::string& Envio = "", const std::string& Consulta = "", const std::string& Canc = "",
               const std::string& Inut = "") {
        std::ofstream(FPasta / "sistema_vek.ini", std::ios::binary | std::ios::trunc)
            << "[venda]\r\nretornoenvionfce=" << Envio << "\r\nretornoconsultanfce=" << Consulta
            << "\r\nretornocancnfce=" << Canc << "\r\nretornoinutnfce=" << Inut << "\r\n";
    }

    // Set in SetUp from the name mkdtemp produced, and removed in TearDown.
    std::filesystem::path FPasta;
};

} // namespace trondel::test
