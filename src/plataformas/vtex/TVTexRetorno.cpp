// Invoiced orders of this store back to VTEX: handling started, then the invoice, each
// stage recorded in PEDIDO.RASTREIO_ECOM ("ENT", then "FAT").
#include <cmath>
#include <exception>

#include "jovlib/db/JovQuery.h"
#include "plataformas/vtex/TVTex.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

using plataformas::Efeito;
using plataformas::Falha;
using plataformas::SessaoRest;

namespace {

// Where an invoice's key can be looked up.
const char* const kPortalNFe = "https://www.nfe.fazenda.gov.br/portal/principal.aspx";

// The issue date as year-month-day without leading zeros (2024-3-6).
std::string DataNota(rtl::TDateTime data) {
  int ano = 0, mes = 0, dia = 0;
  rtl::DecodeDate(data, ano, mes, dia);
  return std::to_string(ano) + "-" + std::to_string(mes) + "-" + std::to_string(dia);
}

Falha FalhaNota(const std::string& fatura, const std::string& numero) {
  return {.chave = fatura,
          .evento = "Envio de Nota",
          .log = "Não foi possível associar a nota " + fatura + " do pedido " + numero + ".",
          .descricao = "Nao foi possivel associar a nota do pedido " + numero + ".",
          .dump = "EnvioNota_" + fatura};
}

}  // namespace

std::string TVTex::ColecaoPedido() const {
  std::string colecao;
  for (const auto& [coluna, padrao] : FDadosPadraoPed)
    if (rtl::SameText(coluna, "COLECAO") && !rtl::Trim(padrao.Value).empty())
      colecao = padrao.Value;
  return colecao;
}

bool TVTex::GravaRetorno() {
  if (!FbExpRastreamento) return true;
  RegistraLog("Inicio da atualização do status/rastreamento no pedido da API", "I");
  {
    SessaoRest sessao(Rest());
    auto query = NovaQuery();
    RegistraLog("Inicio da atualização do status do pedido na API de pago para faturado", "I");
    if (AbreSQLPedidosFaturados(*query))
      for (query->First(); !query->Eof(); query->Next()) EnviaNota(sessao, *query);
    RegistraLog("Fim da atualização do status do pedido da API de pago para faturado", "I");
  }
  return true;
}

// Invoiced orders imported from this store (PED_CLI "EC_" + the VTEX id) whose invoice was
// not sent yet.
bool TVTex::AbreSQLPedidosFaturados(db::TJovQuery& query) {
  try {
    const std::string colecao = ColecaoPedido();
    auto& sql = query.SQL();
    sql.Clear();
    sql.Add(
        "SELECT NOTA.FATURA, NOTA.CHAVE_NFE, PED.NUMERO, NOTA.DT_EMISSAO, NOTA.VALOR, "
        "PED.PED_CLI, ");
    sql.Add("PED.RASTREIO_ECOM ");
    sql.Add("FROM " + DBLocal("PEDIDO") + " PED ");
    sql.Add("INNER JOIN " + DBLocal("NOTA") + " NOTA ON (PED.NOTA = NOTA.FATURA)");
    sql.Add("AND NOTA.IMPRESSO <> 'C'");
    sql.Add("AND NOTA.DT_EMISSAO >= :DATA");
    sql.Add("AND NOTA.CHAVE_NFE IS NOT NULL");
    sql.Add("AND (COALESCE(PED.RASTREIO_ECOM,'') = '' OR PED.RASTREIO_ECOM = 'ENT')");
    sql.Add("AND SUBSTRING(PED.PED_CLI FROM 1 FOR 3) = 'EC_'");
    if (!rtl::Trim(colecao).empty()) {
      sql.Add("AND PED.COLECAO = :COLECAO");
      query.ParamByName("COLECAO").SetAsString(colecao);
    }
    query.ParamByName("DATA").SetAsDate(rtl::IncDay(rtl::DateOf(FDataInicial), -1));
    query.Open();
    return true;
  } catch (const std::exception& e) {
    RegistraLog(
        std::string("Não foi possível carregar a estrutura do SQL de status pago. Exceção ") +
            e.what(),
        "E");
    return false;
  }
}

