// Imported orders back to the store: status 5 for orders not invoiced yet, then the NF-e
// invoice with status 6; each report recorded in PEDIDO.RASTREIO_ECOM ("IMP", "FAT").
#include <exception>

#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/ColecaoPadrao.h"
#include "plataformas/magazord/TMagazord.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

using plataformas::Efeito;
using plataformas::Falha;
using plataformas::SessaoRest;

namespace {

// The store's order code: PED_CLI without its "EC_".
std::string PedidoSite(const db::TJovQuery& query) {
  // Returns the text after the first three characters, which is the store's code for "EC_" rows
  // (e.g. "EC_P100" gives "P100"); a PED_CLI of three or fewer characters gives "", which both
  // senders treat as nothing to send.
  const std::string pedCli = query.FieldByName("PED_CLI").AsString();
  return pedCli.size() > 3 ? pedCli.substr(3) : "";
}

// Orders imported from the store only (PED_CLI "EC_" + its code), never another channel's.
const char* const kPedidoDaLoja = "WHERE SUBSTRING(PED.PED_CLI FROM 1 FOR 3) = 'EC_'";

}  // namespace

// Returns the text after the first match of an opening tag given without its ">" (e.g. "<nNF"), up
// to the matching "</nNF" or to the end when there is none; "" when the tag is absent. For
// "<ide><nNF>123</nNF></ide>" with "<nNF", a=5, inicio=5+4+1=10, "</nNF" is found at 13, and the
// result is "123".
std::string ValorTagXML(const std::string& texto, const std::string& abertura) {
  if (abertura.empty()) return "";
  const std::string fechamento = abertura.substr(0, 1) + "/" + abertura.substr(1);
  const auto a = texto.find(abertura);
  if (a == std::string::npos) return "";
  // The +1 skips the one character assumed to close the opening tag, normally ">".
  const auto inicio = a + abertura.size() + 1;
  // A tag ending exactly at the end of the text would otherwise put the start past the end, and
  // substr would throw.
  if (inicio > texto.size()) return "";
  const auto b = texto.find(fechamento, inicio);
  return texto.substr(inicio, b == std::string::npos ? std::string::npos : b - inicio);
}

// The zone offset after the time is dropped and the "T" becomes a blank.
std::string DataEmissaoNota(const std::string& emissao) {
  // Turns an XML date-time such as "2024-03-05T10:20:30-03:00" into "2024-03-05 10:20:30": the
  // last '-' or '+' (index 19) lies after the 'T' (index 10), so the offset is cut, and then the
  // 'T' becomes a blank. A date with no 'T' is returned unchanged.
  std::string data = emissao;
  const auto t = data.find('T');
  const auto zona = data.find_last_of("-+");
  // The zona > t test keeps the date's own hyphens when the time has no offset, since the last '-'
  // then falls before the 'T'.
  if (t != std::string::npos && zona != std::string::npos && zona > t) data.erase(zona);
  if (t != std::string::npos) data[t] = ' ';
  return data;
}

namespace {

// The selections' common end: the optional collection, the order, the date window.
void FechaSelecao(db::TJovQuery& query, const std::string& colecao, rtl::TDateTime inicio) {
  // Must run after the caller's WHERE lines: the collection condition has to go before ORDER BY,
  // which closes the statement. The date parameter is the start date's day, at midnight, less five
  // days, so a start of day D at 14:00 selects from day D−5 at 00:00.
  const bool comColecao = !rtl::Trim(colecao).empty();
  if (comColecao) query.SQL().Add("AND PED.COLECAO = :COLECAO");
  query.SQL().Add("ORDER BY PED.NUMERO");
  if (comColecao) query.ParamByName("COLECAO").SetAsString(colecao);
  query.ParamByName("DATA").SetAsDate(rtl::IncDay(rtl::DateOf(inicio), -5));
  query.Open();
}

}  // namespace

