// trondel-demo: fills a database with a demo back office (branches, records and one month of fiscal
// documents with their XML) for the window, the command line and the benchmark.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Cadastros.h"
#include "ConfiguracaoFiscal.h"
#include "GeradorDemo.h"
#include "RespostasSefaz.h"
#include "mysql/SqlConnection.h"

namespace fs = std::filesystem;
using namespace trondel;
using namespace trondel::demo;

namespace {

// Printed by --help, and printed after any usage error.
const char* const kUso =
    "uso: trondel-demo [opções]\n"
    "  --host H         servidor MariaDB/MySQL (127.0.0.1)\n"
    "  --port N         porta (3306)\n"
    "  --user U         usuário (root)\n"
    "  --password S     senha (ou a variável TRONDEL_DB_PASSWORD)\n"
    "  --database NOME  banco (trondel_demo)\n"
    "  --schema PASTA   apaga e recria o banco com os arquivos .sql da pasta, em ordem de nome\n"
    "  --filial N       filial da demonstração (2); 1, 4 e 5 são matriz, escritório e filial apagada\n"
    "  --mes AAAA-MM    mês dos documentos (o mês passado)\n"
    "  --docs N         documentos da filial no mês (400)\n"
    "  --mix M          demo | bench | nfce=70,nfe=15,terceiro=10,sat=5,canc=3 (demo)\n"
    "  --semente N      semente dos dados aleatórios (20240501)\n"
    "  --certificado ARQ  PKCS#12 da filial em lugar do certificado de demonstração (senha na variável\n"
    "                   TRONDEL_CERTIFICADO_SENHA)\n"
    "  --respostas PASTA  grava na pasta as respostas da SEFAZ simulada à consulta de cada NF-e/NFC-e\n"
    "                   própria da filial (autorizada ou cancelada) e, em PASTA/distribuicao, o que a\n"
    "                   distribuição nacional entrega à filial: as NF-e recebidas no mês e 4 nunca\n"
    "                   escrituradas, uma delas cancelada pelo fornecedor\n";

// A separate type lets main tell option errors, which exit with 2 and the usage text, from runtime
// failures, which exit with 1.
struct ErroUso : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An empty schema, certificado or respostas means that step is skipped.
struct Opcoes {
    ConnectParams conexao;
    std::string schema;
    std::string certificado;
    std::string respostas;
    OpcoesGerador gerador;
};

// The whole text must be consumed, so "12x" is rejected. Parse exceptions and out-of-range values
// both end in the same ErroUso, which states the allowed range.
int Inteiro(const std::string& opcao, const std::string& valor, int min, int max) {
    try {
        size_t usados = 0;
        long v = std::stol(valor, &usados);
        if (usados == valor.size() && v >= min && v <= max)
            return static_cast<int>(v);
    } catch (const std::exception&) {
    }
    throw ErroUso(opcao + ": valor inválido \"" + valor + "\" (de " + std::to_string(min) + " a " +
                  std::to_string(max) + ")");
}

// Works in local time and wraps January to December of the year before: 2024-01 gives 2023-12.
void MesPassado(int& ano, int& mes) {
    std::time_t agora = std::time(nullptr);
    std::tm local{};
    localtime_r(&agora, &local);
    ano = local.tm_year + 1900;
    mes = local.tm_mon + 1;
    if (--mes == 0) {
        mes = 12;
        --ano;
    }
}

// Defaults are set first, and the arguments are then read as option/value pairs. A repeated option
// keeps its last value. --help exits at once, wherever it appears.
Opcoes LeOpcoes(int argc, char** argv) {
    Opcoes o;
    o.conexao.host = "127.0.0.1";
    o.conexao.port = 3306;
    o.conexao.user = "root";
    o.conexao.database = "trondel_demo";
    o.conexao.charset = "latin1";
    if (const char* senha = std::getenv("TRONDEL_DB_PASSWORD"))
        o.conexao.password = senha;
    MesPassado(o.gerador.ano, o.gerador.mes);

    for (int i = 1; i < argc; ++i) {
        std::string opcao = argv[i];
        if (opcao == "--help" || opcao == "-h") {
            std::cout << kUso;
            std::exit(0);
        }
        // Every option except --help needs a following value. A trailing option with nothing after
        // it is a usage error.
        if (i + 1 >= argc)
            throw ErroUso(opcao == "" ? "opção vazia" : opcao + ": falta o valor");
        std::string valor = argv[++i];
        if (opcao == "--host")
            o.conexao.host = valor;
        else if (opcao == "--port")
            o.conexao.port = static_cast<unsigned>(Inteiro(opcao, valor, 1, 65535));
        else if (opcao == "--user")
            o.conexao.user = valor;
        else if (opcao == "--password")
            o.conexao.password = valor;
        else if (opcao == "--database")
            o.conexao.database = valor;
        else if (opcao == "--schema")
            o.schema = valor;
        else if (opcao == "--certificado")
            o.certificado = valor;
        else if (opcao == "--respostas")
            o.respostas = valor;
        else if (opcao == "--filial")
            o.gerador.filial = Inteiro(opcao, valor, 1, 79);
        else if (opcao == "--docs")
            o.gerador.docs = Inteiro(opcao, valor, 1, 5000000);
        else if (opcao == "--semente")
            o.gerador.semente = static_cast<uint64_t>(Inteiro(opcao, valor, 0, 2147483647));
        else if (opcao == "--mix") {
            try {
                o.gerador.mistura = MisturaPorTexto(valor);
            } catch (const std::invalid_argument& e) {
                throw ErroUso(std::string("--mix: ") + e.what());
            }
        } else if (opcao == "--mes") {
            // Only the exact form AAAA-MM passes: "2024-5" fails the length check. The year must
            // be 2006–2099 and the month 1–12.
            if (valor.size() != 7 || valor[4] != '-')
                throw ErroUso("--mes: use AAAA-MM, por exemplo 2024-05");
            o.gerador.ano = Inteiro(opcao, valor.substr(0, 4), 2006, 2099);
            o.gerador.mes = Inteiro(opcao, valor.substr(5, 2), 1, 12);
        } else {
            throw ErroUso("opção desconhecida: " + opcao);
        }
    }
    // The name goes into CREATE/DROP DATABASE, where no value can be bound.
    const std::string& nome = o.conexao.database;
    // The name must be 1 to 64 characters, each a letter, a digit or _.
    if (nome.empty() || nome.size() > 64 || !std::all_of(nome.begin(), nome.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
        }))
        throw ErroUso("--database: use só letras, algarismos e _");
    // The distribution output always goes in a distribuicao subfolder of the responses folder.
    if (!o.respostas.empty())
        o.gerador.distribuicao = (fs::path(o.respostas) / "distribuicao").string();
    // These cross-option checks run after the loop, so they hold whatever order the options were
    // given in.
    if (FilialReservada(o.gerador.filial))
        throw ErroUso("--filial: " + std::to_string(o.gerador.filial) +
                      " é a matriz, o escritório ou a filial apagada, que a lista de filiais não mostra");
    if (o.gerador.mistura.especiais && o.gerador.docs < kMinimoDocsDemo)
        throw ErroUso("--docs: a mistura demo precisa de pelo menos " + std::to_string(kMinimoDocsDemo) +
                      " documentos");
    return o;
}