// The invoice of the current order, one item per invoice line.
net::Json TVTex::MontaNota(db::TJovQuery& pedido) {
  const std::string fatura = pedido.FieldByName("FATURA").AsString();
  net::Json nota;
  nota["type"] = "Output";
  nota["invoiceNumber"] = fatura;
  nota["issuanceDate"] = DataNota(pedido.FieldByName("DT_EMISSAO").AsDateTime());
  nota["invoiceValue"] = rtl::FloatToStr(pedido.FieldByName("VALOR").AsFloat() * 100);
  nota["invoiceKey"] = pedido.FieldByName("CHAVE_NFE").AsString();
  nota["invoiceUrl"] = kPortalNFe;
  nota["items"] = net::Json::array();

  // One item per invoice line: the VTEX SKU of the ERP item, whichever deposits hold it.
  auto itens = NovaQuery();
  auto& sql = itens->SQL();
  sql.Add(
      "SELECT NOTAITEN.CODIGO, NOTAITEN.COR, NOTAITEN.TAMANHO, NOTAITEN.PRECO, NOTAITEN.QTDE, ");
  sql.Add("(SELECT MAX(PAITEN.ID_ECOM) FROM " + DBLocal("PA_ITEN") + " PAITEN ");
  sql.Add("WHERE PAITEN.CODIGO = NOTAITEN.CODIGO AND PAITEN.COR = NOTAITEN.COR ");
  sql.Add("AND PAITEN.TAM = NOTAITEN.TAMANHO) AS ID_ECOM ");
  sql.Add("FROM " + DBLocal("NOTAITEN") + " NOTAITEN ");
  sql.Add("WHERE NOTAITEN.FATURA = :FATURA");
  sql.Add("AND EXISTS (SELECT 1 FROM " + DBLocal("PA_ITEN") + " ITEM ");
  sql.Add("WHERE ITEM.CODIGO = NOTAITEN.CODIGO AND ITEM.COR = NOTAITEN.COR ");
  sql.Add("AND ITEM.TAM = NOTAITEN.TAMANHO)");
  itens->ParamByName("FATURA").SetAsString(fatura);
  itens->Open();
  for (itens->First(); !itens->Eof(); itens->Next()) {
    net::Json item;
    item["id"] = itens->FieldByName("ID_ECOM").AsString();
    item["quantity"] = std::lround(itens->FieldByName("QTDE").AsFloat());
    item["price"] = std::llround(itens->FieldByName("PRECO").AsFloat() * 100);  // cents
    nota["items"].push_back(item);
  }
  return nota;
}

// Tells VTEX that handling of the order started; true when it answered 204.
bool TVTex::IniciaManuseio(SessaoRest& sessao, const std::string& numero, const std::string& id) {
  const Falha retorno{
      .chave = numero,
      .evento = "Atualiza Status",
      .log =
          "Não foi possível atualizar o status no pedido " + numero + " para Preparando entrega.",
      .descricao = "Nao foi possivel atualizar o status no pedido para preparando entrega na API."};
  Falha excecao = retorno;
  excecao.log =
      "Não foi possível atualizar o status do pedido " + numero + " para Preparando entrega.";
  excecao.descricao =
      "Nao foi possivel atualizar o status do pedido para preparando entrega na API.";
  // A status change: the order keeps one status, so it may go again.
  if (!Requisita(sessao, net::HttpMethod::Post, Efeito::Atualizacao,
                 plataformas::Recurso("/oms/pvt/orders/{id}/start-handling").Segmento("id", id),
                 nullptr, {204}, retorno, &excecao))
    return false;
  Sucesso("Atualizado o status no pedido " + numero + " da API para Preparando entrega", numero,
          "Atualiza Status", "Atualizado o status no pedido na API");
  AtualizaStatusPedido(numero, "ENT");
  return true;
}

// One invoiced order. Whatever fails here (a statement included) is reported for this order
// alone, which stays at its stage and in the next pass's window; the others go on.
void TVTex::EnviaNota(SessaoRest& sessao, db::TJovQuery& query) {
  const std::string numero = query.FieldByName("NUMERO").AsString();
  const std::string fatura = query.FieldByName("FATURA").AsString();
  const std::string pedCli = query.FieldByName("PED_CLI").AsString();
  // The whole id after "EC_": a cut id would name another order.
  const std::string id = pedCli.size() > 3 ? pedCli.substr(3) : "";
  const std::string etapa = rtl::Trim(query.FieldByName("RASTREIO_ECOM").AsString());
  const rtl::TDateTime emissao = query.FieldByName("DT_EMISSAO").AsDateTime();
  const Falha falha = FalhaNota(fatura, numero);
  // An invoice whose earlier post lost its reply may be attached already: a person checks.
  const Criacao registro{fatura, "Envio de Nota", "A nota " + fatura + " do pedido " + numero};
  if (CriadoSemIdAntes(registro.chave, registro.evento, registro.nome)) {
    MantemNaJanela(emissao);
    return;
  }
  bool enviada = false;
  try {
    const net::Json nota = MontaNota(query);
    const bool iniciado = etapa.empty() ? IniciaManuseio(sessao, numero, id) : etapa == "ENT";
    if (iniciado && Cria(sessao, net::HttpMethod::Post,
                         plataformas::Recurso("/oms/pvt/orders/{id}/invoice").Segmento("id", id),
                         &nota, {200}, falha, registro) == Resultado::Aceito) {
      Sucesso("Atualizado o status no pedido " + numero +
                  " da API para faturado e associado a nota " + fatura,
              numero, "Envio de Nota",
              "Atualizado o status no pedido da API para faturado e associado a nota " + fatura);
      enviada = GravaCriacao(registro, [&] { AtualizaStatusPedido(numero, "FAT"); });
    }
  } catch (const std::exception& e) {
    FalhaExcecao(sessao, falha, e.what());
  }
  if (!enviada) MantemNaJanela(emissao);
}
