/*
 * Parses certificate texts into PKCS#12 bytes and a password, opens them with OpenSSL, and checks
 * the authority's XML replies with pugixml. The component answers service status, document query,
 * certificate selection and certificate validity itself, and hands the other operations to the
 * componente functions. A service call runs in a fixed order: validate the arguments, resolve the
 * URL with TEnderecos::Url, read the certificate, build the request into MsgDados, send it through
 * TClienteSoap, then LerStatus checks the root name and namespace and pulls out cStat and xMotivo.
 * ConsultaNFe also brackets the send with TLimiteConsultas: Permitida, Registra, then Desfaz or
 * Conclui.
 */
#include "sefaz/ComponenteFiscal.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <pugixml.hpp>

#include "plataforma/Caminhos.h"
#include "plataforma/Relogio.h"
#include "sefaz/ClienteSoap.h"
#include "sefaz/ComponenteInterno.h"
#include "sefaz/Enderecos.h"
#include "sefaz/LimiteConsultas.h"

namespace trondel {

namespace componente {

// True only for exactly n ASCII digits. With n of zero an empty string passes, so callers that
// need at least one digit must check emptiness first, as StatusDe does.
bool Digitos(const std::string& s, std::size_t n) {
    return s.size() == n &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// Each symbol adds 6 bits, and a byte is emitted whenever 8 or more are pending. Example "TWE=":
// T(19) and W(22) give 12 bits, so (1238>>4)&0xFF = 'M' is emitted and 4 bits remain. E(4) makes
// 10 bits, and the low byte of 79236>>2 is 97 = 'a'. Whitespace is skipped anywhere. Leftover bits
// under 8 are dropped. High bits of acumulado fall off as it shifts, which is defined for
// unsigned.
bool DecodificaBase64(const std::string& texto, std::string& bytes) {
    static const std::string alfabeto = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    unsigned acumulado = 0;
    int bits = 0;
    bool fim = false;
    bytes.clear();
    for (unsigned char c : texto) {
        if (c == ' ' || c == '\r' || c == '\n' || c == '\t')
            continue;
        if (c == '=') {
            fim = true;
            continue;
        }
        const auto v = alfabeto.find(static_cast<char>(c));
        // Any symbol after a '=' fails, but the number of '=' is not checked.
        if (v == std::string::npos || fim)
            return false;
        acumulado = (acumulado << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((acumulado >> bits) & 0xFF);
        }
    }
    // An input that yields no bytes, such as empty or only padding, counts as failure.
    return !bytes.empty();
}

namespace {

// ok is false when the file does not open or the copy fails. Streaming an rdbuf that inserts no
// characters sets failbit, so an empty file also reads as failure.
std::string LerArquivo(const std::string& caminho, bool& ok) {
    std::ifstream in(Caminho(caminho), std::ios::binary);
    std::ostringstream texto;
    ok = in && (texto << in.rdbuf());
    return ok ? texto.str() : std::string();
}

// Only trailing CR and LF are stripped, so spaces are part of the password. A .senha file with no
// bytes fails like a missing one.
std::string SenhaAoLado(const std::string& caminho, bool& ok) {
    std::string senha = LerArquivo(caminho + ".senha", ok);
    while (!senha.empty() && (senha.back() == '\n' || senha.back() == '\r'))
        senha.pop_back();
    return senha;
}

} // namespace

TCertificadoCliente LerCertificado(const std::string& Certificado) {
    TCertificadoCliente c;
    // "CERTIFICADO|" is 12 characters. The next '|' ends the Base64 because the alphabet has none.
    // Everything after it, even further '|', is the password: "CERTIFICADO|QUJD|a|b" gives Base64
    // "QUJD" and password "a|b".
    if (Certificado.rfind("CERTIFICADO|", 0) == 0) {
        const auto barra = Certificado.find('|', 12);
        if (barra == std::string::npos || !DecodificaBase64(Certificado.substr(12, barra - 12), c.Pkcs12))
            throw EComponenteFiscal("Certificado digital da filial ilegível (Base64 inválido)",
                                    EComponenteFiscal::kNaoEnviado);
        c.Senha = Certificado.substr(barra + 1);
        return c;
    }
    if (Certificado.rfind("ARQUIVO|", 0) == 0) {
        // "ARQUIVO|" is 8 characters. The rest is taken as the path unchanged.
        const std::string caminho = Certificado.substr(8);
        bool ok = false;
        c.Pkcs12 = LerArquivo(caminho, ok);
        if (!ok)
            throw EComponenteFiscal("Não foi possível ler o certificado digital " + caminho,
                                    EComponenteFiscal::kNaoEnviado);
        c.Senha = SenhaAoLado(caminho, ok);
        if (!ok)
            throw EComponenteFiscal("Não foi possível ler a senha do certificado digital " + caminho +
                                        ".senha",
                                    EComponenteFiscal::kNaoEnviado);
        return c;
    }
    throw EComponenteFiscal("Certificado digital em formato desconhecido", EComponenteFiscal::kNaoEnviado);
}

namespace {

// Owns what PKCS12_parse hands back and frees each in the destructor. The OpenSSL free calls
// accept null, so partly filled instances are fine. It must not be copied, as two copies would
// free the same objects.
struct Pkcs12Aberto {
    X509* Cert = nullptr;
    EVP_PKEY* Chave = nullptr;
    STACK_OF(X509) * Cadeia = nullptr;
    ~Pkcs12Aberto() {
        X509_free(Cert);
        EVP_PKEY_free(Chave);
        sk_X509_pop_free(Cadeia, X509_free);
    }
};

// False when the bytes are no PKCS#12 or the password does not open them.
bool AbrePkcs12(const TCertificadoCliente& c, Pkcs12Aberto& aberto) {
    CarregaProvedoresOpenSSL();
    // The memory BIO reads c.Pkcs12 in place, so c must outlive the parse.
    BIO* bio = BIO_new_mem_buf(c.Pkcs12.data(), static_cast<int>(c.Pkcs12.size()));
    PKCS12* p12 = bio ? d2i_PKCS12_bio(bio, nullptr) : nullptr;
    // The BIO can go right after decoding, since p12 holds its own structure.
    BIO_free(bio);
    bool ok = p12 && PKCS12_parse(p12, c.Senha.c_str(), &aberto.Chave, &aberto.Cert, &aberto.Cadeia) == 1;
    // An empty password may have been written as none at all.
    if (p12 && !ok && c.Senha.empty())
        ok = PKCS12_parse(p12, nullptr, &aberto.Chave, &aberto.Cert, &aberto.Cadeia) == 1;
    PKCS12_free(p12);
    // Clears the queue that failed parse attempts fill, so later OpenSSL calls on this thread do
    // not see stale errors.
    ERR_clear_error();
    // A key without a certificate is not enough.
    return ok && aberto.Cert;
}

// First common name only, cut to 255 bytes. Empty when absent.
std::string NomeComum(const X509_NAME* nome) {
    char texto[256] = {};
    if (X509_NAME_get_text_by_NID(const_cast<X509_NAME*>(nome), NID_commonName, texto, sizeof texto) > 0)
        return texto;
    return {};
}

// False on a null or unparsable time. Otherwise the UTC broken-down time is turned into a time_t
// by InstanteUtc.
bool Instante(const ASN1_TIME* t, std::time_t& instante) {
    std::tm tm{};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1)
        return false;
    instante = InstanteUtc(tm);
    return true;
}

// Day/month/year hours:minutes:seconds in local time via HoraLocal. 19 characters fit the 32-byte
// buffer.
std::string DataHoraLocal(std::time_t instante) {
    const std::tm local = HoraLocal(instante);
    char texto[32];
    std::strftime(texto, sizeof texto, "%d/%m/%Y %H:%M:%S", &local);
    return texto;
}

// Hexadecimal from BN_bn2hex, or empty when either conversion fails. Both buffers are freed
// whatever happened.
std::string NumeroSerie(const X509* cert) {
    BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr);
    char* hex = bn ? BN_bn2hex(bn) : nullptr;
    std::string texto = hex ? hex : "";
    OPENSSL_free(hex);
    BN_free(bn);
    return texto;
}

} // namespace

// ---- replies

std::string Local(const char* nome) {
    // Drops a prefix up to the first colon: "ns:cStat" gives "cStat". Names without a colon come
    // back whole.
    const char* p = std::strchr(nome, ':');
    return p ? p + 1 : nome;
}

// First direct element child by local name, ignoring prefix and namespace. None gives a null node,
// whose child_value() is "".
pugi::xml_node FilhoLocal(pugi::xml_node pai, const char* local) {
    for (auto n : pai.children())
        if (n.type() == pugi::node_element && Local(n.name()) == local)
            return n;
    return {};
}

// Reads the declaration on the root element itself: "p:retX" looks up xmlns:p, an unprefixed root
// looks up xmlns. A missing one yields "", which fails the kNFe comparison.
std::string NamespaceRaiz(pugi::xml_node raiz) {
    const char* p = std::strchr(raiz.name(), ':');
    const std::string atributo = p ? "xmlns:" + std::string(raiz.name(), p) : "xmlns";
    return raiz.attribute(atributo.c_str()).value();
}

int StatusDe(pugi::xml_node no, const std::string& onde, const std::string& url, std::string& Msg) {
    const std::string cStat = FilhoLocal(no, "cStat").child_value();
    // One to four digits, so std::stoi can neither throw nor overflow: "104" gives 104.
    if (cStat.empty() || cStat.size() > 4 || !Digitos(cStat, cStat.size()))
        throw EComponenteFiscal("Retorno da SEFAZ sem cStat válido em " + onde + " (" + url + ")",
                                EComponenteFiscal::kRespostaIlegivel);
    // Msg is empty when the reply has no xMotivo.
    Msg = FilhoLocal(no, "xMotivo").child_value();
    return std::stoi(cStat);
}

pugi::xml_node RaizDoRetorno(pugi::xml_document& doc, const std::string& documento, const char* raizEsperada,
                             const std::string& url) {
    // onde starts with a space so it can be appended to messages directly.
    const std::string onde = " (" + url + ")";
    // The size is checked before any parsing.
    VerificaTamanho(documento, onde);
    // parse_doctype keeps a DOCTYPE as a node in doc, where the following structure check can find
    // it.
    const bool lido = doc.load_buffer(documento.data(), documento.size(),
                                      pugi::parse_default | pugi::parse_doctype, pugi::encoding_utf8);
    if (lido)
        VerificaEstrutura(doc, onde);
    const auto raiz = lido ? doc.document_element() : pugi::xml_node();
    // A parse failure, a wrong root name and a wrong namespace all raise the same
    // kRespostaIlegivel. The returned node points into doc, so doc must outlive it.
    if (!raiz || Local(raiz.name()) != raizEsperada || NamespaceRaiz(raiz) != kNFe)
        throw EComponenteFiscal(std::string("A SEFAZ não respondeu com ") + raizEsperada + " (" + url + ")",
                                EComponenteFiscal::kRespostaIlegivel);
    return raiz;
}

int LerStatus(const std::string& documento, const char* raizEsperada, const std::string& url,
              std::string& Msg) {
    pugi::xml_document doc;
    // doc stays alive here until StatusDe has read the node.
    return StatusDe(RaizDoRetorno(doc, documento, raizEsperada, url), raizEsperada, url, Msg);
}

void ValidaAmbiente(int Ambiente) {
    // Checked before the certificate is read, so a bad environment never touches files.
    if (Ambiente != 1 && Ambiente != 2)
        throw EComponenteFiscal("Ambiente da SEFAZ inválido: " + std::to_string(Ambiente) +
                                    " (1 produção, 2 homologação)",
                                EComponenteFiscal::kNaoEnviado);
}

namespace {

class TComponenteFiscal : public IComponenteFiscal {
public:
    int StatusServico(const std::string& SiglaWS, int Ambiente, const std::string& Certificado,
                      const std::string& /*Versao*/, const std::string& CodigoUF, const std::string& Modelo,
                      std::string& MsgDados, std::string& MsgRetWS, std::string& Msg) override {
        ValidaAmbiente(Ambiente);
        // The one-argument constructor defaults to kNaoEnviado. Versao is ignored, and Modelo goes
        // to TEnderecos::Url unchecked here.
        if (!Digitos(CodigoUF, 2))
            throw EComponenteFiscal("Código de UF inválido: " + CodigoUF);
        const std::string servico = "NFeStatusServico4";
        const std::string url = TEnderecos::Url(SiglaWS, Modelo, Ambiente, servico);
        const auto certificado = LerCertificado(Certificado);
        // MsgDados is set before sending, so a caller sees the request even when Chama throws.
        MsgDados = std::string("<consStatServ xmlns=\"") + kNFe + "\" versao=\"4.00\"><tpAmb>" +
                   std::to_string(Ambiente) + "</tpAmb><cUF>" + CodigoUF +
                   "</cUF><xServ>STATUS</xServ></consStatServ>";
        // The SOAP settings are reread from the ini on each call.
        MsgRetWS = TClienteSoap(TConfigSoap::DoIni())
                       .Chama(url, servico, "nfeStatusServicoNF", MsgDados, certificado);
        return LerStatus(MsgRetWS, "retConsStatServ", url, Msg);
    }

