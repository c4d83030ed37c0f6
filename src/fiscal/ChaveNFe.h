#pragma once

#include <string>

#include "framework/BaseClass.h"

namespace trondel {

// The access key as every fiscal document carries it. Filled from the stored key without checks.
struct TNFeChave {
    std::string CodigoNumerico;    // positions 36-43
    std::string DigitoVerificador; // position 44
    std::string Chave;             // the whole key as stored
    std::string Reserva;           // travels with the record; nothing fills it

    friend bool operator==(const TNFeChave&, const TNFeChave&) = default;
};

// The record of a stored key text: a short key gives a short code and an empty check digit.
TNFeChave PreencheNFeChave(const std::string& Chave);

// The modulo-11 check digit of a text of digits; "X" when a character is not a digit.
std::string DigitoModulo11(const std::string& Digitos);

class IChaveNFe : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{A4C06142-1385-4656-8B6A-ACA32F4D7BF0}"};
    virtual std::string UF() const = 0;
    virtual std::string AnoMes() const = 0;
    virtual std::string CNPJ() const = 0;
    virtual std::string Modelo() const = 0;
    virtual std::string Serie() const = 0;
    virtual std::string NumeroNF() const = 0;
    virtual std::string CodigoNF() const = 0; // nine characters: emission type and numeric code
    virtual std::string DV() const = 0;
    virtual std::string ChaveNFe() const = 0;
    // UF-AAMM-99.999.999/9999-99-MM-SSS-999.999.999-999.999.999-D
    virtual std::string GetChaveFormatada() const = 0;
};

// A fully checked key (check digit, state, year and month, emitter CNPJ), split into its parts.
// Built only with CreateFromKey; not registered with the factory.
class TChaveNFe : public TEntity<TChaveNFe, TBaseClass, IChaveNFe> {
public:
    static constexpr const char* ClassName = "TChaveNFe";

    TChaveNFe() = default; // an empty key; for the property machinery
    // EInvalidOperationError "A chave de acesso "<Key>" da NFE não é valida." for an invalid key.
    static std::shared_ptr<IChaveNFe> CreateFromKey(const std::string& Key);
    // Never raises: false for anything malformed.
    static bool IsValid(const std::string& Key);

    std::string UF() const override { return Slice(1, 2); }
    std::string AnoMes() const override { return Slice(3, 4); }
    std::string CNPJ() const override { return Slice(7, 14); }
    std::string Modelo() const override { return Slice(21, 2); }
    std::string Serie() const override { return Slice(23, 3); }
    std::string NumeroNF() const override { return Slice(26, 9); }
    std::string CodigoNF() const override { return Slice(35, 9); }
    std::string DV() const override { return Slice(44, 1); }
    std::string ChaveNFe() const override { return FChave; }
    std::string GetChaveFormatada() const override;

    void Validate() override {}
    bool IsKeyValid() const override { return false; }

    static void DefineProperties(TPropertyBuilder<TChaveNFe>& p);

private:
    // Characters from 1-based position, as many as there are.
    std::string Slice(size_t position, size_t count) const;

    std::string FChave; // digits only
};

} // namespace trondel
