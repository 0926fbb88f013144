// The items of an imported order: line numbers, values, discount and the prices taken
// from the ERP's price tables.
#include <exception>
#include <vector>

#include "integracao/Gravacao.h"
#include "integracao/TProcJovECommerce.h"
#include "jovlib/data/ClientDataSet.h"
#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/JovDatabase.h"
#include "rtl/Strings.h"

namespace {

// The same prefix is used by AplicaPrecoItem, which rethrows, and by BuscaPreco, which answers 0.
std::string MensagemPreco(const std::exception& e) {
  return std::string("Não foi possível buscar a tabela de preço do cliente. ") + e.what();
}

}  // namespace

// Walks the record numbers listed for the order in g.itens, which must not be empty since front()
// is read. With ordemPorLinha, consecutive items of the same CODIGO share a line: codes 1001,
// 1001, 2001 give ORDEM 1, 1, 2, and 1001, 2001, 1001 give 1, 2, 3. Otherwise every item gets the
// next number.
bool TProcJovECommerce::GravaItens(Gravacao& g) {
  data::ClientDataSet& itens = *FCDSPedItens;
  const bool linhaPorProduto = Regras().ordemPorLinha;
  int ordem = linhaPorProduto ? 1 : 0;
  itens.SetRecNo(g.itens->front());
  // The first code is read before the loop so that the first item does not step ORDEM; with
  // ordemPorLinha it keeps 1.
  std::string anterior = itens.FieldByName("CODIGO").AsString();
  for (int recNo : *g.itens) {
    itens.SetRecNo(recNo);
    const std::string codigo = itens.FieldByName("CODIGO").AsString();
    if (!linhaPorProduto) {
      ++ordem;
    } else if (codigo != anterior) {
      ++ordem;
      anterior = codigo;
    }
    try {
      PreencheItem(g, ordem);
      // codigo is captured by value because the batch runs, and reports its failure, after this
      // loop has moved on.
      g.Enfileira(g.item, [this, &g, codigo](const std::exception& e) { FalhaItem(g, codigo, e); });
    } catch (const std::exception& e) {
      FalhaItem(g, codigo, e);
      return false;
    }
  }
  return true;
}

void TProcJovECommerce::FalhaItem(Gravacao& g, const std::string& codigo, const std::exception& e) {
  RegistraLog("Erro na Gravação do Item do Pedido: " + g.numero + " Pedido site: " + g.chaveMsg +
                  " Item: " + codigo + " Erro : " + e.what(),
              "E");
  GravaLogIntegracao(g.numero, NomePlataforma(), "Importando Pedido",
                     "Nao foi possivel gravar o item do pedido. Pedido API " + g.chaveMsg +
                         " Item " + codigo + " Excecao: " + e.what(),
                     1);
}

void TProcJovECommerce::PreencheItem(Gravacao& g, int ordem) {
  const data::ClientDataSet& item = *FCDSPedItens;
  db::TJovQuery& q = g.item;
  // Values are cleared so that nothing from the previous item, such as DESCONTO, carries over.
  q.Params().ClearValues();
  auto numero = [&item](const char* nome) { return item.FieldByName(nome).AsFloat(); };
  q.ParamByName("NUMERO").SetAsString(g.numero);
  q.ParamByName("ORDEM").SetAsInteger(ordem);
  for (const char* nome : {"CODIGO", "COR", "TAM", "OBSERVACAO"})
    q.ParamByName(nome).SetAsString(item.FieldByName(nome).AsString());
  for (const char* nome : {"QTDE", "QTDE_ORIG"}) q.ParamByName(nome).SetAsFloat(numero("QTDE"));
  for (const char* nome : {"PRECO", "PRECO_ORIG", "IPI"})
    q.ParamByName(nome).SetAsFloat(numero(nome));
  for (const char* nome : {"QTDE_F", "QTDE_CANC"}) q.ParamByName(nome).SetAsFloat(0);
  q.ParamByName("QTDE_PACKS").SetAsFloat(1);
  q.ParamByName("QUALIDADE").SetAsString("1");
  const bool material = Regras().itensMateriais;
  q.ParamByName("TIPO").SetAsString(material ? "M" : "P");
  // The delivery date is copied from the header's ENTREGA, so PreenchePedido must have filled the
  // header first.
  q.ParamByName("DT_ENTREGA").SetValue(g.pedido.ParamByName("ENTREGA").Value());
  if (FbDescontoSite) {
    q.ParamByName("DESCONTO").SetAsString(item.FieldByName("DESCONTO").AsString());
  } else {
    q.ParamByName("DESCONTO").SetAsString("");
    // With the site discount off, the original price is used when it is positive: PRECO 45 with
    // PRECO_ORIG 50 is written as 50.
    if (numero("PRECO_ORIG") > 0) q.ParamByName("PRECO").SetAsFloat(numero("PRECO_ORIG"));
  }
  AplicaPrecoItem(g);
  // The defaults are applied last and override what was set above. An empty list name means the
  // CODREP rule does not apply.
  AplicaDadosPadrao(FDadosPadraoItem, q, "");
}

