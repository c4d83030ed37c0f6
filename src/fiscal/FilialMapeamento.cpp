/*
 * Shared helpers the branch DAOs use to fill entities from rows by property name. They wrap a
 * single bind value, reach the object behind an interface, look up a writable published property,
 * and set that property from a column according to its kind.
 */
#include "fiscal/FilialMapeamento.h"

#include "fiscal/BaseDao.h"

namespace trondel {

std::vector<Variant> Parametro(Variant valor) {
    std::vector<Variant> valores;
    valores.push_back(std::move(valor));
    return valores;
}

TBaseClass& ObjetoDaEntidade(const std::shared_ptr<IBaseIntf>& entidade) {
    // A dynamic_cast that fails, such as on an entity not derived from TBaseClass, throws
    // EIntfCastError instead of returning null.
    auto* objeto = dynamic_cast<TBaseClass*>(entidade.get());
    if (objeto == nullptr)
        throw EIntfCastError();
    return *objeto;
}

const TPropInfo& PropriedadeGravavel(const TBaseClass& objeto, const std::string& nome) {
    const TPropInfo* p = objeto.GetProperties().Find(nome);
    if (p == nullptr || !p->HasSetter())
        throw Exception(objeto.GetClassType().ClassName + " sem a propriedade " + nome);
    return *p;
}

void AtribuirColuna(TBaseClass& objeto, const TPropInfo& p, const SqlField& campo) {
    switch (p.Kind) {
    case TPropKind::Integer:
    case TPropKind::Int64:
        // A "Byte" property keeps only the low 8 bits. For example, a stored 300 becomes 300 &
        // 0xFF = 44.
        p.Set(objeto, p.TypeName == "Byte" ? campo.AsInt64() & 0xFF : campo.AsInt64());
        break;
    case TPropKind::Currency:
        p.Set(objeto, campo.AsCurrency());
        break;
    case TPropKind::DateTime:
        p.Set(objeto, campo.AsDateTime());
        break;
    case TPropKind::Enumeration: // Boolean
        // TBaseDao::Flag turns the column into a bool, stored here as 0 or 1.
        p.Set(objeto, int64_t(TBaseDao::Flag(campo)));
        break;
    default:
        p.Set(objeto, campo.AsString());
        break;
    }
}

} // namespace trondel
