#pragma once

#include <openssl/x509.h>

#include <filesystem>
#include <optional>
#include <string>

namespace standin {

// What the generated replies need: the environment the stand-in serves, the CAs whose
// certificates may sign and the folder of the documents to distribute (empty: none).
struct Contexto {
    int ambiente = 2;
    X509_STORE* cas = nullptr;
    std::string distribuicao;
};

inline constexpr const char* kVerAplic = "TRONDEL-STANDIN";

// Generated replies (the whole SOAP envelope) of the services that check what they receive: the
// document in nfeDadosMsg against its schema, then each signature; what passes is authorised,
// registered or homologated and remembered for the run.
std::string Autorizacao(const std::string& corpo, const Contexto& ctx);
std::string RecepcaoEvento(const std::string& corpo, const Contexto& ctx);
std::string Inutilizacao(const std::string& corpo, const Contexto& ctx);
// The situation of a key the stand-in authorised or cancelled in this run, else 217.
std::string ConsultaProtocolo(const std::string& chave, const Contexto& ctx);
// The service in operation (107) for the state of the request.
std::string StatusServico(const std::string& corpo, const Contexto& ctx);
// NFeDistribuicaoDFe from the folder ctx.distribuicao: what it holds for the interested CNPJ or CPF,
// numbered as it was found.
std::string Distribuicao(const std::string& corpo, const Contexto& ctx);
// A Ciência da Operação of `interessado` registered for `chave`: from now on that key's documents go
// to it whole, starting with its nfeProc when the folder holds it.
void Ciencia(const Contexto& ctx, const std::string& interessado, const std::string& chave);

// Shared by the services above.
std::string Envelope(const std::string& servico, const std::string& retorno);
std::string DataHora();                           // now, Brasília time: 2026-12-13T15:04:05-03:00
std::string NovoProtocolo(const std::string& uf); // 15 digits, unique in the run
std::string Uf(const std::string& texto);         // a two-digit state code, else "35"
std::optional<std::string> LerArquivo(const std::filesystem::path& caminho); // none when unreadable

// What the run authorised and cancelled, by key.
struct Registro {
    std::string protNFe;    // <protNFe ...>...</protNFe>
    std::string procEvento; // <procEventoNFe ...>...</procEventoNFe> of the cancellation, or empty
};
void Lembrar(const std::string& chave, const Registro& r);
std::optional<Registro> Lembrado(const std::string& chave);
// Remembers a Ciência da Operação of the key; false when one was already registered.
bool PrimeiraCiencia(const std::string& chave);

} // namespace standin
