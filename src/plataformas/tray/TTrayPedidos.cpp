// The store's orders: read 50 a page, known orders released or cancelled by their store
// status, and each new order mapped whole with its customer, addresses, complete order and
// items.
#include <cmath>
#include <exception>
#include <stdexcept>

#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/Paginacao.h"
#include "plataformas/tray/TTray.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using integracao::LeValorJSON;
using plataformas::Falha;
using plataformas::LinhaCDS;
using plataformas::PedidoMapeado;
using plataformas::Recurso;
using plataformas::SessaoRest;

namespace {

const char* const kTray = "Tray";
// Event name for the import's log entries: CarregaCDS, FalhaPedido, TrataConhecido and
// LePedidoCompleto all write under it.
const char* const kImporta = "Importacao de Pedidos";

// Store texts reach the ERP upper-cased.
std::string Texto(const JsonNode& no, std::string_view caminho) {
  return LeCampoJSON(no, caminho, true);
}

std::string Nome(std::string_view texto) {
  // Accents go before the case changes, so "Cartão de Crédito" becomes "CARTAO DE CREDITO" and the
  // payment checks below can match plain ASCII words.
  return rtl::UpperCase(integracao::TiraAcentos(texto));
}

bool Contem(std::string_view texto, std::string_view parte) {
  // A substring test, not equality: a status of "CANCELADO AUT" counts as cancelled.
  return texto.find(parte) != std::string_view::npos;
}

// "30 60 90 120150...": 30 days per instalment, each written in at least 3 characters.
std::string Parcelas(int quantas) {
  std::string pgto;
  for (int i = 1; i <= quantas; ++i) {
    std::string dias = std::to_string(30 * i);
    if (dias.size() < 3) dias.append(3 - dias.size(), ' ');
    pgto += dias;
  }
  // For 4 instalments this gives "30 " "60 " "90 " "120", which is "30 60 90 120"; with 0, as from
  // an installment of "0" or text that is not a number, the loop adds nothing and the term is "0".
  return pgto.empty() ? "0" : pgto;
}

void AcrescentaObs(LinhaCDS& cabecalho, const std::string& texto) {
  const std::string atual = cabecalho.TextoDe("OBS");
  // Texts are joined with CRLF in the order they are added: the customer note first, then each
  // gift wrap.
  cabecalho.Texto("OBS", atual.empty() ? texto : atual + "\r\n" + texto);
}

}  // namespace

std::string TTray::ChavePedido(const JsonNode& pedido) const {
  // The same "EC" form is written to PED_CLI by LeCabecalho and looked up by TrataConhecido, so an
  // imported order is found as known on the next pass.
  return "EC" + LeCampoJSON(pedido, "id");
}

bool TTray::BuscaDados() {
  FPedidosLidos.clear();
  try {
    SessaoRest sessao(Rest());
    Recurso base("/orders");
    if (!rtl::Trim(FStatusPed).empty()) base.Consulta("status", FStatusPed);
    // The window reaches ten days back from FDataInicial. Orders already imported come back in it
    // and are handled by TrataConhecido rather than imported again.
    base.Consulta("modified", rtl::FormatDateTime("yyyy-mm-dd", FDataInicial - 10));
    // As the tests show, pages are asked with page=1,2,… and limit=50, and a page holding fewer
    // than 50 orders ends the reading.
    plataformas::PaginacaoOffset paginas(base, 50, "page", "limit", true);
    const Falha falha{.evento = "Busca de Pedidos",
                      .descricao = "Nao foi possivel buscar os pedidos na API."};
    return LePaginas(
        sessao, paginas, [](const JsonNode& raiz) { return raiz["Orders"]; }, falha, FPedidosLidos);
  } catch (const std::exception& e) {
    GravaLogIntegracao(
        "", kTray, "Busca de Pedidos",
        std::string("Nao foi possivel buscar os pedidos na API. Excecao: ") + e.what(), 1);
    return false;
  }
}

