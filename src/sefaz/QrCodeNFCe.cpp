/*
 * Builds the text of the NFC-e QR code from a signed NFC-e document. LerNFCe parses the XML with
 * pugixml into a TNFCe holding the key, environment, emission type, day, total, consumer and
 * DigestValue. GeraQrCodeNFCe then finds the state's line through TEnderecosQrCode::Procura, which
 * checks the override file before the built-in table, and chooses the version. It assembles the
 * pipe-separated parameters: version 2 ends with the SHA-1 of the parameters plus the CSC, and
 * version 3 off-line ends with an RSA-SHA1 signature made with the certificate. The result is the
 * bare URL or an infNFeSupl fragment; table and certificate errors raised as EComponenteFiscal
 * become a status code with Msg.
 */
#include "sefaz/QrCodeNFCe.h"

#include <fstream>
#include <sstream>

#include <openssl/evp.h>
#include <pugixml.hpp>

#include "framework/BaseHelper.h"
#include "framework/TextHelpers.h"
#include "plataforma/Caminhos.h"
#include "sefaz/AssinaturaXml.h"
#include "sefaz/ComponenteInterno.h"
#include "sefaz/Enderecos.h"

namespace trondel {

namespace {

// The file is read in binary, byte for byte, from the path Caminho resolves. A file that cannot be
// opened raises EComponenteFiscal naming the path and the ini setting; Procura lets it through and
// GeraQrCodeNFCe turns it into kTextoNaoGerado.
std::string LerArquivo(const std::string& caminho) {
    std::ifstream in(Caminho(caminho), std::ios::binary);
    if (!in)
        throw EComponenteFiscal("Não foi possível ler o arquivo de endereços do QR Code " + caminho +
                                " ([sefaz] qrcode em sistema_vek.ini)");
    std::ostringstream texto;
    texto << in.rdbuf();
    return texto.str();
}

// Depth-first search in document order, skipping non-element nodes, for the first element whose
// name, as componente::Local reduces it, equals local. It returns an empty node when there is
// none, which pugixml tests as false.
pugi::xml_node ProcuraLocal(pugi::xml_node no, const char* local) {
    for (auto n : no.children()) {
        if (n.type() != pugi::node_element)
            continue;
        if (componente::Local(n.name()) == local)
            return n;
        if (auto achado = ProcuraLocal(n, local))
            return achado;
    }
    return {};
}

// Follows each name in turn from pai through componente::FilhoLocal and returns the trimmed text
// of the node reached. For example, {"ide", "mod"} from infNFe reads infNFe/ide/mod.
std::string TextoDe(pugi::xml_node pai, std::initializer_list<const char*> caminho) {
    for (const char* local : caminho)
        pai = componente::FilhoLocal(pai, local);
    return Trim(pai.text().get());
}

// What the QR code takes from a signed NFC-e.
struct TNFCe {
    // Every field keeps the text as written in the XML, trimmed. Dia holds only the two day digits
    // of dhEmi, and ValorTotal is vNF unconverted.
    std::string Chave, Ambiente, TipoEmissao, Dia, ValorTotal, DigestValue;
    std::string TipoDestinatario, Destinatario; // version 3 off-line: 1 CNPJ, 2 CPF, 3 foreign id
};

// False with Msg when the document is no NFC-e the QR code can be made of.
bool LerNFCe(const std::string& xml, TNFCe& n, std::string& Msg) {
    pugi::xml_document doc;
    // The buffer is parsed as UTF-8 whatever the declaration says; a parse failure is the only
    // case reported as unreadable.
    if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8)) {
        Msg = "XML da NFC-e ilegível";
        return false;
    }
    // The search starts at the document root, so infNFe is found at any depth, for instance inside
    // a wrapper around the NFe.
    const pugi::xml_node inf = ProcuraLocal(doc, "infNFe");
    const std::string id = inf.attribute("Id").value();
    // The Id must be "NFe" followed by exactly 44 digits, which is 47 characters in all. Anything
    // else, or no infNFe, is rejected before any field is read.
    if (!inf || id.size() != 47 || id.compare(0, 3, "NFe") != 0 || !componente::Digitos(id.substr(3), 44)) {
        Msg = "XML sem infNFe com a chave de acesso no atributo Id";
        return false;
    }
    // The key is the 44 digits alone. Its first two digits are the state code that GeraQrCodeNFCe
    // turns into letters.
    n.Chave = id.substr(3);
    if (TextoDe(inf, {"ide", "mod"}) != "65") {
        Msg = "O documento não é uma NFC-e (modelo 65)";
        return false;
    }
    n.Ambiente = TextoDe(inf, {"ide", "tpAmb"});
    n.TipoEmissao = TextoDe(inf, {"ide", "tpEmis"});
    const std::string dhEmi = TextoDe(inf, {"ide", "dhEmi"});
    // dhEmi has the form AAAA-MM-DDThh:mm:ss..., so characters 8 and 9 are the day. A text shorter
    // than 10 characters leaves Dia empty, which fails the check below.
    n.Dia = dhEmi.size() >= 10 ? dhEmi.substr(8, 2) : "";
    n.ValorTotal = TextoDe(inf, {"total", "ICMSTot", "vNF"});
    // tpAmb must be 1 or 2 because GeraQrCodeNFCe turns its first character into the environment
    // number. tpEmis must be one digit and the day two digits. vNF only has to be non-empty; it is
    // not checked as a number.
    if ((n.Ambiente != "1" && n.Ambiente != "2") || !componente::Digitos(n.TipoEmissao, 1) ||
        !componente::Digitos(n.Dia, 2) || n.ValorTotal.empty()) {
        Msg = "NFC-e sem tpAmb, tpEmis, dhEmi ou vNF legíveis";
        return false;
    }
    const pugi::xml_node dest = componente::FilhoLocal(inf, "dest");
    // The first of CNPJ, CPF and idEstrangeiro present in dest, in that order, gives the consumer.
    // With none, or no dest, both fields stay empty and version 3 off-line then carries two empty
    // fields.
    const char* tipos[][2] = {{"CNPJ", "1"}, {"CPF", "2"}, {"idEstrangeiro", "3"}};
    for (const auto& t : tipos)
        if (std::string v = TextoDe(dest, {t[0]}); !v.empty()) {
            n.TipoDestinatario = t[1];
            n.Destinatario = v;
            break;
        }
    // The signature closes the NFe element, after infNFe.
    const pugi::xml_node assinatura = componente::FilhoLocal(inf.parent(), "Signature");
    // DigestValue is empty when there is no Signature. Only version 2 off-line refuses that case.
    n.DigestValue = TextoDe(assinatura, {"SignedInfo", "Reference", "DigestValue"});
    return true;
}

