#pragma once

#include <cstdint>
#include <string>

#include "framework/Currency.h"
#include "framework/DateTime.h"

namespace trondel {

// MD5 of the bytes as 32 lowercase hex digits.
std::string Md5Hex(const std::string& bytes);

// Signature of a daily payment total row (md5sign of total_diario_pagamento and its _ecf twin).
class TMd5SignTotalDiarioPagamento {
public:
    // ChaveAssinatura is the table's signature key (22 characters, from the settings).
    static std::string Assinar(const std::string& MeioPagamento, uint8_t TipoDocumento, Currency ValorTotal,
                               TDateTime DataMov, const std::string& ChaveAssinatura);
};

// Signature of a paf_nota_fiscal row, computed by the server from the row as it is stored.
class TMd5SignPafNotaFiscal {
public:
    // The SQL expression for "SET md5sign = ..."; it must run after every other change to the row.
    // ChaveAssinatura (15 characters, from the settings) goes in as a hex literal, so no byte of it
    // can change the statement.
    static std::string ExpressaoAssinatura(const std::string& ChaveAssinatura);
};

} // namespace trondel