bool TTray::CarregaCDS() {
  // With nothing read, no dataset is opened and the pass counts as done.
  if (FPedidosLidos.empty()) return true;
  std::string ultimo;
  try {
    // Read once per pass; LeItens uses it to choose between product_id and variant_id.
    sParamPRO100 = BuscaParametro("PRO", 100);
    AbreDatasetsPedidos();
    std::vector<plataformas::ItemLido> novos;
    for (const plataformas::ItemLido& item : FPedidosLidos) {
      const JsonNode pedido = item.no["Order"];
      // Each page entry wraps its order under "Order"; an entry without that object is skipped
      // without a log.
      if (!pedido.IsObject()) continue;
      // Kept outside the inner try so that the outer handler can name the last order reached.
      ultimo = LeCampoJSON(pedido, "id");
      try {
        // The try is per order: an order that throws here is reported through FalhaPedido and the
        // loop goes on with the next one.
        if (!TrataConhecido(pedido)) novos.push_back({pedido, item.pagina});
      } catch (const std::exception& e) {
        FalhaPedido({pedido, item.pagina}, ultimo, e.what());
      }
    }
    FPedidosLidos.clear();
    // Only the orders that TrataConhecido left as new reach ImportaPedidos; the list is emptied
    // first, so a later call starts clean.
    return ImportaPedidos(novos);
  } catch (const std::exception& e) {
    GravaLogIntegracao(ultimo, kTray, kImporta,
                       std::string("Nao foi possivel fazer a importacao dos dados do pedido da "
                                   "API. Excecao: ") +
                           e.what(),
                       1);
    return false;
  }
}

void TTray::FalhaPedido(const plataformas::ItemLido& pedido, const std::string&,
                        const std::string& motivo) {
  // FSilencioso is set by LeCliente or LeCabecalho just before they throw, once the failure is
  // logged. It is consumed here so that only that one order stays quiet; MapeiaPedido also clears
  // it at its start.
  if (FSilencioso) {  // already reported where it failed
    FSilencioso = false;
    return;
  }
  GravaFalhaUmaVez(LeCampoJSON(pedido.no, "id"), kTray, kImporta,
                   "Nao foi possivel buscar o pedido da pagina " + std::to_string(pedido.pagina) +
                       ". Excecao: " + motivo);
}

// An order the ERP holds, or one the store cancelled: never imported; the ERP order is
// released or cancelled as its store status says. False: a new order to import.
bool TTray::TrataConhecido(const JsonNode& pedido) {
  const std::string id = LeCampoJSON(pedido, "id");
  const std::string status = Texto(pedido, "status");
  const std::string numero = rtl::Trim(BuscaNumeroPedido("EC" + id));
  // Worked cases: an unknown order not cancelled returns false and is imported; an unknown order
  // that is cancelled returns true and is never fetched (EC1003 in the test).
  if (numero.empty() && !Contem(status, "CANCELADO")) return false;
  if (numero.empty()) return true;
  // A known order is released only while FINANCEIRO is "0". One already at "1" (EC503) is left
  // alone, and any other store status changes nothing.
  if (Contem(status, "A ENVIAR")) {
    if (VerificaFinanceiroPedido(numero, "0")) LiberaFinanceiro(numero);
  } else if (Contem(status, "CANCELADO")) {
    // A cancelled order with FINANCEIRO "0" is cancelled in the ERP. One at "1" is only logged
    // against the ERP number, and any other value does nothing.
    if (VerificaFinanceiroPedido(numero, "0"))
      CancelaPedido(numero);
    else if (VerificaFinanceiroPedido(numero, "1"))
      GravaLogIntegracao(numero, kTray, kImporta,
                         "O pedido do ERP (PED_CLI " + id +
                             ") não pode ser cancelado no ERP porque o mesmo já está liberado no "
                             "financeiro.",
                         1);
  }
  return true;
}

