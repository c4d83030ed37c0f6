#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace trondel {

// The branch's A1 certificate as libcurl takes it: PKCS#12 bytes and their password.
struct TCertificadoCliente {
    std::string Pkcs12;
    std::string Senha;
};

// Transport settings, sistema_vek.ini [sefaz].
struct TConfigSoap {
    std::string CadeiaCa; // PEM bundle trusted besides the system store; empty: system store only
    long TempoLimiteS = 30;

    // cadeia_ca and tempo_limite_s as set now.
    static TConfigSoap DoIni();
};

// Where the request's document goes inside the SOAP body and where the reply's is found. The NF-e
// services take it in nfeDadosMsg and answer in nfeResultMsg; the distribution service wraps both in
// elements of its operation.
struct TFormaSoap {
    std::string Operacao;                             // element around nfeDadosMsg; empty: none
    std::vector<std::string> Retorno{"nfeResultMsg"}; // elements from the Body down to the reply's parent
};

// SOAP 1.2 over HTTPS to the authority's layout 4.00 web services, with the client certificate,
// the server always verified and time-outs. Every failure is an EComponenteFiscal naming the URL.
class TClienteSoap {
public:
    explicit TClienteSoap(TConfigSoap config);

    // No real reply comes near these; anything beyond is refused as unreadable (5017). The size is
    // checked while the reply arrives.
    static constexpr std::size_t kTamanhoMaximo = std::size_t(4) << 20;
    static constexpr int kProfundidadeMaxima = 200;

    // Posts dados (a document without XML declaration) inside nfeDadosMsg of the service's
    // namespace and gives back the reply document: the first element inside nfeResultMsg, as the
    // bytes received (in UTF-8, see ConteudoResultado), with any namespace declarations it borrowed
    // from the envelope added to its start tag so it stands alone.
    std::string Chama(const std::string& url, const std::string& servico, const std::string& metodo,
                      const std::string& dados, const TCertificadoCliente& certificado,
                      const TFormaSoap& forma = {}) const;

    // The reply document of a SOAP reply text, as Chama gives it. local names the URL in messages;
    // tipoConteudo is the HTTP Content-Type, whose charset counts when the XML declaration names
    // no encoding. A reply in ISO-8859-1, windows-1252 or US-ASCII comes back converted to UTF-8;
    // another encoding, bytes that are not the encoding's, a DOCTYPE, more than kTamanhoMaximo or
    // nesting deeper than kProfundidadeMaxima are refused as unreadable (5017).
    static std::string ConteudoResultado(const std::string& resposta, const std::string& servico,
                                         const std::string& local, const std::string& tipoConteudo = {},
                                         const TFormaSoap& forma = {});

    static std::string NamespaceServico(const std::string& servico); // ".../nfe/wsdl/" + servico

private:
    TConfigSoap FConfig;
};

// The system CA store followed by the PEM bundle cadeiaCa (none when empty), as one PEM for
// CURLOPT_CAINFO_BLOB. std::runtime_error naming the file and ajuste, the setting that names it
// ("[sefaz] cadeia_ca"), when the bundle cannot be read or holds no certificate.
std::string CadeiaConfiavel(const std::string& cadeiaCa, const std::string& ajuste);

// Loads OpenSSL's default and legacy providers once, so PKCS#12 files with older ciphers open.
void CarregaProvedoresOpenSSL();

} // namespace trondel
