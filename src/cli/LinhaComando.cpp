#include "cli/LinhaComando.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <set>
#include <sstream>

#include "cli/ComandoConfigurar.h"
#include "cli/ComandoSefaz.h"
#include "cli/Terminal.h"
#include "db/DmGerente.h"
#include "db/ModulosAdicionais.h"
#include "export/ArquivosHelper.h"
#include "contador/ContatoFilial.h"
#include "contador/EnvioEmail.h"
#include "export/ExportacaoXml.h"
#include "export/RecuperaCancelamentoSefaz.h"
#include "fiscal/ChaveNFe.h"
#include "fiscal/FilialNFCe.h"
#include "framework/TextHelpers.h"
#include "plataforma/Caminhos.h"
#include "plataforma/Processo.h"
#include "plataforma/Terminal.h"
#include "sefaz/ServicosNFCe.h"
#include "settings/ConfigSistemaVEK.h"
#include "settings/ConnectionInfo.h"
#include "settings/ProgramDir.h"

namespace trondel {

namespace {

const char* const kUso =
    "Uso:\n"
    "  trondel-cli [--dir PASTA] filiais\n"
    "  trondel-cli [--dir PASTA] listar   --filial N --de DATA --ate DATA [filtros] [--ordem COLUNA[,desc]]\n"
    "                                     [--formato tabela|csv|json]\n"
    "  trondel-cli [--dir PASTA] exportar --filial N|todas --de DATA --ate DATA|--mes-anterior [filtros]\n"
    "                                     [--chaves CHAVE,...] [--sem-consulta] [--sem-relatorio] "
    "[--enviar]\n"
    "                                     --destino PASTA\n"
    "  trondel-cli [--dir PASTA] sefaz status\n"
    "  trondel-cli [--dir PASTA] sefaz consultar CHAVE\n"
    "  trondel-cli [--dir PASTA] configurar [--servidor HOST] [--porta N] [--banco NOME] [--usuario NOME]\n"
    "                                       [--senha-stdin]\n"
    "  trondel-cli COMANDO --help          ajuda de um comando\n"
    "  trondel-cli --version\n";

const char* const kComandos =
    "Comandos:\n"
    "  filiais   as filiais do banco (código - nome)\n"
    "  listar    os documentos com XML guardado da filial no período\n"
    "  exportar  os XMLs desses documentos num arquivo ZIP na pasta de destino\n"
    "  sefaz     status do serviço da SEFAZ, ou a situação de uma NF-e/NFC-e pela chave\n"
    "  configurar  grava connection.conf (servidor, porta, banco, usuário e senha) depois de conferir\n"
    "            a conexão\n";

const char* const kPasta =
    "  --dir PASTA            pasta de connection.conf e sistema_vek.ini (também TRONDEL_DIR)\n";

const char* const kFiltros =
    "  --filial N             código da filial (veja o comando filiais)\n"
    "  --de DATA, --ate DATA  período, obrigatório; DATA: AAAA-MM-DD ou DD/MM/AAAA\n"
    "  --emissao LISTA        propria,terceiro (padrão: as duas)\n"
    "  --tipos LISTA          nfe,nfce,sat: tipos de emissão própria (padrão: os três)\n"
    "  --entradas emissao|entrada  data que vale para as notas recebidas (padrão: emissao)\n"
    "  --saidas emissao|saida      data que vale para as notas emitidas (padrão: emissao)\n";

const char* const kCodigos =
    "Códigos de saída:\n"
    "  0  arquivo gravado com todos os documentos da listagem (ou comando concluído)\n"
    "  4  arquivo gravado, mas faltam documentos: chave que não serve de nome de arquivo, chaves\n"
    "     unidas ou cortadas na listagem, cancelamento que não se obteve (ditos em stderr)\n"
    "  2  uso errado: comando, opção ou valor que falta ou não é aceito (também um filtro, uma data\n"
    "     ou uma chave de acesso inválida)\n"
    "  3  nada a exportar\n"
    "  5  sefaz: a SEFAZ recusou o pedido, o serviço não está em operação ou o documento não está\n"
    "     autorizado nem cancelado\n"
    "  6  sefaz consultar: consulta adiada pelo limite da SEFAZ (10 consultas de uma chave por hora)\n"
    "  1  qualquer outro erro (também a SEFAZ sem resposta ou com resposta ilegível, o e-mail que não\n"
    "     se enviou, ou, com --filial todas, uma filial que falhou)\n"
    "  130, 143  interrompido (Ctrl+C, SIGTERM); a pasta de trabalho e o arquivo temporário são apagados\n";

std::string ColunasTexto() {
    std::string r;
    for (const auto& c : ColunasListagem())
        r += (r.empty() ? "" : ", ") + c;
    return r;
}

std::string Ajuda(const std::string& comando) {
    if (comando == "filiais")
        return "Uso: trondel-cli [--dir PASTA] filiais\n"
               "Lista as filiais do banco (não apagadas, sem escritórios nem a filial 1).\n\nOpções:\n" +
               std::string(kPasta) + "\n" + kCodigos;
    if (comando == "listar")
        return "Uso: trondel-cli [--dir PASTA] listar --filial N --de DATA --ate DATA [filtros]\n"
               "                 [--ordem COLUNA[,desc]] [--formato tabela|csv|json]\n"
               "Lista os documentos com XML guardado da filial no período.\n\nOpções:\n" +
               std::string(kPasta) + kFiltros +
               "  --ordem COLUNA[,desc]  ordem da listagem (padrão: dtemissao); COLUNA: " + ColunasTexto() +
               "\n  --formato F            tabela (padrão), csv ou json\n\n" + kCodigos;
    if (comando == "exportar")
        return "Uso: trondel-cli [--dir PASTA] exportar --filial N|todas --de DATA --ate "
               "DATA|--mes-anterior\n"
               "                 [filtros] [--chaves CHAVE,...] [--sem-consulta] [--sem-relatorio] "
               "[--enviar]\n"
               "                 --destino PASTA\n"
               "Grava os XMLs dos documentos listados num arquivo ZIP (XMLs_CNPJ_DDMMAAAA_DDMMAAAA.zip) na\n"
               "pasta de destino. Cada NF-e/NFC-e própria cancelada sem o XML do cancelamento é consultada\n"
               "na SEFAZ depois de uma espera ([trondel] espera_cancelamento_ms de sistema_vek.ini), com o\n"
               "serviço de NFC-e da filial da instalação; a SEFAZ aceita até 10 consultas de uma chave por\n"
               "hora, e depois de um 656 nenhuma outra nota é consultada.\n"
               "O arquivo leva também Relatorio.html e Relatorio.csv (contagens, totais, numeração e\n"
               "problemas) e SHA256SUMS (confira com sha256sum -c); cada XML é conferido (raiz, chave,\n"
               "protocolo, evento) e os problemas saem em stderr.\n\n"
               "Opções:\n" +
               std::string(kPasta) + kFiltros +
               "  --chaves CHAVE,...     exporta só estas chaves de acesso (as demais ficam de fora)\n"
               "  --sem-consulta         não consulta a SEFAZ (fora do ar): exporta já e lista as notas\n"
               "                         canceladas que ficaram sem o XML do cancelamento\n"
               "  --sem-relatorio        sem Relatorio.html, Relatorio.csv e SHA256SUMS no arquivo\n"
               "  --filial todas         cada filial da lista (comando filiais), um arquivo por filial, e\n"
               "                         uma linha por filial no fim: arquivo, arquivos, problemas\n"
               "  --mes-anterior         o mês anterior inteiro, no lugar de --de e --ate\n"
               "  --enviar               envia cada arquivo ao e-mail do contador da filial (email_cont),\n"
               "                         pelo servidor de e-mail da filial; [email] de sistema_vek.ini:\n"
               "                         senha_cifrada, limite_mb (20), cadeia_ca, tempo_limite_s\n"
               "  --destino PASTA        pasta onde o arquivo ZIP é gravado (precisa existir)\n\n" +
               kCodigos;
    if (comando == "sefaz")
        return "Uso: trondel-cli [--dir PASTA] sefaz status\n"
               "     trondel-cli [--dir PASTA] sefaz consultar CHAVE\n"
               "status: o status do serviço de NFC-e da SEFAZ da filial da instalação (cStat, xMotivo, "
               "ambiente,\n"
               "autorizador).\n"
               "consultar: a situação de uma NF-e (modelo 55) ou NFC-e (65) na SEFAZ pela chave de acesso de "
               "44\n"
               "dígitos: autorizada ou cancelada, protocolo e data. A NFC-e vai pelo serviço de NFC-e da "
               "filial\n"
               "da instalação, a NF-e pela configuração da NF-e dessa filial, no ambiente configurado; ambas "
               "com\n"
               "o certificado e as opções [sefaz] de sistema_vek.ini, como na exportação, e no máximo 10\n"
               "consultas de uma chave por hora.\n\nOpções:\n" +
               std::string(kPasta) + "\n" + kCodigos;
    if (comando == "configurar")
        return "Uso: trondel-cli [--dir PASTA] configurar [--servidor HOST] [--porta N] [--banco NOME]\n"
               "                 [--usuario NOME] [--senha-stdin]\n"
               "Pede o que não veio nas opções (num terminal; o valor atual entre colchetes vale com Enter)\n"
               "e a senha sem mostrá-la, confere a conexão com o banco e só então grava connection.conf\n"
               "(valores em hexadecimal, modo 0600) na pasta de configuração. Se a conexão falha, diz por "
               "quê\n"
               "e não grava nada. Charset, os tempos-limite e as demais linhas de um arquivo existente\n"
               "ficam como estavam.\n\nOpções:\n" +
               std::string(kPasta) +
               "  --servidor HOST        servidor do MariaDB/MySQL (DatabaseIP)\n"
               "  --porta N              porta do servidor (padrão: 3306)\n"
               "  --banco NOME           banco de dados da retaguarda (Databasename)\n"
               "  --usuario NOME         usuário do banco (Usuario)\n"
               "  --senha-stdin          lê a senha da primeira linha da entrada padrão; sem ela, a senha\n"
               "                         vem de TRONDEL_SENHA ou é pedida no terminal (nunca numa "
               "opção)\n\n" +
               kCodigos;
    return std::string("trondel-cli: os XMLs fiscais de uma filial, do banco da retaguarda para um arquivo "
                       "ZIP.\n\n") +
           kUso + "\n" + kComandos + "\nOpções:\n" + kPasta + kFiltros +
           "  --ordem COLUNA[,desc]  ordem da listagem; COLUNA: " + ColunasTexto() +
           "\n  --formato F            tabela (padrão), csv ou json\n"
           "  --chaves CHAVE,...     exporta só estas chaves de acesso\n"
           "  --sem-consulta         exporta sem consultar a SEFAZ os cancelamentos que faltam\n"
           "  --destino PASTA        pasta onde o arquivo ZIP é gravado\n\n" +
           kCodigos;
}

// A filter value the command line cannot take: the window would not have let it through either.
struct EFiltro : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::vector<std::string> Lista(const std::string& texto) {
    std::vector<std::string> r;
    std::string item;
    std::istringstream in(texto);
    while (std::getline(in, item, ','))
        if (!item.empty())
            r.push_back(item);
    return r;
}

int Filial(const std::string& texto) {
    const auto id = FilialArgumento(texto);
    if (!id)
        throw EFiltro("Filial inválida: " + texto);
    return *id;
}

std::string Csv(const std::string& campo) {
    if (campo.find_first_of(",\"\r\n") == std::string::npos)
        return campo;
    std::string r = "\"";
    for (char c : campo)
        r += c == '"' ? std::string("\"\"") : std::string(1, c);
    return r + "\"";
}

std::string Json(const std::string& texto) {
    std::string r = "\"";
    for (char c : texto) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            r += '\\';
            r += c;
        } else if (b < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", b);
            r += buf;
        } else {
            r += c;
        }
    }
    return r + "\"";
}