    int ConsultaNFe(const std::string& SiglaWS, int Ambiente, const std::string& Certificado,
                    const std::string& /*Versao*/, std::string& MsgDados, std::string& MsgRetWS,
                    std::string& Msg, const std::string& ChaveNFe, const std::string&, const std::string&,
                    const std::string&) override {
        if (!Digitos(ChaveNFe, 44))
            throw EComponenteFiscal("Chave de acesso inválida: \"" + ChaveNFe + "\"");
        ValidaAmbiente(Ambiente);
        // Characters 20 and 21 of the key are the model. "65" picks the NFC-e endpoint, and
        // anything else goes as "55".
        const std::string modelo = ChaveNFe.substr(20, 2) == "65" ? "65" : "55";
        const std::string servico = "NFeConsultaProtocolo4";
        const std::string url = TEnderecos::Url(SiglaWS, modelo, Ambiente, servico);
        const auto certificado = LerCertificado(Certificado);
        // The client is made before the query is registered, so a failure here leaves nothing
        // counted.
        const TClienteSoap cliente(TConfigSoap::DoIni());
        MsgDados = std::string("<consSitNFe xmlns=\"") + kNFe + "\" versao=\"4.00\"><tpAmb>" +
                   std::to_string(Ambiente) + "</tpAmb><xServ>CONSULTAR</xServ><chNFe>" + ChaveNFe +
                   "</chNFe></consSitNFe>";

        std::string motivo;
        if (!TLimiteConsultas::Permitida(ChaveNFe, motivo))
            throw EConsultaAdiada(motivo);
        // Logged before it goes, so a run that dies on the way still counts it; what may have reached
        // the authority without an answer stays counted too.
        const auto consulta = TLimiteConsultas::Registra(ChaveNFe);
        try {
            MsgRetWS = cliente.Chama(url, servico, "nfeConsultaNF", MsgDados, certificado);
        } catch (const EComponenteFiscal& e) {
            // Only kNaoEnviado undoes the count. Timeouts, empty answers and faults may have
            // reached the authority and stay counted.
            if (e.Codigo() == EComponenteFiscal::kNaoEnviado)
                TLimiteConsultas::Desfaz(consulta);
            throw;
        }
        // If the reply cannot be read, LerStatus throws and Conclui is skipped, leaving the query
        // registered without a status.
        const int status = LerStatus(MsgRetWS, "retConsSitNFe", url, Msg);
        TLimiteConsultas::Conclui(consulta, status);
        return status;
    }