// The URL is trimmed. If it already ends in "?p=", the parameters follow directly; otherwise "?p="
// is inserted. Either way a URL ending in /qrcode gives /qrcode?p= followed by the parameters.
std::string ComParametros(const std::string& url, const std::string& parametros) {
    const std::string base = Trim(url);
    if (base.size() >= 3 && base.compare(base.size() - 3, 3, "?p=") == 0)
        return base + parametros;
    return base + "?p=" + parametros;
}

} // namespace

std::vector<TEnderecoQrCode> TEnderecosQrCode::LerTabela(const std::string& texto,
                                                         const std::string& origem) {
    std::vector<TEnderecoQrCode> tabela;
    std::istringstream in(texto);
    std::string linha;
    // numero counts every line, blank and comment lines included, so the number in an error
    // matches the line in the file.
    for (int numero = 1; std::getline(in, linha); ++numero) {
        const std::string limpa = Trim(linha);
        if (limpa.empty() || limpa[0] == '#')
            continue;
        const auto c = CamposTsv(limpa);
        // A valid line has exactly five fields: a two-character state, environment 1 or 2, version
        // 2 or 3, and two non-empty URLs.
        const bool valida = c.size() == 5 && c[0].size() == 2 && (c[1] == "1" || c[1] == "2") &&
                            (c[2] == "2" || c[2] == "3") && !c[3].empty() && !c[4].empty();
        if (!valida)
            throw EComponenteFiscal(
                "Linha " + std::to_string(numero) + " de " + origem +
                " inválida: esperados uf, ambiente (1 ou 2), versão (2 ou 3), url do QR Code "
                "e url de consulta separados por tabulação");
        // The environment is the value of its single digit character: '2' - '0' gives 2.
        tabela.push_back({c[0], c[1][0] - '0', c[2], c[3], c[4]});
    }
    return tabela;
}

const std::vector<TEnderecoQrCode>& TEnderecosQrCode::Embutidos() {
    // The table is parsed once, on the first call, and is then shared. A malformed built-in line
    // throws from that first call; the static is then not initialised, so the next call parses
    // again.
    static const std::vector<TEnderecoQrCode> tabela =
        LerTabela(TabelaQrCodeEmbutida, "tabela embutida do QR Code");
    return tabela;
}

