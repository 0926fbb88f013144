// The ERP orders of the store customers sent to the platform as purchase orders. Each
// order is marked in PED_CLI before it leaves, so that an order whose outcome is not known
// (a lost reply, a reply without JSON, a marking that failed) is held instead of sent again
// blindly.
#include <exception>
#include <memory>

#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovDatabase.h"
#include "jovlib/db/JovQuery.h"
#include "jovlib/db/JovTransaction.h"
#include "plataformas/varejoonline/TVarejoOnline.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using net::Json;
using plataformas::SessaoRest;

namespace {

constexpr int kIdOperacao = 20;

// The rows of the unsent orders of store customers (NRLOJA filled), one per item, in order
// number order.
void MontaSQLCompras(db::TJovQuery& q, const integracao::ProdutosExportaveis& x,
                     const std::function<std::string(const std::string&)>& tabela) {
  auto& sql = q.SQL();
  sql.Add("SELECT DISTINCT");
  sql.Add("PEDIDO.DTDIGITA AS dataPedidoCompra, PEDIDO.DT_FATURA AS dataLimiteEntrega,");
  sql.Add("PEDIDO.OBS AS observacao, ENTIDADE.CNPJ,");
  sql.Add("PA_ITEN.ID_ECOM AS id, PED_ITEN.CODIGO AS codigoSistema, PED_ITEN.QTDE AS quantidade,");
  sql.Add("PED_ITEN.PRECO AS valorUnitario, PED_ITEN.COR, PED_ITEN.TAM,");
  sql.Add(
      "PEDIDO.NUMERO, PEDIDO.ENTREGA AS DATA_VENC, PEDIDO.PER_DESC, ENTIDADE.NRLOJA AS "
      "IDENTIDADE,");
  sql.Add(
      "(SELECT SUM(PEDITEN.QTDE*PEDITEN.PRECO)-((SUM(PEDITEN.QTDE*PEDITEN.PRECO)*0.01)*"
      "COALESCE(PEDIDO.PER_DESC,0)) AS VALOR");
  sql.Add("FROM " + tabela("PED_ITEN") + " PEDITEN ");
  sql.Add("WHERE PEDITEN.NUMERO = PEDIDO.NUMERO) AS VALOR_TOTAL ");
  sql.Add("FROM " + tabela("PEDIDO") + " PEDIDO ");
  sql.Add("INNER JOIN " + tabela("PED_ITEN") + " PED_ITEN ON (PEDIDO.NUMERO = PED_ITEN.NUMERO)");
  sql.Add("INNER JOIN " + tabela("ENTIDADE") + " ENTIDADE ON (ENTIDADE.CODCLI = PEDIDO.CODCLI)");
  sql.Add("INNER JOIN " + tabela("PA_ITEN") + " PA_ITEN ON (PED_ITEN.CODIGO = PA_ITEN.CODIGO AND");
  sql.Add("PED_ITEN.COR = PA_ITEN.COR AND PED_ITEN.TAM = PA_ITEN.TAM");
  sql.Add(")");
  sql.Add("WHERE ENTIDADE.NRLOJA <> ''");
  sql.Add("AND ((PEDIDO.PED_CLI = '') OR (PEDIDO.PED_CLI IS NULL))");
  sql.Add("AND PEDIDO.TAB_PRE IN (" + x.Tabelas() + ")");
  sql.Add("AND PA_ITEN.DEPOSITO IN (" + x.Depositos() + ")");
  if (x.ComColecoes()) sql.Add("AND PEDIDO.COLECAO IN (" + x.Colecoes() + ")");
  sql.Add("ORDER BY PEDIDO.NUMERO");
  x.Liga(q);
}

std::string Data(const data::Field& campo) {
  return campo.IsNull() ? "" : rtl::DateToStr(campo.AsDateTime());
}

}  // namespace

// One purchase order being built from its rows.
struct TVarejoOnline::Compra {
  std::string numero, loja, cnpj;
  Json corpo;
};