std::string TTray::BuscaNumeroPedido(const std::string& chave) {
  auto query = NovaQuery();
  query->SQL().Add("SELECT NUMERO FROM " + DBLocal("PEDIDO"));
  query->SQL().Add("WHERE PED_CLI = :PED_CLI");
  query->ParamByName("PED_CLI").SetAsString(chave);
  query->Open();
  // A blank result means no order; with more than one match, the first row the query returns is
  // used.
  return query->Eof() ? "" : query->FieldByName("NUMERO").AsString();
}

bool TTray::VerificaFinanceiroPedido(const std::string& numero, const std::string& valor) {
  auto query = NovaQuery();
  query->SQL().Add("SELECT FINANCEIRO FROM " + DBLocal("PEDIDO"));
  query->SQL().Add("WHERE NUMERO = :NUMERO");
  query->ParamByName("NUMERO").SetAsString(numero);
  query->Open();
  const std::string financeiro = query->Eof() ? "" : query->FieldByName("FINANCEIRO").AsString();
  // An exact string compare: an order that is missing gives "", which matches neither "0" nor "1".
  return financeiro == valor;
}

// The object `membro` of a reply that must come with 200; nil (reported) otherwise.
JsonNode TTray::BuscaObjeto(const Recurso& recurso, const std::string& membro, const Falha& falha) {
  // Each call opens its own session, so a refreshed token in Rest() is used for every customer and
  // address read.
  SessaoRest sessao(Rest());
  if (!Requisita(sessao, net::HttpMethod::Get, recurso, nullptr, {200}, falha)) return {};
  const JsonNode objeto = sessao.JsonRetorno()[membro];
  // A 200 reply whose root, or whose member, is not an object is reported through FalhaExcecao.
  // The caller gets the same empty node as for a failed request and tests it with IsObject.
  if (!sessao.JsonRetorno().IsObject() || !objeto.IsObject()) {
    FalhaExcecao(sessao, falha, "A resposta não traz o objeto " + membro);
    return {};
  }
  return objeto;
}

PedidoMapeado TTray::MapeiaPedido(const JsonNode& pedido) {
  // desconto collects the customer's discount in LeCliente and then the order's discounts in
  // LeCabecalho. The customer comes first, so a customer failure stops the order before the
  // complete order is requested.
  FSilencioso = false;
  PedidoMapeado p;
  p.chave = LeCampoJSON(pedido, "id");
  double desconto = 0;
  LeCliente(pedido, p, desconto);
  LeCabecalho(pedido, desconto, p);
  return p;
}

void TTray::LeCliente(const JsonNode& pedido, PedidoMapeado& p, double& desconto) {
  // With no customer_id, "0" is used and /customers/0 is asked.
  const std::string idCliente = LeCampoJSON(pedido, "customer_id", false, "0");
  const JsonNode cliente =
      BuscaObjeto(Recurso("/customers/{id}").Segmento("id", idCliente), "Customer",
                  {.chave = idCliente,
                   .evento = "Busca de Cliente",
                   .log = "Não foi possível buscar o cliente " + idCliente + " na API.",
                   .descricao = "Nao foi possivel buscar o Cliente.",
                   .umaVez = true});
  std::string documento = cliente.IsObject() ? Texto(cliente, "cnpj") : "";
  // The CNPJ is preferred and the CPF is the fallback; a value made only of spaces counts as
  // missing.
  if (rtl::Trim(documento).empty() && cliente.IsObject()) documento = Texto(cliente, "cpf");
  if (rtl::Trim(documento).empty()) {
    // Without a customer (reported where it failed) or a document the order waits.
    FSilencioso = true;
    // A missing customer was already logged by BuscaObjeto. A customer with no document writes no
    // log at all: the test sees only two events.
    throw std::runtime_error("Pedido sem cliente");
  }
  LinhaCDS& c = p.cliente;
  c.Texto("CNPJ", documento);
  c.Texto("NOME", Texto(cliente, "name"));
  c.Texto("FANTASIA", Texto(cliente, "nickname"));
  c.Texto("EMAIL", LeCampoJSON(cliente, "email"));
  c.Texto("TELEFONE", LeCampoJSON(cliente, "cellphone"));
  c.Texto("FAX", LeCampoJSON(cliente, "phone"));
  desconto += LeValorJSON(cliente, "discount");
  LeEnderecos(cliente, documento, p);

  // Cleared first, so that payment forms other than boleto, card or PIX leave HISTORICO empty. The
  // checks run in order and the first match wins.
  c.Texto("HISTORICO", "");
  const std::string forma = Nome(LeCampoJSON(pedido, "payment_form"));
  if (Contem(forma, "BOLETO"))
    c.Texto("HISTORICO", HistoricoMoeda("2", ""));
  else if (Contem(forma, "CARTAO"))
    c.Texto("HISTORICO", HistoricoMoeda("3", ""));
  else if (Contem(forma, "PIX"))
    c.Texto("HISTORICO", HistoricoMoeda("0", "PX"));
}

