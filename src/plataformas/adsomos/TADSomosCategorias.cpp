// The product labels (ETQ_PROD) that exported items use and the platform does not know yet,
// created as categories; each one's platform id is stored so it is created once.
#include <exception>

#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/adsomos/TADSomos.h"
#include "rtl/Strings.h"

using plataformas::Falha;
using plataformas::SessaoRest;

namespace {

const char* const kEnvioCategorias = "Envio de Categorias";

}  // namespace

// The step fails only when the query of labels cannot be opened, which is logged at level 1; a
// label the platform refuses is skipped inside the loop, so the step still returns true.
bool TADSomos::EnviaCategorias() {
  auto query = NovaQuery();
  try {
    const integracao::ProdutosExportaveis x = Exportaveis();
    auto& sql = query->SQL();
    sql.Add("SELECT DISTINCT ETIQUETA.CODIGO, ETIQUETA.DESCRICAO, ETIQUETA.ID_ECOM");
    sql.Add("FROM " + DBLocal("TABPRECO") + " TP ");
    sql.Add("INNER JOIN " + DBLocal("PRODUTO") + " PRODUTO ON (TP.CODIGO = PRODUTO.CODIGO)");
    sql.Add("INNER JOIN " + DBLocal("PA_ITEN") + " PA ON (TP.CODIGO = PA.CODIGO)");
    // LEFT JOIN keeps a product that has no label, with null label columns; the WHERE below then
    // drops those rows, because a null compared with '' is never true.
    sql.Add("LEFT JOIN " + DBLocal("ETQ_PROD") +
            " ETIQUETA ON (PRODUTO.ETIQUETA = ETIQUETA.CODIGO)");
    sql.Add("WHERE TP.REGIAO IN (" + x.Tabelas() + ")");
    sql.Add("AND PA.ATIVO = 'S'");
    sql.Add("AND PA.DEPOSITO IN (" + x.Depositos() + ")");
    sql.Add("AND TP.TIPO = 'P'");
    sql.Add("AND ETIQUETA.CODIGO <> ''");
    // Only labels that have no platform id yet are selected; once GravaIDCategoria stores the id,
    // the label drops out of the next pass's query, so it is created once.
    sql.Add("AND ((ETIQUETA.ID_ECOM = '') OR (ETIQUETA.ID_ECOM IS NULL))");
    x.Liga(*query);
    query->Open();
  } catch (const std::exception& e) {
    GravaLogIntegracao(
        "", Plataforma(), kEnvioCategorias,
        std::string("Nao foi possivel fazer abertura da exportacao das categorias. Excecao: ") +
            e.what(),
        1);
    return false;
  }
  // Counts only the labels that were both created and had their id stored.
  int enviadas = 0;
  SessaoRest sessao(Rest());
  for (query->First(); !query->Eof(); query->Next()) {
    const std::string codigo = query->FieldByName("CODIGO").AsString();
    const std::string descricao = query->FieldByName("DESCRICAO").AsString();
    const Falha falha{.chave = descricao,
                      .evento = kEnvioCategorias,
                      .descricao = "Nao foi possivel enviar a categoria para API.",
                      .dump = "EnviaCategorias_" + codigo};
    // All four text members carry the label description; the test checks that meta_title,
    // meta_description and description each equal name.
    const net::Json corpo = {{"name", descricao},
                             {"meta_title", descricao},
                             {"meta_description", descricao},
                             {"description", descricao}};
    const Criacao registro{codigo, kEnvioCategorias, "A categoria " + descricao};
    // Any result other than Aceito skips the label without counting it; its ID_ECOM stays empty,
    // so the next pass selects it again.
    if (CriaSemRepetir(sessao, net::HttpMethod::Post, "/categories", &corpo, {201}, falha,
                       registro) != Resultado::Aceito)
      continue;
    const std::optional<std::string> id =
        IdCriado(sessao, registro, [](const integracao::JsonNode& raiz) {
          return integracao::LeCampoJSON(raiz, "category_id");
        });
    // CriacaoGravada and the count are reached only after the returned category_id is read and
    // stored; a missing id or a failed store leaves the label for the next pass.
    if (!id || !GravaIDCategoria(codigo, descricao, *id)) continue;
    CriacaoGravada(registro);
    ++enviadas;
  }
  // The success event is logged only when something was created, at level 0; one new label gives
  // "1 categorias novas enviadas com sucesso para API.".
  if (enviadas > 0)
    GravaLogIntegracao("", Plataforma(), kEnvioCategorias,
                       rtl::IntToStr(enviadas) + " categorias novas enviadas com sucesso para API.",
                       0);
  // A refused category was reported and is sent again next pass; the pass goes on.
  return true;
}