size_t Largura(const std::string& utf8) {
    size_t n = 0;
    for (char c : utf8)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::string Data(TDateTime d) {
    return d.IsEmpty() ? "" : d.Format("dd/mm/yyyy");
}

void ImprimeListagem(const std::vector<TLinhaListagem>& linhas, const std::string& formato,
                     std::ostream& out) {
    const std::vector<std::string> campos = {
        "numnota",       "modelo",     "tipo_emissao", "dtemissao", "data_saida_entrada",
        "entrada_saida", "dest_razao", "chave",        "cancelada", "marcado"};
    const std::vector<std::string> titulos = {
        "Número doc.", "Tipo de doc.",          "Tipo emissão",    "Data emissão", "Data Ent/Sai",
        "E/S",         "Emitente/Destinatário", "Chave de acesso", "Situação",     "Marcado"};
    std::vector<std::vector<std::string>> tabela;
    for (const auto& l : linhas) {
        tabela.push_back({std::to_string(l.numnota), formato == "tabela" ? ModeloGetText(l.modelo) : l.modelo,
                          Cp1252ParaUtf8(l.tipoEmissao), Data(l.dtemissao), Data(l.dataSaidaEntrada),
                          Cp1252ParaUtf8(l.entradaSaida), Cp1252ParaUtf8(l.destRazao),
                          Cp1252ParaUtf8(l.chave),
                          formato == "tabela" ? (l.cancelada == "S" ? "Cancelada" : "Autorizada")
                                              : Cp1252ParaUtf8(l.cancelada),
                          Cp1252ParaUtf8(l.marcado)});
    }
    if (formato == "csv") {
        for (size_t i = 0; i < campos.size(); ++i)
            out << (i ? "," : "") << campos[i];
        out << "\n";
        for (const auto& linha : tabela) {
            for (size_t i = 0; i < linha.size(); ++i)
                out << (i ? "," : "") << Csv(linha[i]);
            out << "\n";
        }
    } else if (formato == "json") {
        out << "[";
        for (size_t r = 0; r < tabela.size(); ++r) {
            out << (r ? ",\n " : "\n ") << "{";
            for (size_t i = 0; i < campos.size(); ++i) {
                out << (i ? ", " : "") << Json(campos[i]) << ": ";
                if (campos[i] == "numnota")
                    out << tabela[r][i];
                else
                    out << Json(tabela[r][i]);
            }
            out << "}";
        }
        out << (tabela.empty() ? "]\n" : "\n]\n");
    } else {
        std::vector<size_t> larguras;
        for (const auto& t : titulos)
            larguras.push_back(Largura(t));
        for (auto& linha : tabela)
            for (size_t i = 0; i < linha.size(); ++i) {
                linha[i] = SemControle(linha[i]);
                larguras[i] = std::max(larguras[i], Largura(linha[i]));
            }
        auto imprime = [&](const std::vector<std::string>& linha) {
            std::string texto;
            for (size_t i = 0; i < linha.size(); ++i)
                texto += linha[i] +
                         (i + 1 < linha.size() ? std::string(larguras[i] - Largura(linha[i]) + 2, ' ') : "");
            out << texto << "\n";
        };
        imprime(titulos);
        for (const auto& linha : tabela)
            imprime(linha);
        out << linhas.size() << " documento(s)\n";
    }
}

} // namespace