void TTray::LeEnderecos(const JsonNode& cliente, const std::string& documento, PedidoMapeado& p) {
  LinhaCDS& c = p.cliente;
  const JsonNode lista = cliente["CustomerAddress"];
  // Every listed address is fetched before its active flag is read, so even an inactive address
  // that cannot be read holds the order.
  for (std::size_t i = 0; i < lista.Count(); ++i) {
    const std::string id = LeCampoJSON(lista[i], "id");
    const JsonNode e =
        BuscaObjeto(Recurso("/customers/addresses/{id}").Segmento("id", id), "CustomerAddress",
                    {.chave = documento,
                     .evento = "Busca de Endereco do Cliente",
                     .descricao = "Nao foi possivel buscar o Endereco do Cliente.",
                     .umaVez = true});
    // An address that could not be read holds the order (reported where it failed).
    if (!e.IsObject())
      throw plataformas::PedidoReportado("Endereco do cliente " + rtl::ValueExcerpt(id));
    if (rtl::Trim(LeCampoJSON(e, "active")) != "1") continue;
    const std::string tipo = rtl::Trim(LeCampoJSON(e, "type"));
    // The hyphen is dropped: "01234-567" becomes "01234567".
    const std::string cep = rtl::StringReplace(Texto(e, "zip_code"), "-", "");
    // Type "1" fills the main address and copies it into delivery and billing; type "0" fills
    // billing only. Later addresses overwrite earlier ones, so a type "0" after a type "1"
    // replaces the billing address.
    if (tipo == "1") {
      c.Texto("ENDERECO", Texto(e, "address"));
      c.Texto("BAIRRO", Texto(e, "neighborhood"));
      c.Texto("COMPLEMENTO", Texto(e, "complement"));
      c.Texto("NUM_END", Texto(e, "number"));
      c.Texto("CEP", cep);
      for (const char* sufixo : {"_ENT", "_COB"}) {
        c.Texto(std::string("END") + sufixo, c.TextoDe("ENDERECO"));
        c.Texto(std::string("BAIRRO") + sufixo, c.TextoDe("BAIRRO"));
        c.Texto(std::string("NUM") + sufixo, c.TextoDe("NUM_END"));
        c.Texto(std::string("CEP") + sufixo, cep);
      }
    } else if (tipo == "0") {
      c.Texto("END_COB", Texto(e, "address"));
      c.Texto("BAIRRO_COB", Texto(e, "neighborhood"));
      c.Texto("NUM_COB", Texto(e, "number"));
      c.Texto("CEP_COB", cep);
    } else {
      continue;
    }
    // Only active addresses of type "0" or "1" add their CEP, city and state; other types leave by
    // the continue above.
    p.ceps.push_back({rtl::Trim(cep), Texto(e, "city"), Texto(e, "state")});
  }
}