bool TVarejoOnline::EnviaPedidos() {
  RegistraLog("Inicia o envio de pedidos para API", "I");
  BuscaTerceiros(FLstTerceiros);
  SessaoRest sessao(Rest());
  bool resposta = false;
  try {
    auto query = NovaQuery();
    MontaSQLCompras(*query, Exportaveis(), [this](const std::string& t) { return DBLocal(t); });
    query->Open();
    resposta = EnviaCompras(sessao, *query);
  } catch (const std::exception& e) {
    Erro(sessao, std::string("Não foi possível enviar os pedidos para API. Exceção ") + e.what());
  }
  RegistraLog("Fim do envio dos pedidos para API", "I");
  return resposta;
}

bool TVarejoOnline::EnviaCompras(SessaoRest& sessao, db::TJovQuery& q) {
  bool resposta = true;
  std::unique_ptr<Compra> atual;
  auto envia = [&] {
    if (atual) resposta = EnviaPedidoCompra(sessao, *atual) && resposta;
    atual.reset();
  };
  for (; !q.Eof(); q.Next()) {
    auto campo = [&q](const char* nome) { return q.FieldByName(nome).AsString(); };
    const std::string numero = campo("NUMERO");
    if (!atual || atual->numero != numero) {
      envia();
      atual = std::make_unique<Compra>();
      Compra& c = *atual;
      c.numero = numero;
      c.loja = rtl::Trim(campo("IDENTIDADE"));
      c.cnpj = integracao::SoNumeros(campo("CNPJ"));
      Json& o = c.corpo;
      o["dataCompra"] = Data(q.FieldByName("dataPedidoCompra"));
      o["dataLimiteEntrega"] = Data(q.FieldByName("dataLimiteEntrega"));
      o["idEntidade"] = c.loja;
      o["idFornecedor"] = ProcuraLista(FLstTerceiros, c.cnpj).value_or("");
      o["referenciaPedidoFornecedor"] = "";
      o["valorSeguro"] = 0;
      o["valorFrete"] = 0;
      o["valorOutros"] = 0;
      o["parcelas"] = Json::array({Json{{"dataVencimento", Data(q.FieldByName("DATA_VENC"))},
                                        {"valor", q.FieldByName("VALOR_TOTAL").AsFloat()}}});
      o["observacao"] = campo("observacao");
      o["tipoPlanoPagamento"] = "";
      o["produtos"] = Json::array();
    }
    const double quantidade = q.FieldByName("quantidade").AsFloat();
    const double unitario = q.FieldByName("valorUnitario").AsFloat();
    const double desconto = q.FieldByName("PER_DESC").AsFloat();
    atual->corpo["produtos"].push_back(
        {{"produto", {{"id", campo("id")}, {"codigoSistema", campo("codigoSistema")}}},
         {"quantidade", quantidade},
         {"valorDesconto", desconto > 0 ? quantidade * unitario * 0.01 * desconto : 0.0},
         {"valorUnitario", unitario},
         {"idOperacao", kIdOperacao}});
  }
  envia();
  return resposta;
}

// PED_CLI of the ERP order `numero` set and committed; false (with the reason logged by
// the caller through `erro`) when the statement failed.
bool TVarejoOnline::MarcaPedido(const std::string& numero, const std::string& pedCli,
                                std::string& erro) {
  try {
    auto q = NovaQuery();
    q->SQL().Add("UPDATE " + DBLocal("PEDIDO"));
    q->SQL().Add("SET PED_CLI = :PED_CLI");
    q->SQL().Add("WHERE NUMERO = :NUMERO");
    q->ParamByName("PED_CLI").SetAsString(pedCli);
    q->ParamByName("NUMERO").SetAsString(numero);
    q->ExecSQL();
    FTransaction->CommitRetaining();
    return true;
  } catch (const std::exception& e) {
    erro = e.what();
    FTransaction->RollbackRetaining();
    return false;
  }
}