// Runs only when tracking export is on, and then always returns true. Status reports go first and
// invoices second, both on one session and one reused query. Each selection that cannot be opened
// only logs its error and skips its loop.
bool TMagazord::GravaRetorno() {
  if (!FbExpRastreamento) return true;
  RegistraLog("Inicio da atualização do status/vincular a nota no pedido da API", "I");
  {
    SessaoRest sessao(Rest());
    auto query = NovaQuery();
    if (AbreSQLPedidosPagos(*query))
      // A status not accepted keeps its order's date in the window: sent again next pass.
      for (query->First(); !query->Eof(); query->Next())
        if (!EnviaStatus(sessao, *query))
          MantemNaJanela(query->FieldByName("DT_EMISSAO").AsDateTime());
    // This selection takes rows marked "IMP" as well as unmarked ones, so an invoiced order gets
    // its invoice sent even if it never got status 5.
    if (AbreSQLPedidosFaturados(*query))
      for (query->First(); !query->Eof(); query->Next()) EnviaNota(sessao, *query);
  }
  RegistraLog("Fim da atualização do status/vincular a nota no pedido da API", "I");
  return true;
}

// Orders of the store without an NF-e, not reported yet.
bool TMagazord::AbreSQLPedidosPagos(db::TJovQuery& query) {
  // The LEFT JOIN with CHAVE_NFE IS NULL also picks orders that have no NOTA row at all. An empty
  // or NULL RASTREIO_ECOM means nothing has been reported for the order yet.
  try {
    query.Close();
    auto& sql = query.SQL();
    sql.Clear();
    sql.Add("SELECT PED.PED_CLI, PED.NUMERO, PED.DT_EMISSAO ");
    sql.Add("FROM " + DBLocal("PEDIDO") + " PED ");
    sql.Add("LEFT JOIN " + DBLocal("NOTA") + " NOTA ON PED.NOTA = NOTA.FATURA");
    sql.Add(kPedidoDaLoja);
    sql.Add("AND PED.DT_EMISSAO >= :DATA");
    sql.Add("AND NOTA.CHAVE_NFE IS NULL");
    sql.Add("AND COALESCE(PED.RASTREIO_ECOM,'') = ''");
    FechaSelecao(query, plataformas::ColecaoPadrao(FDadosPadraoPed), FDataInicial);
    return true;
  } catch (const std::exception& e) {
    RegistraLog(std::string("Não foi possível abrir SQL dos pedidos pagos. Exceção ") + e.what(),
                "E");
    return false;
  }
}

// Orders of the store with an NF-e not cancelled, whose invoice was not sent yet.
bool TMagazord::AbreSQLPedidosFaturados(db::TJovQuery& query) {
  // The INNER JOIN needs an invoice row. The window is measured from the invoice's emission date,
  // not the order's. A missing NOTA_XML row gives an empty XML, so the number and date sent are
  // empty.
  try {
    query.Close();
    auto& sql = query.SQL();
    sql.Clear();
    sql.Add("SELECT PED.PED_CLI, NOTA.FATURA, ");
    sql.Add("NOTA.CHAVE_NFE, PED.NUMERO, NOTA.DT_EMISSAO, NOTA.SERIE, NOTA.VALOR, ");
    sql.Add("PED.RASTREIO_ECOM, NOTA_XML.XML AS XML_NOTA, PED.FRETE ");
    sql.Add("FROM " + DBLocal("PEDIDO") + " PED ");
    sql.Add("INNER JOIN " + DBLocal("NOTA") + " NOTA ON PED.NOTA = NOTA.FATURA");
    sql.Add("LEFT JOIN " + DBLocal("NOTA_XML") + " NOTA_XML ON (NOTA.CHAVE_NFE = NOTA_XML.CHAVE)");
    sql.Add(kPedidoDaLoja);
    // IMPRESSO 'C' marks a cancelled invoice, whose order is left out.
    sql.Add("AND NOTA.IMPRESSO <> 'C'");
    sql.Add("AND NOTA.DT_EMISSAO >= :DATA");
    sql.Add("AND NOTA.CHAVE_NFE IS NOT NULL");
    sql.Add("AND (PED.RASTREIO_ECOM = 'IMP' OR (COALESCE(PED.RASTREIO_ECOM,'') = ''))");
    FechaSelecao(query, plataformas::ColecaoPadrao(FDadosPadraoPed), FDataInicial);
    return true;
  } catch (const std::exception& e) {
    RegistraLog(std::string("Não foi possível abrir SQL dos pedidos pagos. Exceção ") + e.what(),
                "E");
    return false;
  }
}