std::optional<unsigned> PortaArgumento(const std::string& texto) {
    unsigned porta = 0;
    const char* fim = texto.data() + texto.size();
    const auto [p, erro] = std::from_chars(texto.data(), fim, porta);
    if (texto.empty() || erro != std::errc() || p != fim || porta < 1 || porta > 65535)
        return std::nullopt;
    return porta;
}

std::string DataJanela(const std::string& texto) {
    const auto janela = DataArgumento(texto);
    if (!janela)
        throw EFiltro("Data inválida: " + texto + " (use AAAA-MM-DD ou DD/MM/AAAA)");
    return *janela;
}

TArgumentos LeArgumentos(const std::vector<std::string>& args) {
    TArgumentos a;
    bool temDe = false, temAte = false, mesAnterior = false;
    std::optional<std::vector<std::string>> emissao, tipos;
    for (size_t i = 0; i < args.size(); ++i) {
        // --opcao=valor as well as --opcao valor.
        std::string arg = args[i];
        std::optional<std::string> junto;
        if (const auto igual = arg.find('='); arg.rfind("--", 0) == 0 && igual != std::string::npos) {
            junto = arg.substr(igual + 1);
            arg.resize(igual);
        }
        auto valor = [&]() -> std::string {
            if (junto) {
                std::string v = std::move(*junto);
                junto.reset();
                return v;
            }
            if (i + 1 >= args.size())
                throw EArgumentos("Falta o valor de " + arg + ".");
            return args[++i];
        };
        if (arg == "--dir") {
            a.pasta = valor();
        } else if (arg == "--filial") {
            const std::string v = valor();
            a.todas = v == "todas";
            a.filtros.filialId = a.todas ? 0 : Filial(v);
        } else if (arg == "--de") {
            a.filtros.dataInicio = DataJanela(valor());
            temDe = true;
        } else if (arg == "--ate") {
            a.filtros.dataFim = DataJanela(valor());
            temAte = true;
        } else if (arg == "--emissao") {
            emissao = Lista(valor());
        } else if (arg == "--tipos") {
            tipos = Lista(valor());
        } else if (arg == "--entradas") {
            const std::string v = valor();
            if (v != "emissao" && v != "entrada")
                throw EFiltro("Valor inválido para --entradas: " + v + " (use emissao ou entrada).");
            a.filtros.consDatasEntrada =
                v == "emissao" ? TConsDataEntrada::Emissao : TConsDataEntrada::Entrada;
        } else if (arg == "--saidas") {
            const std::string v = valor();
            if (v != "emissao" && v != "saida")
                throw EFiltro("Valor inválido para --saidas: " + v + " (use emissao ou saida).");
            a.filtros.consDatasSaida = v == "emissao" ? TConsDataSaida::Emissao : TConsDataSaida::Saida;
        } else if (arg == "--ordem") {
            const std::string v = valor();
            const auto partes = Lista(v);
            const auto& colunas = ColunasListagem();
            if (partes.empty() || partes.size() > 2 || (partes.size() == 2 && partes[1] != "desc") ||
                std::find(colunas.begin(), colunas.end(), partes[0]) == colunas.end())
                throw EFiltro("Coluna de ordenação inválida: " + v +
                              " (use COLUNA ou COLUNA,desc; COLUNA: " + ColunasTexto() + ").");
            a.ordem = partes[0] + (partes.size() == 2 ? " desc" : "");
        } else if (arg == "--formato") {
            a.formato = valor();
            if (a.formato != "tabela" && a.formato != "csv" && a.formato != "json")
                throw EArgumentos("--formato aceita tabela, csv ou json.");
        } else if (arg == "--chaves") {
            a.chaves = Lista(valor());
            a.temChaves = true;
        } else if (arg == "--sem-consulta") {
            a.semConsulta = true;
        } else if (arg == "--sem-relatorio") {
            a.semRelatorio = true;
        } else if (arg == "--enviar") {
            a.enviar = true;
        } else if (arg == "--mes-anterior") {
            mesAnterior = true;
        } else if (arg == "--destino") {
            a.destino = NormalizaCaminho(valor());
        } else if (arg == "--servidor") {
            a.servidor = valor();
        } else if (arg == "--porta") {
            a.porta = valor();
        } else if (arg == "--banco") {
            a.banco = valor();
        } else if (arg == "--usuario") {
            a.usuario = valor();
        } else if (arg == "--senha-stdin") {
            a.senhaStdin = true;
        } else if (arg == "--senha") {
            // Seen by every user of the machine (ps) and kept in the shell's history.
            throw EArgumentos("A senha não vai na linha de comando: use TRONDEL_SENHA, --senha-stdin ou "
                              "digite-a quando for pedida.");
        } else if (arg == "-h" || arg == "--help" || arg == "--ajuda") {
            a.ajuda = true;
        } else if (arg == "--version" || arg == "--versao") {
            a.versao = true;
        } else if (!arg.empty() && arg[0] == '-') {
            throw EArgumentos("Opção desconhecida: " + arg);
        } else if (a.comando.empty()) {
            a.comando = arg;
        } else if (a.comando == "sefaz" && a.subcomando.empty()) {
            a.subcomando = arg;
        } else if (a.comando == "sefaz" && a.subcomando == "consultar" && a.chave.empty()) {
            a.chave = arg;
        } else {
            throw EArgumentos("Argumento a mais: " + arg);
        }
        if (junto)
            throw EArgumentos("A opção " + arg + " não leva valor.");
    }
    if (a.versao || (a.ajuda && a.comando.empty()))
        return a;
    if (a.comando != "filiais" && a.comando != "listar" && a.comando != "exportar" && a.comando != "sefaz" &&
        a.comando != "configurar")
        throw EArgumentos(a.comando.empty() ? "Informe o comando." : "Comando desconhecido: " + a.comando);
    if (a.ajuda)
        return a;
    const bool opcoesDeLogin = a.servidor || a.porta || a.banco || a.usuario || a.senhaStdin;
    if (a.comando == "configurar") {
        if (a.porta && !PortaArgumento(*a.porta))
            throw EFiltro("Porta inválida: " + *a.porta + " (use um número de 1 a 65535).");
        return a;
    }
    if (opcoesDeLogin)
        throw EArgumentos(
            "--servidor, --porta, --banco, --usuario e --senha-stdin só valem para configurar.");
    if (a.comando == "sefaz") {
        if (a.subcomando != "status" && a.subcomando != "consultar")
            throw EArgumentos(a.subcomando.empty() ? "Informe o que pedir à SEFAZ: status ou consultar CHAVE."
                                                   : "Subcomando desconhecido: sefaz " + a.subcomando);
        if (a.subcomando == "status")
            return a;
        if (a.chave.empty())
            throw EFiltro("Informe a chave de acesso (44 dígitos).");
        if (!TChaveNFe::IsValid(a.chave))
            throw EFiltro(
                "Chave de acesso inválida: " + a.chave +
                " (44 dígitos: UF, ano e mês, CNPJ, modelo, série, número, código e dígito verificador).");
        const std::string modelo = a.chave.substr(20, 2);
        if (modelo != "55" && modelo != "65")
            throw EFiltro("A chave " + a.chave + " é do modelo " + modelo +
                          ": só NF-e (55) e NFC-e (65) são consultadas.");
        return a;
    }
    if (a.comando == "exportar" && a.destino.empty())
        throw EArgumentos("Informe a pasta de destino (--destino).");
    if (mesAnterior) {
        if (temDe || temAte)
            throw EFiltro("Use --mes-anterior ou --de e --ate, não os dois.");
        const auto hoje = TDateTime::Today().Decode();
        const int ano = hoje.month == 1 ? hoje.year - 1 : hoje.year,
                  mes = hoje.month == 1 ? 12 : hoje.month - 1;
        a.filtros.dataInicio = TDateTime::EncodeDate(ano, mes, 1).Format("dd/mm/yyyy");
        a.filtros.dataFim =
            TDateTime(TDateTime::EncodeDate(hoje.year, hoje.month, 1).Value() - 1).Format("dd/mm/yyyy");
        temDe = temAte = true;
    }
    if (a.todas && a.comando != "exportar")
        throw EFiltro("--filial todas só vale para exportar.");
    if (a.todas && a.temChaves)
        throw EFiltro("--chaves vale para uma filial só, não com --filial todas.");
    // A period left out is no period: never today without saying so.
    if (a.comando != "filiais" && !temDe)
        throw EFiltro("Informe a data inicial (--de).");
    if (a.comando != "filiais" && !temAte)
        throw EFiltro("Informe a data final (--ate).");
    if (emissao) {
        a.filtros.emissaoPropria = a.filtros.emissaoTerceiro = false;
        for (const auto& e : *emissao) {
            if (e == "propria")
                a.filtros.emissaoPropria = true;
            else if (e == "terceiro")
                a.filtros.emissaoTerceiro = true;
            else
                throw EFiltro("Emissão inválida: " + e + " (use propria e terceiro).");
        }
    }
    if (tipos) {
        a.filtros.tipoNFe = a.filtros.tipoNFCe = a.filtros.tipoSAT = false;
        for (const auto& t : *tipos) {
            if (t == "nfe")
                a.filtros.tipoNFe = true;
            else if (t == "nfce")
                a.filtros.tipoNFCe = true;
            else if (t == "sat")
                a.filtros.tipoSAT = true;
            else
                throw EFiltro("Tipo de documento inválido: " + t + " (use nfe, nfce e sat).");
        }
    }
    // As in the window: without "Própria" the type boxes are disabled and unticked.
    if (!a.filtros.emissaoPropria) {
        a.filtros.tipoNFe = a.filtros.tipoNFCe = a.filtros.tipoSAT = false;
        a.filtros.tipoNFeHabilitado = false;
    }
    return a;
}

