#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "../sefaz/ApoioSefaz.h"
#include "ServidorSefaz.h"
#include "sefaz/ComponenteFiscal.h"
#include "sefaz/esquemas/ValidacaoXml.h"

extern char** environ;

namespace trondel::test {

inline constexpr const char* kNsNFe = "http://www.portalfiscal.inf.br/nfe";
inline constexpr const char* kAutorizacao = "NFeAutorizacao4";
inline constexpr const char* kEvento = "NFeRecepcaoEvento4";
inline constexpr const char* kInutilizacao = "NFeInutilizacao4";
inline constexpr const char* kStatus = "NFeStatusServico4";

// A reply document inside a SOAP 1.2 envelope of the service; maisNoEnvelope adds declarations to
// the envelope's start tag (replies that borrow a prefix from it).
inline std::string Envelope(const std::string& servico, const std::string& documento,
                            const std::string& maisNoEnvelope = "") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"" +
           maisNoEnvelope + "><soap:Body><nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/" +
           servico + "\">" + documento + "</nfeResultMsg></soap:Body></soap:Envelope>";
}

// Exit status of a program run without a shell, its output thrown away.
inline int Executa(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int erro = posix_spawnp(&pid, argv[0], &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    if (erro != 0)
        return -1;
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Whether the signature of the element named elemento (NF-e namespace) in the document verifies
// with the certificate it carries, issued by the test CA.
inline bool AssinaturaConfere(const PastaSefaz& pasta, const std::string& documento,
                              const std::string& elemento) {
    const std::string arquivo = pasta.Grava("verificar.xml", documento);
    return Executa({"xmlsec1", "--verify", "--id-attr:Id", std::string(kNsNFe) + ":" + elemento,
                    "--trusted-pem", ArquivoPki("ca.pem"), arquivo}) == 0;
}

// The text of the first element of that local name anywhere in the document.
inline std::string Texto(const std::string& documento, const std::string& local) {
    pugi::xml_document doc;
    if (!doc.load_buffer(documento.data(), documento.size()))
        return "(não é XML)";
    const auto no = doc.find_node([&](pugi::xml_node n) {
        const std::string nome = n.name();
        const auto p = nome.find(':');
        return n.type() == pugi::node_element &&
               (p == std::string::npos ? nome : nome.substr(p + 1)) == local;
    });
    return no.child_value();
}

} // namespace trondel::test