    int SelecionaCertificado(std::string& Certificado, std::string& Msg) override {
        const std::string pasta = CaminhoConfigSefaz("pasta_certificados");
        // kSemCertificado is 5400, the header's "none" status.
        if (pasta.empty()) {
            Msg = "Nenhuma pasta de certificados configurada ([sefaz] pasta_certificados em sistema_vek.ini)";
            return kSemCertificado;
        }
        std::vector<std::filesystem::path> candidatos;
        std::error_code erro;
        // The error_code overloads stop the loop at the first error instead of throwing. erro is
        // checked after the loop.
        for (std::filesystem::directory_iterator it(Caminho(pasta), erro), fim; !erro && it != fim;
             it.increment(erro)) {
            std::string ext = TextoCaminho(it->path().extension());
            // Extensions compare case-insensitively, so ".PFX" matches.
            std::transform(ext.begin(), ext.end(), ext.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            if ((ext == ".pfx" || ext == ".p12") && it->is_regular_file())
                candidatos.push_back(it->path());
        }
        if (erro) {
            Msg = "Não foi possível ler a pasta de certificados " + pasta + " ([sefaz] pasta_certificados)";
            return kSemCertificado;
        }
        // Sorting by file name makes the choice repeatable: "a.pfx" is tried before "b.p12".
        std::sort(candidatos.begin(), candidatos.end(),
                  [](const auto& a, const auto& b) { return a.filename() < b.filename(); });
        for (const auto& caminho : candidatos) {
            bool ok = false;
            TCertificadoCliente c;
            // The password file is read first. A candidate without one is skipped without opening
            // the PKCS#12.
            c.Senha = SenhaAoLado(TextoCaminho(caminho), ok);
            if (!ok)
                continue;
            c.Pkcs12 = LerArquivo(TextoCaminho(caminho), ok);
            Pkcs12Aberto aberto;
            if (ok && AbrePkcs12(c, aberto)) {
                // The "ARQUIVO|" form is what LerCertificado reads back later, when the .senha
                // file is read again.
                Certificado = "ARQUIVO|" + TextoCaminho(caminho);
                Msg = "Certificado " + TextoCaminho(caminho.filename()) + " selecionado";
                return 0;
            }
        }
        Msg = "Nenhum certificado .pfx ou .p12 em " + pasta +
              " abre com a senha do arquivo de mesmo nome terminado em .senha";
        return kSemCertificado;
    }

    int ValidadeCertificado(const std::string& Certificado, std::array<std::string, 7>& Saidas) override {
        // Reset so slot 5 stays empty and stale outputs never survive a failure.
        Saidas = {};
        TCertificadoCliente c;
        try {
            c = LerCertificado(Certificado);
        } catch (const EComponenteFiscal& e) {
            // Slot 4 always carries the outcome sentence, including for unreadable texts.
            Saidas[4] = e.what();
            return kIlegivel;
        }
        Pkcs12Aberto aberto;
        std::time_t inicio = 0, fim = 0;
        // A certificate whose validity dates cannot be read counts as unreadable, like a wrong
        // password.
        if (!AbrePkcs12(c, aberto) || !Instante(X509_get0_notBefore(aberto.Cert), inicio) ||
            !Instante(X509_get0_notAfter(aberto.Cert), fim)) {
            Saidas[4] = "Certificado digital ilegível ou senha incorreta";
            return kIlegivel;
        }
        Saidas[0] = NomeComum(X509_get_subject_name(aberto.Cert));
        Saidas[1] = NomeComum(X509_get_issuer_name(aberto.Cert));
        Saidas[2] = NumeroSerie(aberto.Cert);
        Saidas[3] = DataHoraLocal(inicio);
        Saidas[6] = DataHoraLocal(fim);
        // Compared with the current time. An expiry equal to now still counts as valid.
        const bool vencido = fim < std::time(nullptr);
        // The sentence reuses the formatted expiry in slot 6.
        Saidas[4] = (vencido ? "Certificado vencido em " : "Certificado válido até ") + Saidas[6];
        return vencido ? kVencido : kValido;
    }

    int InutilizaNumeracao(const std::string& SiglaWS, int Ambiente, const std::string& Certificado,
                           const std::string& Versao, const std::string& CodigoUF, const std::string& Ano,
                           const std::string& CNPJ, const std::string& Modelo, const std::string& Serie,
                           const std::string& NumeroInicial, const std::string& NumeroFinal,
                           const std::string& Justificativa, std::string& MsgDados, std::string& MsgRetWS,
                           std::string& Msg, std::string& XmlProc) override {
        // This and each following operation forwards its arguments unchanged to the componente
        // function of the same name.
        return componente::InutilizaNumeracao(SiglaWS, Ambiente, Certificado, Versao, CodigoUF, Ano, CNPJ,
                                              Modelo, Serie, NumeroInicial, NumeroFinal, Justificativa,
                                              MsgDados, MsgRetWS, Msg, XmlProc);
    }
    int AssinaXml(const std::string& Xml, const std::string& Elemento, const std::string& Certificado,
                  std::string& XmlAssinado, std::string& Msg) override {
        return componente::AssinaXml(Xml, Elemento, Certificado, XmlAssinado, Msg);
    }
    int GeraChave(const std::string& CodigoUF, const std::string& Ano, const std::string& Mes,
                  const std::string& CNPJ, const std::string& Modelo, const std::string& Serie,
                  const std::string& Numero, const std::string& TipoEmissao,
                  const std::string& FraseSeguranca, std::string& CodigoNumerico, std::string& Chave,
                  std::string& Msg) override {
        return componente::GeraChave(CodigoUF, Ano, Mes, CNPJ, Modelo, Serie, Numero, TipoEmissao,
                                     FraseSeguranca, CodigoNumerico, Chave, Msg);
    }
    int CancelaNFe(const std::string& SiglaWS, int Ambiente, const std::string& Certificado,
                   const std::string& Versao, const std::string& ChaveNFe, const std::string& Protocolo,
                   const std::string& Justificativa, const std::string& DataHoraEvento, std::string& MsgDados,
                   std::string& MsgRetWS, std::string& Msg, std::string& ProtocoloEvento,
                   std::string& DataHoraRegistro, std::string& XmlEvento) override {
        return componente::CancelaNFe(SiglaWS, Ambiente, Certificado, Versao, ChaveNFe, Protocolo,
                                      Justificativa, DataHoraEvento, MsgDados, MsgRetWS, Msg, ProtocoloEvento,
                                      DataHoraRegistro, XmlEvento);
    }
    int EnviaNFe(const std::string& SiglaWS, int Ambiente, const std::string& Certificado,
                 const std::string& Versao, const std::string& Xml, std::string& MsgDados,
                 std::string& MsgRetWS, std::string& Msg, std::string& Protocolo,
                 std::string& DataHoraRecebimento, std::string& XmlProc) override {
        return componente::EnviaNFe(SiglaWS, Ambiente, Certificado, Versao, Xml, MsgDados, MsgRetWS, Msg,
                                    Protocolo, DataHoraRecebimento, XmlProc);
    }
    int EnviaLoteNFe(const std::string& SiglaWS, int Ambiente, const std::string& Certificado,
                     const std::string& Versao, const std::string& Lote, std::string& MsgDados,
                     std::string& MsgRetWS, std::string& Msg, std::string& Protocolo,
                     std::string& DataHoraRecebimento, std::string& XmlProc) override {
        return componente::EnviaLoteNFe(SiglaWS, Ambiente, Certificado, Versao, Lote, MsgDados, MsgRetWS, Msg,
                                        Protocolo, DataHoraRecebimento, XmlProc);
    }
    int GeraTextoComToken(const std::string& Xml, const std::string& Certificado, const std::string& IdToken,
                          const std::string& Csc, const std::string& VersaoQrCode,
                          const std::string& UrlQrCode, const std::string& InfNFeSupl, std::string& Texto,
                          std::string& Msg) override {
        return componente::GeraTextoComToken(Xml, Certificado, IdToken, Csc, VersaoQrCode, UrlQrCode,
                                             InfNFeSupl, Texto, Msg);
    }

private:
    // Returned only by SelecionaCertificado and ValidadeCertificado, never raised as exceptions.
    static constexpr int kSemCertificado = 5400;
    static constexpr int kValido = 6001;
    static constexpr int kIlegivel = 6002;
    static constexpr int kVencido = 6003;
};

} // namespace
} // namespace componente

// The class sits in an anonymous namespace, so this is the only way to obtain it elsewhere.
std::unique_ptr<IComponenteFiscal> CriarComponenteFiscal() {
    return std::make_unique<componente::TComponenteFiscal>();
}

} // namespace trondel