namespace {

// One branch's export (and mailing): its exit code and its line of the summary of --filial todas.
struct TResultadoFilial {
    int codigo = SaidaErro;
    std::string resumo;
};

// The search of one branch as listar and exportar run it; what the listing merged or cut goes to stderr.
// An order the listing does not know raises std::invalid_argument.
void Pesquisa(TPesquisaDocumentos& pesquisa, const TArgumentos& a, int filialId, std::ostream& err) {
    if (!a.ordem.empty())
        pesquisa.DefineOrdem(a.ordem);
    TFiltrosPesquisa filtros = a.filtros;
    filtros.filialId = filialId;
    pesquisa.Pesquisar(filtros);
    if (pesquisa.Perdas().Alguma())
        err << LinhasTerminal(AvisoPerdas(pesquisa.Perdas())) << std::endl;
}

TResultadoFilial ExportaFilial(const TArgumentos& a, int filialId, SqlConnection& conexao,
                               const std::shared_ptr<IRecuperaCancelamento>& recupera, std::ostream& out,
                               std::ostream& err) {
    TPesquisaDocumentos pesquisa(conexao);
    Pesquisa(pesquisa, a, filialId, err);

    std::set<std::string> vistas;
    for (const auto& chave : a.chaves) {
        const int antes = pesquisa.QtdeMarcados();
        if (vistas.insert(chave).second && pesquisa.DefineMarca(chave, true) == antes)
            err << "Chave fora da listagem: " << chave << std::endl;
    }
    TFrenteTerminal frente(out, err, a.destino, EhTerminal(EFluxo::Erro));
    TExportacaoXml::Opcoes o;
    o.dataInicio = *LeData(a.filtros.dataInicio);
    o.dataFim = *LeData(a.filtros.dataFim);
    o.semConsulta = a.semConsulta;
    o.contaRecuperados = true;
    o.semRelatorio = a.semRelatorio;
    const auto saida = TExportacaoXml(pesquisa, frente, recupera).GeraZip(a.temChaves, o);
    switch (saida.resultado) {
    case TResultadoExportacao::SemMarcados:
    case TResultadoExportacao::SemNotas:
        return {SaidaNadaExportar, "nada a exportar"};
    case TResultadoExportacao::Abandonada:
        return {SaidaErro, "falhou (veja as mensagens acima)"};
    case TResultadoExportacao::ArquivoGerado:
        break;
    }
    TResultadoFilial r{saida.Incompleta() ? SaidaIncompleta : SaidaOk,
                       saida.destino + ", " + std::to_string(saida.arquivos) + " arquivo(s), " +
                           std::to_string(saida.problemas) + " problema(s)"};
    if (!a.enviar)
        return r;
    // The archive stays where it is whatever becomes of the mail.
    const TContatoFilial contato = LeContatoFilial(conexao, filialId);
    if (contato.emailContador.empty()) {
        err << "A filial " << filialId << " - " << SemControle(contato.nome)
            << " não tem e-mail do contador cadastrado; o arquivo não foi enviado." << std::endl;
        r.resumo += "; sem e-mail do contador, não enviado";
        return r;
    }
    try {
        const auto envio =
            EnviaParaContador(contato, {saida.destino, a.filtros.dataInicio, a.filtros.dataFim, saida.resumo},
                              TConfigEmail::DoIni());
        out << SemControle(envio.mensagem) << std::endl;
        r.resumo += envio.anexado
                        ? "; enviado para " + SemControle(contato.emailContador)
                        : "; aviso enviado para " + SemControle(contato.emailContador) + " sem o anexo";
    } catch (const EEnvioEmail& e) {
        err << SemControle(e.what()) << std::endl;
        r = {SaidaErro, r.resumo + "; e-mail não enviado: " + SemControle(e.what())};
    }
    return r;
}

} // namespace