bool TEnderecosQrCode::Procura(const std::string& UF, int Ambiente, TEnderecoQrCode& Endereco) {
    // The override file is read on every call, like every other setting; its last line wins.
    if (const std::string arquivo = CaminhoConfigSefaz("qrcode"); !arquivo.empty()) {
        // The override file takes precedence over the built-in table. Walking its lines backwards
        // makes the last matching line win, as the existing comment states.
        const auto proprios = LerTabela(LerArquivo(arquivo), arquivo);
        for (auto e = proprios.rbegin(); e != proprios.rend(); ++e)
            if (e->UF == UF && e->Ambiente == Ambiente) {
                Endereco = *e;
                return true;
            }
    }
    // The built-in table is searched when no override file is configured or it has no line for
    // this state and environment. Here the first matching line wins.
    for (const auto& e : Embutidos())
        if (e.UF == UF && e.Ambiente == Ambiente) {
            Endereco = e;
            return true;
        }
    return false;
}

std::string SiglaDaUF(const std::string& CodigoUF) {
    static const char* const ufs[][2] = {
        {"11", "RO"}, {"12", "AC"}, {"13", "AM"}, {"14", "RR"}, {"15", "PA"}, {"16", "AP"}, {"17", "TO"},
        {"21", "MA"}, {"22", "PI"}, {"23", "CE"}, {"24", "RN"}, {"25", "PB"}, {"26", "PE"}, {"27", "AL"},
        {"28", "SE"}, {"29", "BA"}, {"31", "MG"}, {"32", "ES"}, {"33", "RJ"}, {"35", "SP"}, {"41", "PR"},
        {"42", "SC"}, {"43", "RS"}, {"50", "MS"}, {"51", "MT"}, {"52", "GO"}, {"53", "DF"}};
    // Linear search with exact string comparison, so a code such as "035" or " 35" gives the empty
    // result.
    for (const auto& uf : ufs)
        if (CodigoUF == uf[0])
            return uf[1];
    return {};
}

std::string Sha1Hex(const std::string& texto) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // SHA-1 yields 20 bytes, which become 40 upper-case hexadecimal characters. Each byte is split
    // into its high and low four bits.
    EVP_Digest(texto.data(), texto.size(), md, &n, EVP_sha1(), nullptr);
    static const char digitos[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned int i = 0; i < n; ++i) {
        hex += digitos[md[i] >> 4];
        hex += digitos[md[i] & 0xF];
    }
    return hex;
}

std::string HexDosBytes(const std::string& texto) {
    static const char digitos[] = "0123456789abcdef";
    std::string hex;
    // The bytes are read as unsigned char so that bytes from 0x80 upward index the table
    // correctly. For example, 'A' (0x41) gives "41".
    for (const unsigned char c : texto) {
        hex += digitos[c >> 4];
        hex += digitos[c & 0xF];
    }
    return hex;
}

