// ERP look-ups the order mappings of several platforms share.
#include <algorithm>

#include "integracao/ConsultaSQL.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/ConectorRest.h"
#include "plataformas/kit/ItensExportaveis.h"
#include "rtl/Strings.h"

namespace plataformas {

// The lambda starts from the caller's codigo, cor and tam, so busca sees them as input and fills
// the stored copy; the outputs change only when the item exists, so a miss leaves the caller's
// values untouched.
bool ConectorRest::ItemDaImportacao(const std::string& chave, std::string& codigo,
                                    std::string& cor, std::string& tam, const BuscaItem& busca) {
  const ItemErp item = consultas_.Consulta(chave, [&] {
    ItemErp i{false, codigo, cor, tam};
    i.existe = busca(i.codigo, i.cor, i.tam);
    return i;
  });
  if (item.existe) {
    codigo = item.codigo;
    cor = item.cor;
    tam = item.tam;
  }
  return item.existe;
}

// Keeps only the yes/no answer; the item fields of the stored answer stay empty.
bool ConectorRest::ExisteNaImportacao(const std::string& chave,
                                      const std::function<bool()>& busca) {
  return consultas_
      .Consulta(chave,
                [&] {
                  ItemErp registro;
                  registro.existe = busca();
                  return registro;
                })
      .existe;
}

bool ConectorRest::ExisteTransportadora(const std::string& codigo) {
  // The TABTRAN prefix and newline keep carrier keys apart from item keys in the same store.
  return ExisteNaImportacao("TABTRAN\n" + codigo,
                            [&] { return TProcJovECommerce::ExisteTransportadora(codigo); });
}

bool ConectorRest::ItemPorIdEcom(const std::string& id, std::string& codigo, std::string& cor,
                                 std::string& tam, bool porColecao) {
  // Look-ups with and without the collection get different prefixes, so their answers for the same
  // id never mix.
  return ItemDaImportacao(
      (porColecao ? "ID_ECOM/colecao\n" : "ID_ECOM\n") + id, codigo, cor, tam,
      [&](std::string& c, std::string& co, std::string& t) {
        // The ERP search is built only when the store has no answer for the key.
        const ItensExportaveis itens{[this](const std::string& n) { return DBLocal(n); },
                                     Exportaveis()};
        return itens.PorIdEcom(*NovaQuery(), id, porColecao, c, co, t);
      });
}

bool ConectorRest::ExisteItem(const std::string& codigo, const std::string& cor,
                              const std::string& tam) {
  // A blank code counts as missing without asking the ERP.
  if (rtl::Trim(codigo).empty()) return false;
  // A failed product look-up answers false (logged): asked every time, never kept.
  if (rtl::Trim(cor).empty() && rtl::Trim(tam).empty()) return ExisteProduto(codigo);
  // Colour and size are part of the key, so a code with and without a size are separate answers;
  // blank parts still join with newlines.
  return ExisteNaImportacao("PA_ITEN\n" + codigo + "\n" + cor + "\n" + tam,
                            [&] { return ExisteItemNoErp(codigo, cor, tam); });
}

bool ConectorRest::ExisteItemNoErp(const std::string& codigo, const std::string& cor,
                                   const std::string& tam) {
  auto query = NovaQuery();
  // Colour and size filters are added only when non-blank, and their parameters are bound under
  // the same tests, so each :name in the SQL gets a value.
  query->SQL().Add("SELECT PAITEN.CODIGO FROM " + DBLocal("PA_ITEN") + " PAITEN ");
  query->SQL().Add("WHERE PAITEN.CODIGO = :CODIGO");
  if (!rtl::Trim(cor).empty()) query->SQL().Add("AND PAITEN.COR = :COR");
  if (!rtl::Trim(tam).empty()) query->SQL().Add("AND PAITEN.TAM = :TAM");
  query->ParamByName("CODIGO").SetAsString(codigo);
  if (!rtl::Trim(cor).empty()) query->ParamByName("COR").SetAsString(cor);
  if (!rtl::Trim(tam).empty()) query->ParamByName("TAM").SetAsString(tam);
  query->Open();
  // Any matching row means the item exists.
  return !query->Eof();
}

// A colour or size the key does not carry ("1001": the product alone) is not compared.
void ConectorRest::ConfereItem(const std::string& chave, const std::string& codigo,
                               const std::string& cor, const std::string& tam) {
  // Counts dashes in the store key: one dash, as in "1001-001", compares the colour; two, as in
  // "1001-001-P", also compare the size.
  const auto partes = std::count(chave.begin(), chave.end(), '-');
  if (!ExisteItem(codigo, partes >= 1 ? cor : "", partes >= 2 ? tam : ""))
    throw PedidoIgnorado("produto " + rtl::ValueExcerpt(chave) + " da API não encontrado no ERP");
}

std::string ConectorRest::CampoMoeda(const char* campo, const std::string& tipo,
                                     const std::string& abrev) {
  auto query = NovaQuery();
  // The field name goes into the SQL text as given, while TIPO and the optional ABREV are bound as
  // parameters.
  integracao::DefineSQL(*query,
                        {std::string("SELECT MOEDA.TIPO, MOEDA.") + campo,
                         "FROM " + DBLocal("MOEDA") + " MOEDA ", "WHERE MOEDA.TIPO = :TIPO"});
  const bool comAbrev = !rtl::Trim(abrev).empty();
  // With a blank abrev any row of that type answers.
  if (comAbrev) query->SQL().Add("AND MOEDA.ABREV = :ABREV");
  query->ParamByName("TIPO").SetAsString(tipo);
  if (comAbrev) query->ParamByName("ABREV").SetAsString(abrev);
  query->Open();
  // No matching row gives an empty string.
  return query->Eof() ? "" : query->FieldByName(campo).AsString();
}

std::string ConectorRest::BuscaSituacaoMoeda(const std::string& tipo, const std::string& abrev) {
  return CampoMoeda("SITUACAO", tipo, abrev);
}

std::string ConectorRest::HistoricoMoeda(const std::string& tipo, const std::string& abrev) {
  return CampoMoeda("HISTORICO", tipo, abrev);
}

}  // namespace plataformas