int ExecutaLinhaComando(int argc, char** argv, std::ostream& out, std::ostream& err) {
    TArgumentos a;
    try {
        a = LeArgumentos(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const EFiltro& e) {
        err << e.what() << std::endl;
        return SaidaFiltro;
    } catch (const EArgumentos& e) {
        err << e.what() << "\n" << kUso;
        return SaidaUso;
    }
    if (a.versao) {
        out << "trondel-cli " << TRONDEL_VERSION << "\n";
        return SaidaOk;
    }
    if (a.ajuda) {
        out << Ajuda(a.comando);
        return SaidaOk;
    }
    if (!a.pasta.empty())
        SetProgramDir(a.pasta);
    if (a.comando == "configurar")
        return ExecutaConfigurar(a, std::cin, out, err);
    SetUserInteraction(std::make_shared<TInteracaoTerminal>(out, err, EhTerminal(EFluxo::Erro)));
    // The filters and the folders need no server: a problem is told before connecting, not after a
    // whole export.
    if (a.comando == "listar" || a.comando == "exportar") {
        TFiltrosPesquisa filtros = a.filtros;
        if (a.todas)
            filtros.filialId = 1; // each branch of the list in turn
        if (const auto aviso = ValidaFiltros(filtros)) {
            err << aviso->texto << std::endl;
            return SaidaFiltro;
        }
    }
    if (a.comando == "exportar") {
        // The work folder, or the folder it will be made in.
        const std::string trabalho = TExportacaoXml::PastaTrabalho({});
        std::error_code ec;
        for (const auto& problema :
             {ProblemaPastaGravavel(a.destino),
              ProblemaPastaGravavel(std::filesystem::exists(Caminho(trabalho), ec) ? trabalho
                                                                                   : ProgramDir())}) {
            if (problema) {
                err << *problema << std::endl;
                return SaidaErro;
            }
        }
    }

    // The settings file first: a missing one is no connection failure, and says how to make it.
    try {
        TConnectionInfo::Instance();
    } catch (const std::exception& e) {
        std::error_code ec;
        const bool existe = std::filesystem::exists(Caminho(TConnectionInfo::ConfFileName()), ec);
        const std::string dir = a.pasta.empty() ? "" : "--dir " + ArgumentoCitado(a.pasta) + " ";
        err << LinhasTerminal(e.what()) << "\n"
            << (existe ? "Grave-o de novo com: " : "Crie-o com: ") << "trondel-cli " << dir << "configurar"
            << std::endl;
        return SaidaErro;
    }

    try {
        TdmGerente& dm = CriarDmGerente();
        try {
            dm.ConectarSemPerguntar();
        } catch (const std::exception& e) {
            err << "Erro ao conectar ao banco de dados.\n" << LinhasTerminal(e.what()) << std::endl;
            return SaidaErro;
        }
        if (a.comando == "sefaz")
            return ExecutaSefaz(a, out, err);
        SqlConnection& conexao = dm.BancodeDados();

        // The installation branch's NFC-e service is built only when a listed NFC-e needs a lookup: a
        // branch that issues no NFC-e has no configuration for it, and the NF-e lookups go without it.
        std::shared_ptr<IRecuperaCancelamento> recupera;
        if (a.comando == "exportar" && !a.semConsulta) {
            recupera = std::make_shared<TRecuperaCancelamentoSefaz>([] {
                const IFilialNFCePtr filialNFCe =
                    TFilialNFCeDao::GetFilialNFCe(StrToInt(TConfigSistemaVEK::CodigoFilial()));
                return TServicoNFCe{TServicosEmissaoDigitalFactory::CriarServicos(filialNFCe), filialNFCe};
            });
            // A recorded cancellation tells the document-storage add-on.
            IniciarModuloVolmera();
        }

        if (a.comando == "filiais") {
            for (const auto& f : MyFilial(conexao))
                out << Cp1252ParaUtf8(f.nome) << "\n";
            return SaidaOk;
        }

        // A branch the list does not offer (missing, deleted, an office) is refused as the window would.
        if ((a.comando == "listar" || a.comando == "exportar") && !a.todas) {
            const auto filiais = MyFilial(conexao);
            if (std::none_of(filiais.begin(), filiais.end(),
                             [&](const TFilialLista& f) { return f.filialId == a.filtros.filialId; })) {
                err << "Filial não encontrada: " << a.filtros.filialId << " (veja o comando filiais)."
                    << std::endl;
                return SaidaFiltro;
            }
        }

        if (a.comando == "listar") {
            TPesquisaDocumentos pesquisa(conexao);
            Pesquisa(pesquisa, a, a.filtros.filialId, err);
            ImprimeListagem(pesquisa.AbreListagem(), a.formato, out);
            return SaidaOk;
        }
        if (!a.todas)
            return ExportaFilial(a, a.filtros.filialId, conexao, recupera, out, err).codigo;

        // Every branch in turn; one failing does not stop the others.
        std::vector<std::string> linhas;
        bool falhou = false, incompleta = false, algum = false;
        for (const auto& f : MyFilial(conexao)) {
            const std::string nome = SemControle(Cp1252ParaUtf8(f.nome));
            err << "== Filial " << nome << std::endl;
            TResultadoFilial r;
            try {
                r = ExportaFilial(a, f.filialId, conexao, recupera, out, err);
            } catch (const std::exception& e) {
                err << LinhasTerminal(e.what()) << std::endl;
                r = {SaidaErro, "falhou: " + SemControle(LinhasTerminal(e.what()))};
            }
            falhou = falhou || r.codigo == SaidaErro;
            incompleta = incompleta || r.codigo == SaidaIncompleta;
            algum = algum || r.codigo == SaidaOk || r.codigo == SaidaIncompleta;
            linhas.push_back("Filial " + nome + ": " + r.resumo);
        }
        for (const auto& l : linhas)
            out << l << "\n";
        out.flush();
        return falhou ? SaidaErro : incompleta ? SaidaIncompleta : algum ? SaidaOk : SaidaNadaExportar;
    } catch (const std::exception& e) {
        err << LinhasTerminal(e.what()) << std::endl;
        return SaidaErro;
    }
}

} // namespace trondel
