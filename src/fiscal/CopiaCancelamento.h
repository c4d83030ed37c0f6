#pragma once

#include <memory>
#include <string>

#include "framework/Currency.h"

namespace trondel {

class INotaFiscalEx;
using INotaFiscalExPtr = std::shared_ptr<INotaFiscalEx>;

// Makes the folder of a Windows path (converted with ConverteCaminhoWindows) one level at a time
// from its drive down; levels made before a failure stay. A network path or one that starts with a
// single backslash is never made: it succeeds only when it already exists.
bool CriarDiretorio(const std::string& Path);

class TDiretorioCopiaSegurancaNFCeHelper {
public:
    // Pasta + "\Canc\" when that folder exists or could be made; empty otherwise (errors included).
    static std::string GetPastaCancelamentos(const std::string& Pasta);
};

class TNotaFiscalVendaConsumidorHelper {
public:
    // The cancellation XML of an NFC-e as "NFCe_<number>_<key>_Canc.xml" in the backup folder's
    // "Canc"; nothing without a document, without XML or without a usable folder.
    static void SalvarCopiaCancelamento(const INotaFiscalExPtr& NotaFiscal, const std::string& Pasta);
    // The branch's NFC-e value limits for identified and unidentified consumers.
    static Currency ValorMaximoConsumidorIdentificado();
    static Currency ValorMaximoConsumidorNaoIdentificado();
};

class TNotaFiscalExHelper {
public:
    // The cancellation XML of an NF-e as "NFe_<number>_<key>_Canc.xml" under [nfe] caminhoImpressao
    // ("C:\NFe\Impressa" by default) + "\Canc"; a folder that cannot be made fails the write.
    static void SalvarCopiaCancelamento(const INotaFiscalExPtr& NotaFiscal);
};

// Writes Xml to the file (a Windows path, converted) line by line, each line ended by CR LF,
// replacing an existing file only once the new one is complete.
void GravarCopiaXml(const std::string& Arquivo, const std::string& Xml);

} // namespace trondel