int GeraQrCodeNFCe(const std::string& Xml, const std::string& Certificado, const std::string& IdToken,
                   const std::string& Csc, const std::string& VersaoQrCode, const std::string& UrlQrCode,
                   const std::string& InfNFeSupl, std::string& Texto, std::string& Msg) {
    // Both outputs are cleared first, so a failed call never leaves the text of an earlier one.
    Texto.clear();
    Msg.clear();
    TNFCe nfce;
    if (!LerNFCe(Xml, nfce, Msg))
        return StatusComponente::kTextoNaoGerado;

    // The first two digits of the key are the state's IBGE code. An unknown code gives an empty
    // state, which Procura cannot match, because every table line has a two-character state.
    const std::string uf = SiglaDaUF(nfce.Chave.substr(0, 2));
    TEnderecoQrCode endereco;
    bool naTabela = false;
    try {
        naTabela = TEnderecosQrCode::Procura(uf, nfce.Ambiente[0] - '0', endereco);
    } catch (const EComponenteFiscal& e) {
        Msg = e.what();
        return StatusComponente::kTextoNaoGerado;
    }
    // A URL from the caller takes precedence over the table's. When the state is not in the table,
    // endereco stays default-constructed and its QrCode is empty.
    const std::string url = Trim(UrlQrCode).empty() ? endereco.QrCode : Trim(UrlQrCode);
    const bool comSupl = Trim(InfNFeSupl) == "1";
    // The infNFeSupl form needs urlChave, and only the table supplies it. So that form requires a
    // table line even when the caller gives the URL.
    if (url.empty() || (comSupl && !naTabela)) {
        Msg = "Nenhum endereço de QR Code da NFC-e para a UF " + (uf.empty() ? nfce.Chave.substr(0, 2) : uf) +
              ", ambiente " + nfce.Ambiente + " ([sefaz] qrcode em sistema_vek.ini)";
        return StatusComponente::kTextoNaoGerado;
    }
    std::string versao = Trim(VersaoQrCode);
    // Without a version from the caller, the table line's version is used, or "2" when there is no
    // line.
    if (versao.empty())
        versao = naTabela ? endereco.Versao : "2";
    // tpEmis 9 is the off-line contingency emission; only that case adds the day, total and
    // further fields.
    const bool offline = nfce.TipoEmissao == "9";

    std::string parametros;
    if (versao == "2") {
        // The CSC id goes without leading zeros; the hash is SHA-1 of the parameters followed by the CSC.
        const std::string id = Trim(IdToken);
        // The CSC id must be 1 to 6 digits. std::stoul then drops leading zeros: "000123" becomes
        // "123".
        if (id.empty() || id.size() > 6 || !componente::Digitos(id, id.size())) {
            Msg = "Identificador do CSC inválido (até 6 dígitos)";
            return StatusComponente::kTextoNaoGerado;
        }
        if (Csc.empty()) {
            Msg = "CSC não informado para o QR Code versão 2";
            return StatusComponente::kTextoNaoGerado;
        }
        const std::string cIdToken = std::to_string(std::stoul(id));
        // On-line the parameters are chave|2|ambiente|idToken|hash. Off-line, dia|vNF|digVal come
        // between the environment and the idToken.
        parametros = nfce.Chave + "|2|" + nfce.Ambiente;
        if (offline) {
            if (nfce.DigestValue.empty()) {
                Msg = "NFC-e em contingência sem assinatura (DigestValue): assine antes de gerar o QR Code";
                return StatusComponente::kTextoNaoGerado;
            }
            // digVal: the Base64 text of the DigestValue, each character as two hexadecimal digits.
            parametros += "|" + nfce.Dia + "|" + nfce.ValorTotal + "|" + HexDosBytes(nfce.DigestValue);
        }
        parametros += "|" + cIdToken;
        // The CSC is appended with no separator and is not itself sent. With chave K in production
        // on-line, the hash is taken over "K|2|1|123" followed by the CSC.
        parametros += "|" + Sha1Hex(parametros + Csc);
    } else if (versao == "3") {
        // No CSC: on-line the key, version and environment alone; off-line those with the day,
        // total and consumer, signed with the emitter's certificate (RSA-SHA1, Base64).
        parametros = nfce.Chave + "|3|" + nfce.Ambiente;
        if (offline) {
            // The signature is made over this text, including the consumer fields, before the
            // signature itself is appended.
            parametros += "|" + nfce.Dia + "|" + nfce.ValorTotal + "|" + nfce.TipoDestinatario + "|" +
                          nfce.Destinatario;
            TCertificadoCliente certificado;
            std::string assinatura;
            try {
                // Certificate problems return kCertificadoInutil instead of kTextoNaoGerado, so
                // the caller can tell them apart from data problems.
                certificado = componente::LerCertificado(Certificado);
            } catch (const EComponenteFiscal& e) {
                Msg = e.what();
                return StatusComponente::kCertificadoInutil;
            }
            // AssinaTextoRsaSha1 fills Msg when it fails.
            if (!AssinaTextoRsaSha1(parametros, certificado, assinatura, Msg))
                return StatusComponente::kCertificadoInutil;
            parametros += "|" + assinatura;
        }
    } else {
        Msg = "Versão do QR Code não suportada: \"" + versao + "\" (2 ou 3)";
        return StatusComponente::kTextoNaoGerado;
    }

    const std::string qrCode = ComParametros(url, parametros);
    // With infNFeSupl "1", both URLs are XML-escaped into an infNFeSupl fragment; otherwise the
    // bare URL is returned unescaped.
    Texto = comSupl ? "<infNFeSupl><qrCode>" + TBaseHelper::EscapeXML(qrCode) + "</qrCode><urlChave>" +
                          TBaseHelper::EscapeXML(endereco.UrlChave) + "</urlChave></infNFeSupl>"
                    : qrCode;
    return StatusComponente::kTextoGerado;
}

} // namespace trondel