// One order to status 5 ("Aprovado e Integrado"); false when it was not accepted. Whatever
// fails is reported for this order alone, which is offered again at the next pass.
bool TMagazord::EnviaStatus(SessaoRest& sessao, db::TJovQuery& query) {
  // An order with no store code returns true, so its date is not kept in the window.
  const std::string site = PedidoSite(query);
  if (site.empty()) return true;
  const std::string numero = query.FieldByName("NUMERO").AsString();
  const Falha falha{
      .chave = site,
      .evento = "Status do Pedido",
      .log = "Não foi possível atualizar o status do pedido " + site +
             " para Aprovado e Integrado na API.",
      .descricao =
          "Nao foi possivel atualizar o status do pedido para Aprovado e Integrado na API.",
      .dump = "StatusPedido_" + site};
  try {
    net::Json corpo;
    corpo["situacao"] = 5;
    // Only a 201 counts as accepted; any other answer returns false before the order is marked.
    if (!Requisita(
            sessao, net::HttpMethod::Put, Efeito::Atualizacao,
            plataformas::Recurso("/v2/site/pedido/{codigo}/situacao").Segmento("codigo", site),
            &corpo, {201}, falha))
      return false;
    Sucesso("Atualizado o status do pedido API" + site + " para Aprovado e Integrado na API.", site,
            "Status do Pedido", "Atualizado o status do pedido para Aprovado e Integrado na API.");
    // "IMP" takes the order out of the paid selection, so status 5 is sent only once.
    AtualizaStatusPedido(numero, "IMP");
    return true;
  } catch (const std::exception& e) {
    FalhaExcecao(sessao, falha, e.what());
    return false;
  }
}

// One order's invoice with status 6; reported for this order alone when anything fails.
void TMagazord::EnviaNota(SessaoRest& sessao, db::TJovQuery& query) {
  const std::string site = PedidoSite(query);
  if (site.empty()) return;
  const std::string numero = query.FieldByName("NUMERO").AsString();
  const std::string fatura = query.FieldByName("FATURA").AsString();
  const std::string texto =
      "a nota " + fatura + " pedido ERP " + numero + " ao pedido " + site + " na API.";
  const Falha falha{.chave = fatura,
                    .evento = "Envio de Nota",
                    .log = "Não foi possível associar " + texto,
                    .descricao = "Nao foi possivel associar a nota ao pedido ERP " + numero +
                                 " ao pedido " + site + " na API.",
                    .dump = "EnvioNota_" + fatura};
  try {
    // Line breaks are removed and the text goes through TiraBarras before the tags are read. The
    // number is taken from nNF and the date from dhEmi, both inside the ide block.
    const std::string xml = integracao::TiraBarras(
        rtl::StringReplace(query.FieldByName("XML_NOTA").AsString(), "\r\n", "", true));
    const std::string ide = ValorTagXML(xml, "<ide");
    net::Json nota;
    nota["numero"] = ValorTagXML(ide, "<nNF");
    nota["serie"] = query.FieldByName("SERIE").AsString();
    nota["chave"] = query.FieldByName("CHAVE_NFE").AsString();
    nota["valorFrete"] = query.FieldByName("FRETE").AsFloat();
    nota["valor"] = query.FieldByName("VALOR").AsFloat();
    nota["situacao"] = 3;
    nota["tipo"] = 1;
    nota["xml"] = xml;
    nota["data"] = DataEmissaoNota(ValorTagXML(ide, "<dhEmi"));
    nota["notificaTransportadora"] = true;
    net::Json corpo;
    corpo["situacao"] = 6;
    corpo["notaFiscal"] = net::Json::array({nota});
    const Criacao registro{fatura, "Envio de Nota", "A nota " + fatura + " do pedido " + site};
    // An invoice already recorded as created under this key and event is not posted a second time.
    if (CriadoSemIdAntes(registro.chave, registro.evento, registro.nome)) return;
    if (Cria(sessao, net::HttpMethod::Post,
             plataformas::Recurso("/v2/site/pedido/{codigo}/notaFiscal").Segmento("codigo", site),
             &corpo, {201}, falha, registro) != Resultado::Aceito)
      return;
    Sucesso("Associado " + texto, fatura, "Envio de Nota",
            "Atualizado o status do pedido para Aprovado e Integrado na API.");
    // "FAT" is written through GravaCriacao only after the store accepted the invoice. That mark
    // takes the order out of the invoiced selection, which only accepts "IMP" or unmarked rows.
    GravaCriacao(registro, [&] { AtualizaStatusPedido(numero, "FAT"); });
  } catch (const std::exception& e) {
    FalhaExcecao(sessao, falha, e.what());
  }
}
