/*
 * Declares the interface for the add-on's document view, a plain implementation backed by one
 * field per property, and the static DAO that reads and writes it. Every getter returns a copy of
 * its field and every setter overwrites it without checks, so whatever the DAO reads is stored as
 * given. GetDocumento builds a TVolmeraDocumentoFiscal from a joined read and returns it through
 * the interface pointer. Gravar accepts any implementation of the interface and reads only its
 * key, status and web-service fields.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "framework/BaseClass.h"
#include "framework/Currency.h"
#include "framework/DateTime.h"

namespace trondel {

// The document-storage add-on's view of one fiscal document (volmera_doc_fiscal with the
// document's row and XML). The status numbers belong to the add-on.
class IVolmeraDocumentoFiscal : public virtual IBaseIntf {
public:
    static constexpr TGUID IID{"{D8914B41-8AF2-46CF-9324-B5CECF59AA08}"};
    virtual std::string GetChave() const = 0;
    virtual std::string GetCnpjDest() const = 0;
    virtual std::string GetCnpjEmit() const = 0;
    virtual TDateTime GetDataEmissao() const = 0;
    // Together with FilialId, this is the pair GetDocumento filters on and Gravar writes as the
    // row's first two columns.
    virtual int GetNotaFiscalId() const = 0;
    virtual int GetFilialId() const = 0;
    // 55 or 65 when loaded by GetDocumento; 0 for any other stored text.
    virtual int GetModelo() const = 0;
    virtual int GetNumNota() const = 0;
    virtual std::string GetRazaoDest() const = 0;
    virtual std::string GetSerie() const = 0;
    // The four status values are narrowed from the stored integers when loaded, so they always
    // fall within -128..127.
    virtual int8_t GetSituacaoAssinatura() const = 0;
    virtual int8_t GetSituacaoEnvio() const = 0;
    virtual int8_t GetSituacaoManifestacao() const = 0;
    virtual int8_t GetTipoChamada() const = 0;
    virtual Currency GetTotalNota() const = 0;
    virtual std::string GetXml() const = 0; // the stored bytes
    virtual std::string GetWsCodigoRetorno() const = 0;
    virtual std::string GetWsMsgRetorno() const = 0;
    virtual void SetChave(const std::string& Value) = 0;
    virtual void SetCnpjDest(const std::string& Value) = 0;
    virtual void SetCnpjEmit(const std::string& Value) = 0;
    virtual void SetDataEmissao(TDateTime Value) = 0;
    virtual void SetNotaFiscalId(int Value) = 0;
    virtual void SetFilialId(int Value) = 0;
    virtual void SetModelo(int Value) = 0;
    virtual void SetNumNota(int Value) = 0;
    virtual void SetRazaoDest(const std::string& Value) = 0;
    virtual void SetSerie(const std::string& Value) = 0;
    virtual void SetSituacaoAssinatura(int8_t Value) = 0;
    virtual void SetSituacaoEnvio(int8_t Value) = 0;
    virtual void SetSituacaoManifestacao(int8_t Value) = 0;
    virtual void SetTipoChamada(int8_t Value) = 0;
    virtual void SetTotalNota(Currency Value) = 0;
    virtual void SetXml(const std::string& Value) = 0;
    virtual void SetWsCodigoRetorno(const std::string& Value) = 0;
    virtual void SetWsMsgRetorno(const std::string& Value) = 0;
};
using IVolmeraDocumentoFiscalPtr = std::shared_ptr<IVolmeraDocumentoFiscal>;

// A default-constructed instance has zero ids, model and statuses, empty strings, and a default
// date and total; no setter validates what it stores.
class TVolmeraDocumentoFiscal : public TEntity<TVolmeraDocumentoFiscal, TBaseClass, IVolmeraDocumentoFiscal> {
public:
    static constexpr const char* ClassName = "TVolmeraDocumentoFiscal";
    std::string GetChave() const override { return FChave; }
    std::string GetCnpjDest() const override { return FCnpjDest; }
    std::string GetCnpjEmit() const override { return FCnpjEmit; }
    TDateTime GetDataEmissao() const override { return FDataEmissao; }
    int GetNotaFiscalId() const override { return FNotaFiscalId; }
    int GetFilialId() const override { return FFilialId; }
    int GetModelo() const override { return FModelo; }
    int GetNumNota() const override { return FNumNota; }
    std::string GetRazaoDest() const override { return FRazaoDest; }
    std::string GetSerie() const override { return FSerie; }
    int8_t GetSituacaoAssinatura() const override { return FSituacaoAssinatura; }
    int8_t GetSituacaoEnvio() const override { return FSituacaoEnvio; }
    int8_t GetSituacaoManifestacao() const override { return FSituacaoManifestacao; }
    int8_t GetTipoChamada() const override { return FTipoChamada; }
    Currency GetTotalNota() const override { return FTotalNota; }
    std::string GetXml() const override { return FXml; }
    std::string GetWsCodigoRetorno() const override { return FWsCodigoRetorno; }
    std::string GetWsMsgRetorno() const override { return FWsMsgRetorno; }
    void SetChave(const std::string& Value) override { FChave = Value; }
    void SetCnpjDest(const std::string& Value) override { FCnpjDest = Value; }
    void SetCnpjEmit(const std::string& Value) override { FCnpjEmit = Value; }
    void SetDataEmissao(TDateTime Value) override { FDataEmissao = Value; }
    void SetNotaFiscalId(int Value) override { FNotaFiscalId = Value; }
    void SetFilialId(int Value) override { FFilialId = Value; }
    void SetModelo(int Value) override { FModelo = Value; }
    void SetNumNota(int Value) override { FNumNota = Value; }
    void SetRazaoDest(const std::string& Value) override { FRazaoDest = Value; }
    void SetSerie(const std::string& Value) override { FSerie = Value; }
    void SetSituacaoAssinatura(int8_t Value) override { FSituacaoAssinatura = Value; }
    void SetSituacaoEnvio(int8_t Value) override { FSituacaoEnvio = Value; }
    void SetSituacaoManifestacao(int8_t Value) override { FSituacaoManifestacao = Value; }
    void SetTipoChamada(int8_t Value) override { FTipoChamada = Value; }
    void SetTotalNota(Currency Value) override { FTotalNota = Value; }
    void SetXml(const std::string& Value) override { FXml = Value; }
    void SetWsCodigoRetorno(const std::string& Value) override { FWsCodigoRetorno = Value; }
    void SetWsMsgRetorno(const std::string& Value) override { FWsMsgRetorno = Value; }
    static void DefineProperties(TPropertyBuilder<TVolmeraDocumentoFiscal>& p);

private:
    std::string FChave, FCnpjDest, FCnpjEmit;
    TDateTime FDataEmissao;
    // FModelo at 0 means either it was never set or the stored model was something other than 55
    // or 65.
    int FNotaFiscalId = 0, FFilialId = 0, FModelo = 0, FNumNota = 0;
    std::string FRazaoDest, FSerie;
    // Gravar writes these as they stand, so an instance that never had them set stores zeros.
    int8_t FSituacaoAssinatura = 0, FSituacaoEnvio = 0, FSituacaoManifestacao = 0, FTipoChamada = 0;
    Currency FTotalNota;
    // FXml holds a byte string that is never converted here; the two web-service fields are what
    // Gravar writes back alongside the statuses.
    std::string FXml, FWsCodigoRetorno, FWsMsgRetorno;
};

// Holds no state; both calls are static, so nothing is cached between a read and a write.
class VolmeraDocumentoFiscalDao {
public:
    // The live add-on row of the document with its live document and XML rows, read through the
    // add-on's own module; none when any of the three is missing or deleted.
    static IVolmeraDocumentoFiscalPtr GetDocumento(int FilialId, int NotaFiscalId);
    // Writes the row anew on the main connection; true when a row was affected.
    static bool Gravar(const IVolmeraDocumentoFiscalPtr& Documento);
};

} // namespace trondel
