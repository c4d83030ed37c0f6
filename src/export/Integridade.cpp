/*
 * Checks a stored fiscal XML against the key it was listed under and the folder it is going to,
 * and collects readable findings instead of failing. It also parses money text into cents.
 * VerificaArquivo parses once and picks the expected root by folder. The NF-e, event and CF-e
 * helpers then walk the tree with prefix-blind lookups and add to one result. TSha256 wraps an
 * OpenSSL digest context that is fed with Atualiza and finished with Final.
 */
#include "export/Integridade.h"

#include <cstring>
#include <stdexcept>

#include <openssl/evp.h>
#include <pugixml.hpp>

namespace trondel {

namespace {

// Element names compared without their prefix: a stored document may write "ds:Signature".
std::string_view Local(const char* nome) {
    const char* doisPontos = std::strchr(nome, ':');
    // A name with no colon comes back whole; "ds:Signature" gives "Signature".
    return doisPontos ? doisPontos + 1 : nome;
}

// Returns the first element child whose local name matches, or a null node when there is none; a
// null parent gives a null node too, since pugixml's first_child of a null node is null.
pugi::xml_node Filho(pugi::xml_node pai, std::string_view nome) {
    for (pugi::xml_node n = pai.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element && Local(n.name()) == nome)
            return n;
    return {};
}

pugi::xml_node Caminho(pugi::xml_node n, std::initializer_list<std::string_view> nomes) {
    for (auto nome : nomes) {
        // Stops at the first missing step, so a broken path returns a null node, which Texto turns
        // into empty text.
        if (!n)
            break;
        n = Filho(n, nome);
    }
    return n;
}

std::string_view Texto(pugi::xml_node n) {
    // A null node reads as empty text, so the checks compare against expected values without
    // testing each node first.
    return n ? n.child_value() : "";
}

// A key without the "NFe"/"CFe" that ids and some listings put before the 44 digits.
std::string_view SemPrefixo(std::string_view chave) {
    // Needs more than three characters, so a bare "NFe" is returned unchanged.
    if (chave.size() > 3 && (chave.substr(0, 3) == "NFe" || chave.substr(0, 3) == "CFe"))
        chave.remove_prefix(3);
    return chave;
}

// Text from the file as it may appear in a message: at most 60 printable characters.
std::string Citado(std::string_view texto) {
    std::string r;
    for (char c : texto.substr(0, 60))
        r += static_cast<unsigned char>(c) >= 0x20 && c != 0x7F ? c : '?';
    // Empty text shows as "vazio", and "..." marks text longer than 60 characters.
    return r.empty() ? "vazio" : r + (texto.size() > 60 ? "..." : "");
}

bool Entre(std::string_view valor, std::initializer_list<std::string_view> aceitos) {
    for (auto a : aceitos)
        if (valor == a)
            return true;
    return false;
}

void VerificaChave(std::string_view noXml, const std::string& chave, const char* onde,
                   std::vector<std::string>& achados) {
    // Both sides lose their prefix first, so an Id of "NFe" plus 44 digits matches the bare key of
    // the listing.
    if (SemPrefixo(noXml) != SemPrefixo(chave))
        achados.push_back(std::string("chave em ") + onde + " (" + Citado(noXml) +
                          ") difere da chave da listagem");
}

void VerificaNFe(pugi::xml_node raiz, const std::string& chave, TVerificacaoArquivo& r) {
    const bool proc = Local(raiz.name()) == "nfeProc";
    // A bare NFe root is checked as well, but without nfeProc there is no protocol, so it always
    // ends in the missing-protNFe finding.
    const pugi::xml_node nfe = proc ? Filho(raiz, "NFe") : raiz;
    const pugi::xml_node inf = Filho(nfe, "infNFe");
    if (!inf) {
        r.achados.push_back("sem infNFe");
        return;
    }
    VerificaChave(inf.attribute("Id").value(), chave, "infNFe/@Id", r.achados);
    // valorCentavos stays empty when vNF is missing or is not a plain decimal by Centavos' rules.
    r.valorCentavos = Centavos(Texto(Caminho(inf, {"total", "ICMSTot", "vNF"})));
    const pugi::xml_node prot = proc ? Filho(raiz, "protNFe") : pugi::xml_node();
    if (!prot) {
        r.achados.push_back("documento autorizado sem protNFe (protocolo de autorização)");
        // Without the protocol, the later checks have nothing to compare against, so they are
        // skipped.
        return;
    }
    const pugi::xml_node infProt = Filho(prot, "infProt");
    const std::string_view cStat = Texto(Filho(infProt, "cStat"));
    if (!Entre(cStat, {"100", "150"}))
        r.achados.push_back("protNFe com cStat " + Citado(cStat) + " (esperado 100 ou 150)");
    VerificaChave(Texto(Filho(infProt, "chNFe")), chave, "protNFe/chNFe", r.achados);
    const std::string_view digest =
        Texto(Caminho(nfe, {"Signature", "SignedInfo", "Reference", "DigestValue"}));
    const std::string_view digVal = Texto(Filho(infProt, "digVal"));
    // The signature's digest must equal the protocol's digVal, which ties the authorization to
    // this exact document; a missing digest gets its own message.
    if (digest.empty() || digVal != digest)
        r.achados.push_back(digest.empty() ? std::string("documento sem DigestValue na assinatura")
                                           : "digVal do protNFe (" + Citado(digVal) +
                                                 ") difere do DigestValue da assinatura");
}

void VerificaEvento(pugi::xml_node raiz, const std::string& chave, TVerificacaoArquivo& r) {
    const pugi::xml_node inf = Caminho(raiz, {"evento", "infEvento"});
    // A missing infEvento gives empty text, which is reported as a key mismatch rather than as a
    // separate finding.
    VerificaChave(Texto(Filho(inf, "chNFe")), chave, "evento/chNFe", r.achados);
    const std::string_view tipo = Texto(Filho(inf, "tpEvento"));
    if (!Entre(tipo, {"110111", "110112"}))
        r.achados.push_back("evento " + Citado(tipo) + " não é cancelamento (110111 ou 110112)");
    const std::string_view cStat = Texto(Caminho(raiz, {"retEvento", "infEvento", "cStat"}));
    if (!Entre(cStat, {"135", "136", "155"}))
        r.achados.push_back("evento sem registro: cStat " + Citado(cStat) + " (esperado 135, 136 ou 155)");
}

} // namespace

std::array<uint8_t, 32> Sha256(std::string_view dados) {
    TSha256 sha;
    sha.Atualiza(dados);
    return sha.Final();
}

// The context is also freed on a failed init, because the destructor never runs when the
// constructor throws.
TSha256::TSha256() : FContexto(EVP_MD_CTX_new()) {
    if (!FContexto || EVP_DigestInit_ex(FContexto, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(FContexto);
        throw std::runtime_error("SHA-256 indisponível");
    }
}

TSha256::~TSha256() {
    EVP_MD_CTX_free(FContexto);
}

void TSha256::Atualiza(std::string_view dados) {
    if (EVP_DigestUpdate(FContexto, dados.data(), dados.size()) != 1)
        throw std::runtime_error("SHA-256 indisponível");
}

std::array<uint8_t, 32> TSha256::Final() {
    std::array<uint8_t, 32> h{};
    unsigned n = 0;
    // Any digest length other than 32 is treated as a failure.
    if (EVP_DigestFinal_ex(FContexto, h.data(), &n) != 1 || n != h.size())
        throw std::runtime_error("SHA-256 indisponível");
    return h;
}

// Accepts only digits, optionally followed by a point and one or two decimals: "12.5" gives 1250,
// "12.05" gives 1205, "7" gives 700. A sign, spaces, ".5", "12.", a third decimal or a 16th
// integer digit all give nullopt.
std::optional<int64_t> Centavos(std::string_view t) {
    int64_t inteiro = 0, fracao = 0;
    size_t i = 0, digitos = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++digitos) {
        // Capping the integer part at 15 digits keeps inteiro * 100 within int64_t.
        if (digitos >= 15)
            return std::nullopt;
        inteiro = inteiro * 10 + (t[i] - '0');
    }
    if (digitos == 0)
        return std::nullopt;
    int casas = 0;
    if (i < t.size() && t[i] == '.') {
        for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9' && casas < 2; ++i, ++casas)
            fracao = fracao * 10 + (t[i] - '0');
        if (casas == 0)
            return std::nullopt;
    }
    if (i != t.size())
        return std::nullopt;
    // A single decimal is tenths, so it is scaled up to cents.
    return inteiro * 100 + (casas == 1 ? fracao * 10 : fracao);
}

// Parsing writes into dados, so after the call it no longer holds the original text; on failure,
// the reported offset is the position of the first bad byte.
TVerificacaoArquivo VerificaArquivo(std::string& dados, TPastaArquivo pasta, const std::string& chave) {
    TVerificacaoArquivo r;
    pugi::xml_document doc;
    // Minimal parsing, in place: well-formedness, elements, attributes and text is all the check reads.
    const pugi::xml_parse_result lido =
        doc.load_buffer_inplace(dados.data(), dados.size(), pugi::parse_minimal, pugi::encoding_utf8);
    if (!lido) {
        r.achados.push_back(std::string("não é um XML válido: ") + lido.description() + " (byte " +
                            std::to_string(lido.offset) + ")");
        return r;
    }
    const pugi::xml_node raiz = doc.document_element();
    const std::string_view nome = Local(raiz.name());
    // Each folder accepts only its own root; a wrong root ends the checks for that file after one
    // finding.
    switch (pasta) {
    case TPastaArquivo::Terceiros:
    case TPastaArquivo::NFeAutorizados:
    case TPastaArquivo::NFCeAutorizados:
        if (nome != "nfeProc" && nome != "NFe")
            r.achados.push_back("raiz " + Citado(nome) + ", esperada nfeProc ou NFe");
        else
            VerificaNFe(raiz, chave, r);
        break;
    case TPastaArquivo::SatAutorizados:
        if (nome != "CFe") {
            r.achados.push_back("raiz " + Citado(nome) + ", esperada CFe");
        } else {
            const pugi::xml_node inf = Filho(raiz, "infCFe");
            VerificaChave(inf.attribute("Id").value(), chave, "infCFe/@Id", r.achados);
            // A missing infCFe leaves an empty Id, which shows up as a key finding.
            r.valorCentavos = Centavos(Texto(Caminho(inf, {"total", "vCFe"})));
        }
        break;
    case TPastaArquivo::NFeCancelados:
    case TPastaArquivo::NFCeCancelados:
        if (nome != "procEventoNFe")
            r.achados.push_back("raiz " + Citado(nome) + ", esperada procEventoNFe");
        else
            VerificaEvento(raiz, chave, r);
        break;
    case TPastaArquivo::SatCancelados:
        if (nome != "CFeCanc") {
            r.achados.push_back("raiz " + Citado(nome) + ", esperada CFeCanc");
        } else if (const auto canc = Filho(raiz, "infCFe").attribute("chCanc")) {
            VerificaChave(canc.value(), chave, "infCFe/@chCanc", r.achados);
        }
        break;
    }
    return r;
}

} // namespace trondel
