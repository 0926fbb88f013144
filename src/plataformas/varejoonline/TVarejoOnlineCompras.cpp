// The ERP orders of the store customers sent to the platform as purchase orders. Each
// order is marked in PED_CLI before it leaves, so that an order whose outcome is not known
// (a lost reply, a reply without JSON, a marking that failed) is held instead of sent again
// blindly. One created whose number was not read or written stays held, its purchase
// order id kept exactly for the next pass, which completes PED_CLI by that id and only with
// the number of that purchase order; an id that cannot be kept leaves it to the ERP user.
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "integracao/LogServico.h"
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
const char* const kEventoCompra = "Envio de Pedido de Compra";

// PED_CLI of an order sent whose purchase order number is not in yet: "EC" + store + "_".
bool SemNumero(const std::string& pedCli) {
  return pedCli.size() > 3 && pedCli.rfind("EC", 0) == 0 && pedCli.back() == '_';
}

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

// A purchase order id as a reply writes it, without its JSON quotes.
std::string IdPedidoCompra(const JsonNode& no) {
  return rtl::Trim(LimpaValorJSON(net::JsonText(no.Value())));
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
    ConcluiCompras();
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
  if (!recurso.IsNil()) id = IdPedidoCompra(recurso);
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
  NumeraCompra(numero, retida, id);
  return true;
}

plataformas::ConectorRest::Criacao TVarejoOnline::RegistroCompra(const std::string& numero) {
  return {numero, kEventoCompra, "O pedido " + numero};
}

bool TVarejoOnline::NumeraCompra(const std::string& numero, const std::string& retida,
                                 const std::string& id) {
  const std::string segue = " O pedido segue marcado " + retida + ".";
  const std::string manual = "o usuário do ERP deve numerá-lo no PED_CLI (" + retida +
                             " seguido do número do pedido de compra na API)";
  std::string falha;
  const std::string compra = NumeroPedidoCompra(id, falha);
  if (compra.empty()) {
    CriacaoPendente(
        RegistroCompra(numero), id,
        "não foi possível buscar o número do pedido de compra na API. " + falha + segue, manual);
    return false;
  }
  std::string erro;
  if (!MarcaPedido(numero, retida + compra, erro)) {
    CriacaoPendente(RegistroCompra(numero), id,
                    "não foi possível atualizar o PEDCLI " + numero + " Pedido API " + compra +
                        ". Exceção " + erro + segue,
                    manual);
    return false;
  }
  return true;
}

void TVarejoOnline::ConcluiCompras() {
  std::vector<std::pair<std::string, std::string>> pendentes;
  try {
    pendentes = CriacoesPendentes(kEventoCompra);
  } catch (const std::exception& e) {
    RegistraLog(std::string("Não foi possível ler os pedidos de compra pendentes no Log do "
                            "E-Commerce. Exceção ") +
                    e.what(),
                "E");
    return;
  }
  for (const auto& [numero, id] : pendentes) {
    try {
      ConcluiCompra(numero, id);
    } catch (const std::exception& e) {
      RegistraLog("Não foi possível concluir o pedido " + numero + " (pedido de compra ID " + id +
                      "). Exceção " + e.what(),
                  "E");
    }
  }
}

void TVarejoOnline::ConcluiCompra(const std::string& numero, const std::string& id) {
  auto q = NovaQuery();
  q->SQL().Add("SELECT PED_CLI FROM " + DBLocal("PEDIDO"));
  q->SQL().Add("WHERE NUMERO = :NUMERO");
  q->ParamByName("NUMERO").SetAsString(numero);
  q->Open();
  const std::string pedCli = q->Eof() ? "" : rtl::Trim(q->FieldByName("PED_CLI").AsString());
  q->Close();
  // Completed, given back or removed by a person meanwhile: nothing left to do.
  if (!SemNumero(pedCli)) {
    PendenciaConcluida(RegistroCompra(numero),
                       "Pedido " + numero + " não está mais sem o número do pedido de compra ID " +
                           id + " (PED_CLI '" + pedCli + "'): pendência removida.");
    return;
  }
  if (NumeraCompra(numero, pedCli, id))
    PendenciaConcluida(
        RegistroCompra(numero),
        "Pedido " + numero + ": número do pedido de compra ID " + id + " gravado no PEDCLI.");
}

void TVarejoOnline::CompraSemResposta(const SessaoRest& sessao, const std::string& numero,
                                      const std::string& retida, const std::string& texto) {
  RegistraEvento(sessao.Mascara(texto), numero, Plataforma(), "Envio de Pedido de Compra",
                 "Enviado a API sem resposta: pedido " + numero + " marcado " + retida, false);
}

std::string TVarejoOnline::NumeroPedidoCompra(const std::string& id, std::string& falha) {
  SessaoRest sessao(Rest());
  std::string numero;
  try {
    sessao.Executa(net::HttpMethod::Get,
                   plataformas::Recurso("/pedidos-compra/{id}").Segmento("id", id));
    const JsonNode raiz = sessao.JsonRetorno();
    if (sessao.Resposta().StatusCode() / 100 == 2 && !ErroNaResposta(sessao) && raiz.IsObject()) {
      // A reply that names another purchase order gives no number of this one.
      const JsonNode outro = raiz["id"];
      if (!outro.IsNil() && IdPedidoCompra(outro) != id) {
        falha = "A API respondeu com o pedido de compra ID " +
                integracao::TrechoResposta(IdPedidoCompra(outro)) + ".";
        return "";
      }
      numero = rtl::Trim(integracao::LeCampoJSON(raiz, "numeroPedidoCompra", true));
    }
  } catch (const std::exception& e) {
    falha = sessao.Mascara(std::string("Exceção ") + e.what());
    return "";
  }
  if (numero.empty()) falha = "Retorno " + sessao.TrechoRetorno();
  return numero;
}
