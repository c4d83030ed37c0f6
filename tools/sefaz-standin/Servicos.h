#pragma once

#include <openssl/x509.h>

#include <optional>
#include <string>

namespace standin {

// What the generated replies need: the environment the stand-in serves and the CAs whose
// certificates may sign.
struct Contexto {
    int ambiente = 2;
    X509_STORE* cas = nullptr;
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

// Shared by the services above.
std::string Envelope(const std::string& servico, const std::string& retorno);
std::string DataHora();                           // now, Brasília time: 2026-12-13T15:04:05-03:00
std::string NovoProtocolo(const std::string& uf); // 15 digits, unique in the run
std::string Uf(const std::string& texto);         // a two-digit state code, else "35"

// What the run authorised and cancelled, by key.
struct Registro {
    std::string protNFe;    // <protNFe ...>...</protNFe>
    std::string procEvento; // <procEventoNFe ...>...</procEventoNFe> of the cancellation, or empty
};
void Lembrar(const std::string& chave, const Registro& r);
std::optional<Registro> Lembrado(const std::string& chave);

} // namespace standin