std::string LeArquivo(const fs::path& caminho) {
    std::ifstream in(caminho, std::ios::binary);
    if (!in)
        throw std::runtime_error("não foi possível ler " + caminho.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The .sql files are sorted by path and must exist before anything is dropped, so an empty folder
// leaves the database untouched. The drop and create run on a connection with no database
// selected, which closes at the end of its block. The scripts then run in order on a new
// connection. A failing script is reported with its file name, and the scripts before it stay
// applied.
void RecriaBanco(const Opcoes& o) {
    std::vector<fs::path> arquivos;
    for (const auto& e : fs::directory_iterator(o.schema))
        if (e.is_regular_file() && e.path().extension() == ".sql")
            arquivos.push_back(e.path());
    std::sort(arquivos.begin(), arquivos.end());
    if (arquivos.empty())
        throw std::runtime_error("nenhum arquivo .sql em " + o.schema);
    {
        ConnectParams servidor = o.conexao;
        servidor.database.clear();
        SqlConnection cx(servidor);
        cx.Execute("DROP DATABASE IF EXISTS `" + o.conexao.database + "`");
        cx.Execute("CREATE DATABASE `" + o.conexao.database + "` CHARACTER SET latin1");
    }
    SqlConnection cx(o.conexao);
    for (const auto& a : arquivos) {
        try {
            cx.ExecuteScript(LeArquivo(a));
        } catch (const SqlError& e) {
            throw std::runtime_error(a.filename().string() + ": " + e.what());
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    Opcoes o;
    try {
        o = LeOpcoes(argc, argv);
    } catch (const ErroUso& e) {
        std::cerr << "trondel-demo: " << e.what() << "\n\n" << kUso;
        return 2;
    }
    try {
        auto inicio = std::chrono::steady_clock::now();
        if (!o.schema.empty())
            RecriaBanco(o);
        SqlConnection cx(o.conexao);
        // Refuses to add demo data to a database that already has branches.
        if (cx.Scalar("SELECT COUNT(*) FROM filial").AsInt64() > 0)
            throw std::runtime_error("o banco " + o.conexao.database +
                                     " já tem filiais; use --schema PASTA para recriá-lo");

        Rng rng(o.gerador.semente);
        Cadastros cadastros = CriaCadastros(o.gerador.filial, rng);
        GravaCadastros(cx, cadastros, o.gerador.filial);
        // With autocommit off, the generated documents and the optional certificate swap are
        // committed together by the COMMIT below.
        cx.Execute("SET autocommit = 0");
        Resumo r = GeraDocumentos(cx, cadastros, o.gerador);
        if (!o.certificado.empty()) {
            const char* senha = std::getenv("TRONDEL_CERTIFICADO_SENHA");
            TrocaCertificado(cx, o.gerador.filial, o.certificado, senha ? senha : "");
        }
        cx.Execute("COMMIT");
        int respostas = 0;
        // The simulated responses are written only after the commit.
        if (!o.respostas.empty())
            respostas = GravaRespostasSefaz(cx, o.gerador.filial, o.respostas);
        // The elapsed time covers everything from schema recreation to the responses.
        double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();

        const OpcoesGerador& g = o.gerador;
        char periodo[32];
        // The period runs from the 1st to the last day of the month, which Data::DiasNoMes gives.
        std::snprintf(periodo, sizeof periodo, "%04d-%02d-01 a %04d-%02d-%02d", g.ano, g.mes, g.ano, g.mes,
                      Data::DiasNoMes(g.ano, g.mes));
        std::printf("Banco %s: filial %d, %s, mistura %s\n", o.conexao.database.c_str(), g.filial, periodo,
                    g.mistura.nome.c_str());
        std::printf("  %d documentos: NFC-e %d, NF-e própria %d, NF-e de terceiros %d, CF-e-SAT %d\n", g.docs,
                    r.nfce, r.nfe, r.terceiro, r.sat);
        std::printf("  canceladas com XML de cancelamento %d, sem ele %d; ocultos (apagados, não conferidos, "
                    "entradas...) %d\n",
                    r.canceladasComXml, r.canceladasSemXml, r.ocultos);
        std::printf("  a pesquisa padrão (datas de emissão, tudo marcado) lista %d documentos\n", r.listados);
        if (r.outros > 0)
            std::printf("  mais %d documentos de outra filial ou de outro mês\n", r.outros);
        std::printf("  XML autorizado: mín %zu, média %.0f, máx %zu bytes; %.1f s\n", r.xmlMin, r.xmlMedia,
                    r.xmlMax, segundos);
        if (!o.respostas.empty()) {
            std::printf("  respostas da SEFAZ simulada em %s; %d com o cancelamento a recuperar\n",
                        o.respostas.c_str(), respostas);
            std::printf("  distribuição nacional em %s: %d NF-e recebidas, %d delas nunca escrituradas\n",
                        g.distribuicao.c_str(), r.distribuidas, r.naoEscrituradas);
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "trondel-demo: " << e.what() << "\n";
        return 1;
    }
}
