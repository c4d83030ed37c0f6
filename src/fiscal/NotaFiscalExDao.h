#pragma once

#include <string>

#include "fiscal/BaseDao.h"
#include "fiscal/NotaFiscalExIntf.h"

namespace trondel {

// Stored codes of the document and their enumeration values.
class TMapTypesNotaFiscalEx {
public:
    // First letter, upper-cased; an unknown letter is a received transfer ("R").
    static TTipoNota TipoNotaFromStr(const std::string& Value);
    static std::string TipoNotaToStr(TTipoNota Value);
    static TStatusNfe StatusNfeFromStr(const std::string& Value);
    // 1, 2 and 9 as they are; anything else 0.
    static uint8_t AmbienteFromInt(int Value);
    static TCRTNfe CrtFromInt(int Value);
    // Freight mode 0, 1 or 2 by the first character; 9 otherwise (the empty text included).
    static uint8_t FreteContaFromStr(const std::string& Value);
};

// Creates the document class of the row's kind and attaches its counterpart.
class TFillDestinatario {
public:
    static INotaFiscalExPtr CriarNotaFiscal(const SqlRowSource& Row);
    // The registered name asked for each kind (most are not registered in this program).
    static std::string NomeRegistrado(TTipoNota TipoNota);
};

class TNotaFiscalExDao : public TBaseDao {
public:
    // The document with its items, lots, correction letter and manifest; none without a row.
    static INotaFiscalExPtr GetNotaFiscal(int NotaFiscalId, int FilialId);
    // Marks the document cancelled, stores its cancellation XML and runs the follow-ups. True only when
    // the document's row was updated and, with an XML, the XML is stored. Pendencias (when given)
    // receives what the follow-ups had to leave undone (UTF-8). The writes are recorded in
    // TDiarioPosCancelamento until they all ran, and a SIGINT/SIGTERM waits for them.
    static bool GravarCancelamento(const INotaFiscalExPtr& NotaFiscal, bool AtualizarTotalDiario,
                                   std::string* Pendencias = nullptr);
    // REPLACE into xml_nfe_canc on the main connection; true when the row was written, as new (one
    // affected row) or over an older one (two: a blank row that older software left, for one).
    static bool GravarXmlCancelamento(const INotaFiscalExPtr& NotaFiscal);
    // The follow-ups of a recorded cancellation (add-on record, fiscal-audit copy and, with
    // AtualizarTotalDiario, the daily totals of an authorised NFC-e), each safe to run again; closes the
    // document's record in TDiarioPosCancelamento when nothing is left. True when nothing is left;
    // otherwise Pendencias says what (UTF-8).
    static bool ConcluirPosCancelamento(const INotaFiscalExPtr& NotaFiscal, bool AtualizarTotalDiario,
                                        std::string& Pendencias);

    // The follow-ups a stored cancellation starts: the document-storage add-on's row and the
    // fiscal-audit copy.
    static void RegistrarVolmeraCancelamento(const INotaFiscalExPtr& NotaFiscal);
    static void AtualizarPafNotaFiscal(const INotaFiscalExPtr& NotaFiscal);

    static std::string SelectText();

private:
    static INotaFiscalExPtr Montar(const SqlRowSource& Row);
};

} // namespace trondel