// A failed price lookup fails the item (and so the order).
void TProcJovECommerce::AplicaPrecoItem(Gravacao& g) {
  if (FbPrecosSite) return;
  db::TJovQuery& q = g.item;
  std::string tabela;
  switch (Regras().preco) {
    case RegrasGravacao::PrecoItem::Ajusta: return AjustaPrecoItem(q);
    case RegrasGravacao::PrecoItem::TabelaDoPedido:
      // With a default region, the ERP price tables in FTabela are used instead of the order's
      // TAB_PRE.
      if (!g.regiaoPadrao.empty()) return AjustaPrecoItem(q);
      tabela = g.pedido.ParamByName("TAB_PRE").AsString();
      break;
    case RegrasGravacao::PrecoItem::TabelaPadrao: {
      const TStrObj* padrao = FDadosPadraoPed.Find("TAB_PRE");
      if (!padrao || rtl::Trim(padrao->Value).empty()) return;
      tabela = padrao->Value;
      break;
    }
  }
  try {
    double preco = LePreco(tabela, q.ParamByName("CODIGO").AsString());
    q.ParamByName("PRECO").SetAsFloat(preco);
    q.ParamByName("PRECO_ORIG").SetAsFloat(preco);
  } catch (const std::exception& e) {
    RegistraLog(MensagemPreco(e), "E");
    // Rethrowing lets GravaItens report the item and fail the order.
    throw;
  }
}

// The ERP price of the selected price tables, carrying the platform's discount ratio. An
// item without an original price has no ratio: it gets the ERP price as it stands.
void TProcJovECommerce::AjustaPrecoItem(db::TJovQuery& item) {
  if (FTabela.empty()) throw db::DatabaseError("Nenhuma tabela de preço configurada");
  auto q = NovaQuery();
  q->SQL().Add("SELECT PRECO_00 FROM " + DBLocal("TABPRECO"));
  // One marker is bound per configured table. If several tables hold the product, the row that
  // comes first is used.
  q->SQL().Add("WHERE REGIAO IN (" + integracao::MarcadoresLista("REGIAO", FTabela.size()) + ")");
  q->SQL().Add("AND CODIGO = :CODIGO");
  q->SQL().Add("AND TIPO = :TIPO");
  integracao::LigaLista(*q, "REGIAO", FTabela);
  q->ParamByName("CODIGO").SetAsString(item.ParamByName("CODIGO").AsString());
  q->ParamByName("TIPO").SetAsString("P");
  q->Open();
  const double precoErp = q->Eof() ? 0 : q->FieldByName("PRECO_00").AsFloat();
  // With no ERP price, both prices become 0.
  if (precoErp == 0) {
    item.ParamByName("PRECO_ORIG").SetAsFloat(0);
    item.ParamByName("PRECO").SetAsFloat(0);
    return;
  }
  const double preco = item.ParamByName("PRECO").AsFloat();
  const double original = item.ParamByName("PRECO_ORIG").AsFloat();
  // PRECO 45 with PRECO_ORIG 50 gives a ratio of 0.9, so an ERP price of 60 writes PRECO_ORIG 60
  // and PRECO 54. When the two prices are equal or the original is 0, the ratio is 1.
  const double razao = preco != original && original != 0 ? preco / original : 1;
  item.ParamByName("PRECO_ORIG").SetAsFloat(precoErp);
  item.ParamByName("PRECO").SetAsFloat(precoErp * razao);
}

double TProcJovECommerce::BuscaPreco(const std::string& Regiao, const std::string& Codigo) {
  try {
    return LePreco(Regiao, Codigo);
  } catch (const std::exception& e) {
    RegistraLog(MensagemPreco(e), "E");
    return 0;
  }
}

double TProcJovECommerce::LePreco(const std::string& Regiao, const std::string& Codigo) {
  auto q = NovaQuery();
  q->SQL().Add("SELECT PRECO_00 ");
  q->SQL().Add("FROM " + DBLocal("TABPRECO"));
  q->SQL().Add("WHERE REGIAO = :REGIAO");
  q->SQL().Add("AND CODIGO = :CODIGO");
  q->ParamByName("REGIAO").SetAsString(Regiao);
  q->ParamByName("CODIGO").SetAsString(Codigo);
  q->Open();
  // A product missing from the table reads as price 0 rather than an error.
  return q->Eof() ? 0 : q->FieldByName("PRECO_00").AsFloat();
}