void TTray::LeCabecalho(const JsonNode& pedido, double desconto, PedidoMapeado& p) {
  const std::string& id = p.chave;
  LinhaCDS& h = p.pedido;
  const rtl::TDateTime data = integracao::DataISO(LeCampoJSON(pedido, "date"));
  h.Data("DTDIGITA", data);
  h.Data("DT_EMISSAO", data);
  h.Data("ENTREGA", data);
  h.Texto("PED_CLI", "EC" + id);
  h.Numero("FRETE", LeValorJSON(pedido, "shipment_value"));
  h.Texto("CIF", "1");
  if (!LeCampoJSON(pedido, "discount_coupon").empty())
    desconto += LeValorJSON(pedido, "coupon.discount");
  const double taxa = LeValorJSON(pedido, "payment_method_rate");
  // A negative payment rate counts as a discount (-3 adds 3); a positive rate is ignored.
  if (taxa < 0) desconto += std::fabs(taxa);
  desconto += LeValorJSON(pedido, "discount");
  h.Numero("VLR_DESC", desconto);
  h.Texto("TAB_TRANS", "");
  const std::string envio = LeCampoJSON(pedido, "shipment");
  if (!envio.empty()) {
    const std::string idEnvio = FLstFormaEnvio.Procura(envio);
    // The shipment name is matched against the store's shipping forms, ignoring accents and case.
    // Its id is kept only when the ERP has that carrier; otherwise TAB_TRANS stays "".
    if (!idEnvio.empty() && ExisteTransportadora(idEnvio)) h.Texto("TAB_TRANS", idEnvio);
  }

  // The complete order: without it the order is not whole, and waits for the next pass.
  SessaoRest sessao(Rest());
  const Falha falha{.chave = id,
                    .evento = "Busca de Pedido",
                    .log = "Não foi possível buscar o pedido " + id + " completo na API.",
                    .descricao = "Nao foi possivel buscar o Pedido.",
                    .umaVez = true};
  // The failure is logged once by Requisita through the umaVez Falha, so the throw is silent and
  // the order waits for the next pass.
  if (!Requisita(sessao, net::HttpMethod::Get, Recurso("/orders/{id}/complete").Segmento("id", id),
                 nullptr, {200}, falha)) {
    FSilencioso = true;
    throw std::runtime_error("Pedido completo nao lido");
  }
  const JsonNode raiz = sessao.JsonRetorno();
  const JsonNode completo = raiz["Order"];
  if (!raiz.IsObject() || !completo.IsObject()) {
    FalhaExcecao(sessao, falha, "A resposta não traz o objeto Order");
    FSilencioso = true;
    throw std::runtime_error("Pedido completo nao lido");
  }
  LePedidoCompleto(completo, h);
  const JsonNode extensoes = raiz["Extensions"];
  // The serialized Extensions are searched before GiftWrap is read. FloatToStr follows the locale:
  // the test expects 4.50 to become "4,5".
  if (extensoes.IsObject() && Contem(extensoes.Value().dump(), "\"GiftWrap")) {
    const JsonNode embalagens = extensoes["GiftWrap"];
    for (std::size_t i = 0; i < embalagens.Count(); ++i)
      AcrescentaObs(h, "Descrição da Embalagem: " + Nome(LeCampoJSON(embalagens[i], "name")) +
                           "\r\nPreço da Embalagem: R$" +
                           rtl::FloatToStr(LeValorJSON(embalagens[i], "price")));
  }
  // Items come last. An unknown product throws there, and the whole PedidoMapeado is dropped with
  // it.
  LeItens(completo, p.itens);
}