bool TVarejoOnline::EnviaPedidoCompra(SessaoRest& sessao, const Compra& c) {
  const std::string& numero = c.numero;
  if (c.corpo["idFornecedor"].get<std::string>().empty()) {
    RegistraLog("Não foi possível enviar o pedido " + numero + ". O cliente " + c.cnpj +
                    " não está cadastrado como terceiro na API.",
                "E");
    return true;
  }
  // Held before it leaves: only a definite refusal gives the order back.
  const std::string retida = "EC" + c.loja + "_";
  std::string erro;
  if (!MarcaPedido(numero, retida, erro)) {
    RegistraLog("Não foi possível atualizar o PEDCLI " + numero + ". Exceção " + erro, "E");
    return false;
  }
  std::string id;
  try {
    sessao.Executa(net::HttpMethod::Post, "/pedidos-compra", &c.corpo);
  } catch (const std::exception& e) {
    // No connection: the platform never saw it, and the order is given back. Otherwise
    // (time-out, dropped connection, stop) it may have been created: it stays held.
    if (TalvezRecebida(e)) {
      CompraSemResposta(sessao, numero, retida,
                        "Pedido " + numero + " enviado sem resposta da API; marcado " + retida +
                            " e não será enviado de novo até que o PED_CLI seja limpo no ERP. " +
                            "Exceção " + e.what());
      return true;
    }
    Erro(sessao, std::string("Não foi possível enviar o pedido ") + e.what());
    MarcaPedido(numero, "", erro);
    return false;
  }
  const JsonNode retorno = sessao.JsonRetorno();
  const JsonNode recurso = retorno.IsObject() ? retorno["idRecurso"] : JsonNode();
  if (!recurso.IsNil()) id = rtl::Trim(LimpaValorJSON(net::JsonText(recurso.Value())));
  // Not read, or accepted without its id: it may have been created.
  const bool aceito = sessao.Resposta().StatusCode() / 100 == 2 && !ErroNaResposta(sessao);
  if (!retorno.IsObject() || (id.empty() && aceito)) {
    CompraSemResposta(sessao, numero, retida,
                      "Pedido " + numero + " enviado sem confirmação da API; marcado " + retida +
                          " e não será enviado de novo até que o PED_CLI seja limpo no ERP. " +
                          "Retorno " + sessao.TrechoRetorno());
    Dump(sessao, "EnvioProduto_" + numero, sessao.ConteudoRetorno());
    return true;
  }
  if (id.empty()) {
    Erro(sessao,
         "Não foi possível enviar o pedido " + numero + ". Retorno " + net::JsonText(c.corpo));
    Dump(sessao, "EnvioProduto_" + numero, sessao.ConteudoRetorno());
    if (!MarcaPedido(numero, "", erro))
      RegistraLog("Não foi possível atualizar o PEDCLI " + numero + ". Exceção " + erro, "E");
    return true;
  }
  RegistraLog("Pedido " + numero + " inserido na API", "I");
  const std::string compra = NumeroPedidoCompra(id);
  if (!MarcaPedido(numero, retida + compra, erro)) {
    RegistraLog("Não foi possível atualizar o PEDCLI " + numero + " Pedido API " + compra +
                    ". Exceção " + erro + " O pedido segue marcado " + retida +
                    " e não será enviado de novo.",
                "E");
  }
  return true;
}

void TVarejoOnline::CompraSemResposta(const SessaoRest& sessao, const std::string& numero,
                                      const std::string& retida, const std::string& texto) {
  RegistraEvento(sessao.Mascara(texto), numero, Plataforma(), "Envio de Pedido de Compra",
                 "Enviado a API sem resposta: pedido " + numero + " marcado " + retida, false);
}

// The platform's number of the purchase order created with `id`; "" when not read.
std::string TVarejoOnline::NumeroPedidoCompra(const std::string& id) {
  SessaoRest sessao(Rest());
  try {
    sessao.Executa(net::HttpMethod::Get,
                   plataformas::Recurso("/pedidos-compra/{id}").Segmento("id", id));
    return integracao::LeCampoJSON(sessao.JsonRetorno(), "numeroPedidoCompra", true);
  } catch (const std::exception& e) {
    Erro(sessao,
         std::string("Não foi possível buscar o pedido de compra ") + id + ". Exceção " + e.what());
    return "";
  }
}
