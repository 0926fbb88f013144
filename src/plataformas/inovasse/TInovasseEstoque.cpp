// The stock export: every product row whose content changed since its last send, with the
// stock it has now, also when that is none.
#include <exception>

#include "jovlib/data/DataSet.h"
#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/inovasse/TInovasse.h"
#include "plataformas/kit/ColunasEstoque.h"
#include "plataformas/kit/ExportaProdutos.h"
#include "rtl/Strings.h"

using plataformas::SessaoRest;

namespace {

// One event name for both the success and the failure of a stock send, so both kinds of report are
// grouped under it.
const char* const kEvento = "Atualiza Estoque";

std::string Campo(const data::DataSet& linha, const char* nome) {
  return linha.FieldByName(nome).AsString();
}

// For code 1001, colour 001 and size P this gives "1001-001-P", the row key quoted in the success
// and failure texts.
std::string CodigoCorTam(const data::DataSet& linha) {
  return Campo(linha, "CODIGO") + "-" + Campo(linha, "COR") + "-" + Campo(linha, "TAM");
}

}  // namespace

// Produces one row per code, colour and size, with its stored MD5 and the three stock columns.
// Liga binds the filter's parameters, so it runs only once the whole SQL text is in place.
void TInovasse::MontaSQLEstoque(db::TJovQuery& query) const {
  const integracao::ProdutosExportaveis x = Exportaveis();
  auto& sql = query.SQL();
  sql.Clear();
  sql.Add(
      "SELECT DISTINCT TABPRECO.CODIGO, PRODUTO.DESCRICAO, PAITEN.COR, PAITEN.TAM, PAITEN.MD5,");
  // Default options: figures by colour and size, with dispatch included and no collection
  // restriction. That yields QUANTIDADE, QTDE_PEND and QTDE_EXPEDICAO.
  const plataformas::ColunasEstoque estoque{
      .tabela = [this](const std::string& t) { return DBLocal(t); }, .depositos = x.Depositos()};
  estoque.Adiciona(sql);
  sql.Add("FROM " + DBLocal("TABPRECO") + " TABPRECO ");
  sql.Add("INNER JOIN " + DBLocal("PRODUTO") + " PRODUTO ON (TABPRECO.CODIGO = PRODUTO.CODIGO)");
  sql.Add("INNER JOIN " + DBLocal("PA_ITEN") + " PAITEN ON (TABPRECO.CODIGO = PAITEN.CODIGO)");
  x.Condicao(sql, {"TABPRECO", "PAITEN", "PRODUTO"}, true);
  sql.Add("GROUP BY TABPRECO.CODIGO,PRODUTO.DESCRICAO, PRODUTO.DESCRICAO2, PRODUTO.PESO,");
  sql.Add("PRODUTO.UNIDADE, PAITEN.COR, PAITEN.TAM, PAITEN.MD5");
  sql.Add("ORDER BY TABPRECO.CODIGO, PAITEN.COR, PAITEN.TAM");
  x.Liga(query);
}

// A stock of none or less is sent as well: the store must stop selling what is gone.
bool TInovasse::EnviaProdutos() {
  plataformas::RegrasExportacao regras;
  // The stored MD5 column is kept out of the row's hash, so writing the stamp back does not make
  // the row look changed next pass.
  regras.foraDoMD5 = {"MD5"};
  // Called for each stamp write. It logs success, or the exception's text, under "Grava MD5" with
  // no key.
  regras.avisoCarimbo = [this](const integracao::VinculoProduto& v, const std::exception* erro) {
    if (!erro)
      Evento("", "Grava MD5", "Gravado o MD5 do estoque do produto " + v.Nome(), true);
    else
      Evento("", "Grava MD5",
             "Erro na gravação do MD5 do estoque do produto " + v.Nome() +
                 ". Exceção: " + erro->what(),
             false);
  };
  plataformas::ExportaProdutos exporta(*this, regras);
  // Any exception, from opening the query or from the session, ends the export with one event and
  // false. Rows already sent keep their stamps.
  try {
    auto query = NovaQuery();
    MontaSQLEstoque(*query);
    // One session serves every row of the pass.
    SessaoRest sessao(Rest(0));
    for (query->Open(); !query->Eof(); query->Next()) {
      const data::DataSet& linha = *query;
      const std::string md5 = exporta.MD5(linha);
      // A row whose hash matches its stored stamp is skipped, so only changed rows are sent.
      if (exporta.Inalterada(linha, md5)) continue;
      // Available = on hand + in dispatch − held by orders. For 3 on hand, 0 in dispatch and 4
      // pending, the result is -1, and it is sent as is.
      const double estoque = linha.FieldByName("QUANTIDADE").AsFloat() +
                             linha.FieldByName("QTDE_EXPEDICAO").AsFloat() -
                             linha.FieldByName("QTDE_PEND").AsFloat();
      net::Json corpo;
      corpo["token"] = FSenha;
      // Each request carries a single item, with the quantity as a JSON number.
      corpo["itens"] = net::Json::array({net::Json{{"referencia", Campo(linha, "CODIGO")},
                                                   {"cor", Campo(linha, "COR")},
                                                   {"tamanho", Campo(linha, "TAM")},
                                                   {"quantidade", estoque}}});
      // Only an accepted send stamps the row. A refused row keeps its old MD5, is sent again next
      // pass and does not change this method's result.
      if (AtualizaEstoque(sessao, linha, corpo))
        exporta.Carimba({.codigo = Campo(linha, "CODIGO"),
                         .cor = Campo(linha, "COR"),
                         .tam = Campo(linha, "TAM"),
                         .id = std::nullopt,
                         .md5 = md5});
    }
  } catch (const std::exception& e) {
    Evento("", kEvento,
           std::string("Nao foi possivel fazer a integração do estoque dos produtos. Excecao: ") +
               e.what(),
           false);
    return false;
  }
  // Also returned when some rows were refused; each refusal was already reported by its own send.
  return true;
}

// Accepted when the platform answers 200 and its reader finds no error (ErroNoCorpo): the
// reply names a `status` and no `Ref.`. Every failure carries the reply as it came.
bool TInovasse::AtualizaEstoque(SessaoRest& sessao, const data::DataSet& linha,
                                const net::Json& corpo) {
  // The code alone is the event key and the dump name's suffix, so every colour and size of one
  // code share a dump name.
  const std::string codigo = Campo(linha, "CODIGO");
  const std::string cct = CodigoCorTam(linha);
  const plataformas::Falha falha{
      .chave = codigo,
      .evento = kEvento,
      .descricao = "Não foi possível integrar o estoque do produto na API " + cct + ".",
      .dump = "AtualizaEstoque" + codigo,
      .retornoBruto = true};
  // Efeito::Atualizacao makes Envia treat a 200 whose non-blank reply is no JSON document as
  // refused. Only status 200 is accepted.
  if (Envia(sessao, net::HttpMethod::Put, plataformas::Efeito::Atualizacao, "/v1/add_estoque", &corpo, {200}, falha) !=
      Resultado::Aceito)
    return false;
  Evento(codigo, kEvento, "Estoque do produto integrado na API. " + cct, true);
  return true;
}