void TTray::LePedidoCompleto(const JsonNode& completo, LinhaCDS& h) {
  std::string pgto = "0";
  const std::string metodo = Nome(LeCampoJSON(completo, "payment_method"));
  const std::string parcelas = rtl::Trim(LeCampoJSON(completo, "installment"));
  // A card with installment "0" gets Parcelas(0), which is "0". The padded terms "14 " and "30 "
  // keep the three-character width that Parcelas uses. PIX and other methods stay "0".
  if (Contem(metodo, "CARTAO") && !parcelas.empty())
    pgto = Parcelas(rtl::StrToIntDef(parcelas, 0));
  else if (Contem(metodo, "BOLETO"))
    pgto = FVencBoleto.empty() ? "14 " : FVencBoleto;
  else if (Contem(metodo, "AUXILIO"))
    pgto = "30 ";
  h.Texto("PGTO", pgto);

  const std::string nota = Texto(completo, "customer_note");
  if (!nota.empty()) AcrescentaObs(h, "Observações do Cliente: " + nota);

  h.Texto("CODREP", "");
  const JsonNode marketplace = completo["MarketplaceOrder"];
  // Only the first marketplace order is read. A document with no representative in the ERP is
  // logged and leaves CODREP "".
  if (marketplace.IsArray() && marketplace.Count() > 0) {
    const std::string documento =
        rtl::Trim(LeCampoJSON(marketplace[0], "MarketplaceOrder.marketplace_document"));
    if (!documento.empty()) {
      const std::string codRep = BuscaCodigoRepresentante(documento);
      h.Texto("CODREP", codRep);
      if (codRep.empty())
        GravaLogIntegracao(documento, kTray, kImporta,
                           "Nao foi possivel encontrar o codigo do representante no ERP.", 1);
    }
  }
  h.Texto("ID_TRANSACAO", "");
  const JsonNode transacoes = completo["OrderTransactions"];
  if (transacoes.IsArray() && transacoes.Count() > 0)
    h.Texto("ID_TRANSACAO", LeCampoJSON(transacoes[0], "transaction_id"));
}

// Every item, or the order is not imported: an unknown item holds the order, reported once,
// until the ERP knows it.
void TTray::LeItens(const JsonNode& completo, std::vector<LinhaCDS>& itens) {
  const JsonNode vendidos = completo["ProductsSold"];
  for (std::size_t i = 0; i < vendidos.Count(); ++i) {
    const JsonNode item = vendidos[i]["ProductsSold"];
    if (!item.IsObject()) continue;
    std::string codigo, cor = "0", tam = "0", chave;
    bool achado = false;
    if (FbExpProdutos) {
      // With product export on, the store ids are stored in the ERP: PRO 100 set to "0" matches
      // products by product_id, and any other value matches by variant_id. ItemPorIdEcom fills the
      // code, colour and size.
      chave = rtl::Trim(LeCampoJSON(item, sParamPRO100 == "0" ? "product_id" : "variant_id"));
      achado = BuscaProdutoERP(chave, codigo, cor, tam);
    } else {
      // Otherwise the store reference is the ERP code itself, and colour and size stay "0".
      chave = codigo = rtl::Trim(Texto(item, "reference"));
      achado = ExisteProduto(codigo);
    }
    // One unknown item throws PedidoIgnorado, so none of the order's items are written; the order
    // is tried again each pass until the ERP knows the product.
    if (!achado)
      throw plataformas::PedidoIgnorado("produto " + rtl::ValueExcerpt(chave) +
                                        " da API não encontrado no ERP");
    LinhaCDS& linha = itens.emplace_back();
    linha.Texto("CODIGO", codigo);
    linha.Texto("COR", cor);
    linha.Texto("TAM", tam);
    linha.Numero("QTDE", LeValorJSON(item, "quantity"));
    linha.Numero("PRECO_ORIG", LeValorJSON(item, "original_price"));
    linha.Numero("PRECO", LeValorJSON(item, "price"));
  }
}

bool TTray::BuscaProdutoERP(const std::string& id, std::string& codigo, std::string& cor,
                            std::string& tam) {
  return ItemPorIdEcom(id, codigo, cor, tam);
}
