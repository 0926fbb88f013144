// The orders of the period: one request, then each order the ERP does not hold mapped with
// its customer, header and items, whole or not at all.
#include "plataformas/inovasse/TInovasse.h"

#include <algorithm>
#include <exception>

#include "integracao/ConsultaSQL.h"
#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/LeituraJson.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using integracao::LeValorJSON;
using plataformas::LinhaCDS;
using plataformas::PedidoMapeado;
using plataformas::SessaoRest;

namespace {

// Name given to the base connector and used as the platform on every event and failure record.
const char* const kPlataforma = "Inovasse";
const char* const kImportacao = "Importacao de Pedidos";
// Pause, in milliseconds, that ConectaEndereco gives its session through Rest.
constexpr int kPausaPedidos = 300;

// Every field of the order, customer and items is read through this one form, except the e-mail
// and the payment form, which call LeCampoJSON with other arguments.
std::string Texto(const JsonNode& no, std::string_view membro) {
  return LeCampoJSON(no, membro, true);
}

// The reader's failure, with the text its event carries; an order held on purpose is
// reported by the kit as it is.
template <class Leitura>
void Le(const std::string& descricao, Leitura leitura) {
  // The PedidoIgnorado clause sits ahead of the general one, so such an exception leaves
  // unchanged. Any other std::exception is rethrown as an rtl::Exception whose text starts with
  // the description, so the order's failure names the part that broke.
  try {
    leitura();
  } catch (const plataformas::PedidoIgnorado&) {
    throw;
  } catch (const std::exception& e) {
    throw rtl::Exception(descricao + " Excecao: " + e.what());
  }
}

}  // namespace

// Blank conditions give "0". Otherwise each dash-separated part is padded with trailing spaces to
// three characters and the parts are joined: "30-60" gives "30 60 " and "120-7" gives "1207  ",
// since longer parts stay whole. An empty part, as in "30--60", becomes three spaces.
std::string PrazosInovasse(const std::string& condicoes) {
  const std::string texto = rtl::Trim(condicoes);
  if (texto.empty()) return "0";
  std::string pgto;
  std::size_t inicio = 0;
  for (;;) {
    const std::size_t traco = texto.find('-', inicio);
    // With no dash left the length is npos, which takes the rest of the text.
    std::string parte = texto.substr(inicio, traco == std::string::npos ? traco : traco - inicio);
    if (parte.size() < 3) parte.append(3 - parte.size(), ' ');
    pgto += parte;
    if (traco == std::string::npos) break;
    inicio = traco + 1;
  }
  return pgto;
}

TInovasse::TInovasse() : ConectorRest(kPlataforma) {}

TInovasse::~TInovasse() = default;

// The password goes in the bodies, never in the address; the session masks it.
plataformas::ConfiguracaoRest TInovasse::Rest(int pausaMs) const {
  plataformas::ConfiguracaoRest c = ConfiguracaoPadrao(nullptr);
  c.tokenValor = FSenha;
  c.pausa = std::chrono::milliseconds(pausaMs);
  return c;
}

RegrasGravacao TInovasse::Regras() const {
  RegrasGravacao r;
  r.comissoes = true;
  r.ordemPorLinha = true;
  return r;
}

// Every event goes through here, so the password is masked out of each description before logging;
// success is written as 0 and failure as 1.
void TInovasse::Evento(const std::string& chave, const std::string& evento,
                       const std::string& descricao, bool sucesso) {
  GravaLogIntegracao(chave, kPlataforma, evento, plataformas::Mascara(descricao, FSenha),
                     sucesso ? 0 : 1);
}

bool TInovasse::ConectaEndereco() {
  // Cleared first so a failed request leaves no earlier list for CarregaCDS, which then imports
  // nothing.
  FJSONLstPedidos.reset();
  SessaoRest sessao(Rest(kPausaPedidos));
  try {
    net::Json corpo;
    corpo["token"] = FSenha;
    // The period starts one day before the initial date and ends today, both sent as yyyy-mm-dd.
    corpo["from"] = rtl::FormatDateTime("yyyy-mm-dd", rtl::IncDay(FDataInicial, -1));
    corpo["to"] = rtl::FormatDateTime("yyyy-mm-dd", rtl::Date());
    sessao.Executa(net::HttpMethod::Post, "/v1/get_pedidos", &corpo);
    // A status other than 200 is reported with the reply's content and ends the pass before any
    // parsing.
    if (!sessao.StatusRetorno(200)) {
      Evento("", "Conecta API",
             "Nao foi possivel buscar os pedidos na API. Retorno: " + sessao.ConteudoRetorno(),
             false);
      return false;
    }
    const JsonNode raiz = sessao.JsonRetorno();
    // An error answer of the platform is an object with its `code`: the import fails on it.
    if (!raiz.IsArray() && !(raiz.IsObject() && !raiz["code"].IsNil()))
      throw rtl::Exception("A resposta não é uma lista JSON: " + sessao.TrechoRetorno());
    // Both a list and an error object with its code are kept, so CarregaCDS can report the error;
    // any other shape threw above and ends in the catch below.
    FJSONLstPedidos = raiz;
    return true;
  } catch (const std::exception& e) {
    // The local log line is masked here because RegistraLog does not go through Evento; the same
    // failure is also written as a "Conecta API" event.
    RegistraLog(
        plataformas::Mascara(
            std::string("Não foi possível buscar os pedidos na API. Exceção ") + e.what(), FSenha),
        "E");
    Evento("", "Conecta API", std::string("Nao foi possivel conectar na API. Excecao: ") + e.what(),
           false);
    return false;
  }
}

bool TInovasse::CarregaCDS() {
  try {
    // The order datasets are opened before the check, so they exist even when there is nothing to
    // import.
    AbreDatasetsPedidos();
    if (!FJSONLstPedidos) return true;
    const JsonNode& lista = *FJSONLstPedidos;
    // The platform's error answer, as an object or inside a list: the orders of the period
    // were not read.
    if (ErroNoCorpo(lista)) {
      // ConectaEndereco keeps only lists and objects with a code, so only the code checks of
      // ErroNoCorpo can fire here: an object with a code, or any list entry that has one.
      Evento("", kImportacao,
             "Nao foi possivel importar os pedidos. Retorno: " + net::JsonText(lista.Value()),
             false);
      return false;
    }
    std::vector<plataformas::ItemLido> pedidos;
    for (std::size_t i = 0; i < lista.Count(); ++i) pedidos.push_back({lista[i], 1});
    return ImportaPedidos(pedidos);
  } catch (const std::exception& e) {
    Evento(
        "", kImportacao,
        std::string("Nao foi possivel fazer a importacao dos dados da API. Excecao: ") + e.what(),
        false);
    return false;
  }
}

std::string TInovasse::ChavePedido(const JsonNode& pedido) const {
  // The same "EC_" form that LeDadosPedido writes into PED_CLI.
  return "EC_" + Texto(pedido, "number");
}

void TInovasse::FalhaPedido(const plataformas::ItemLido& pedido, const std::string&,
                            const std::string& motivo) {
  // The failure is recorded under the bare number, without the "EC_" prefix, and its reason is
  // masked like every event.
  GravaFalhaUmaVez(Texto(pedido.no, "number"), kPlataforma, kImportacao,
                   plataformas::Mascara(motivo, FSenha));
}

PedidoMapeado TInovasse::MapeiaPedido(const JsonNode& pedido) {
  PedidoMapeado p;
  // The key is set first because LeDadosPedido builds PED_CLI from it. The three readers then run
  // in order, and the first one to fail ends the mapping with its own description.
  p.chave = Texto(pedido, "number");
  Le("Nao foi possivel carregar o cliente do pedido " + p.chave + ".",
     [&] { LeClientePedido(pedido, p); });
  Le("Nao foi possivel carregar o pedido.", [&] { LeDadosPedido(pedido, p); });
  Le("Nao foi possivel carregar os itens do pedido.", [&] { LeItensPedido(pedido, p); });
  return p;
}

// An order without its customer is never given to another one.
void TInovasse::LeClientePedido(const JsonNode& pedido, PedidoMapeado& p) {
  const JsonNode cliente = pedido["customer"];
  if (!cliente.IsObject()) throw rtl::Exception("Pedido sem cliente");
  LinhaCDS& c = p.cliente;
  const std::string documento = Texto(cliente, "identityNumber");
  c.Texto("CNPJ", documento);
  // Only a document of exactly 11 characters, as read, is a person, with a name from first and
  // last names plus birth date and sex. Any other length is a company with its legal and trade
  // names.
  const bool pessoa = documento.size() == 11;
  if (pessoa) {
    c.Texto("NOME", Texto(cliente, "firstName") + " " + Texto(cliente, "lastName"));
  } else {
    c.Texto("NOME", Texto(cliente, "companyName"));
    c.Texto("FANTASIA", Texto(cliente, "tradeName"));
  }
  if (const JsonNode e = cliente["address"]; e.IsObject()) {
    c.Texto("ENDERECO", Texto(e, "street"));
    c.Texto("BAIRRO", Texto(e, "district"));
    c.Texto("COMPLEMENTO", Texto(e, "complement"));
    c.Texto("NUM_END", Texto(e, "number"));
    c.Texto("CEP", Texto(e, "postCode"));
    // Each address adds its postal code with city and state; entries with a blank code are dropped
    // at the end of this method.
    p.ceps.push_back({rtl::Trim(c.TextoDe("CEP")), Texto(e, "city"), Texto(e, "state")});
  }
  c.Texto("CODREP", Texto(pedido, "vendor"));
  if (const JsonNode e = cliente["address_delivery"]; e.IsObject()) {
    c.Texto("END_ENT", Texto(e, "street"));
    c.Texto("BAIRRO_ENT", Texto(e, "district"));
    c.Texto("NUM_ENT", Texto(e, "number"));
    c.Texto("CEP_ENT", Texto(e, "postCode"));
    p.ceps.push_back({rtl::Trim(c.TextoDe("CEP_ENT")), Texto(e, "city"), Texto(e, "state")});
  }
  c.Texto("EMAIL", LeCampoJSON(cliente, "email"));
  c.Texto("TELEFONE", Texto(cliente, "primaryPhone"));
  if (pessoa) {
    // No birth date stays empty rather than today.
    if (const std::string nascimento = Texto(cliente, "dateOfBirth");
        !rtl::Trim(nascimento).empty())
      c.Data("DT_NASC", integracao::DataISO(nascimento));
    // "1" is M; any other value, empty included, is F.
    c.Texto("SEXO", Texto(cliente, "gender") == "1" ? "M" : "F");
  }
  // Runs last, so blank codes from either address never reach the list.
  std::erase_if(p.ceps, [](const plataformas::CepMapeado& cep) { return cep.cep.empty(); });
}

void TInovasse::LeDadosPedido(const JsonNode& pedido, PedidoMapeado& p) {
  LinhaCDS& c = p.pedido;
  const rtl::TDateTime emissao = integracao::DataISO(Texto(pedido, "createdAt"));
  c.Data("DTDIGITA", emissao);
  c.Data("DT_EMISSAO", emissao);
  c.Texto("PED_CLI", "EC_" + p.chave);
  c.Texto("CODREP", Texto(pedido, "vendor"));
  c.Texto("OBS", Texto(pedido, "obs"));
  c.Texto("TAB_PRE", Texto(pedido, "priceTable"));
  c.Numero("PER_DESC", LeValorJSON(pedido, "promotionDiscount"));
  // A negative commission is written as 0, so "-5" gives 0.
  c.Numero("COM1", std::max(0.0, LeValorJSON(pedido, "commission")));
  const std::string alterado = Texto(pedido, "updatedAt");
  // Only a text shaped as year-month-day, with dashes at positions 4 and 7, sets the delivery and
  // invoice dates. The zero date "0000-00-00" falls back to the issue date, and an empty or other
  // text leaves both unset.
  if (alterado.size() >= 8 && alterado[4] == '-' && alterado[7] == '-') {
    const rtl::TDateTime entrega =
        alterado.starts_with("0000-00-00") ? emissao : integracao::DataISO(alterado);
    c.Data("ENTREGA", entrega);
    c.Data("DT_FATURA", entrega);
  }
  c.Texto("PGTO", PrazosInovasse(Texto(pedido, "paymentConditions")));
  // Cleared first, so a payment form outside the three below, or none, leaves the currency empty.
  c.Texto("MOEDA", "");
  if (!pedido["forma_pagamento"].IsNil()) {
    const std::string forma = rtl::Trim(LeCampoJSON(pedido, "forma_pagamento", true, "", true));
    // Each form maps to a MOEDA row by abbreviation and type: CC/3, AV/0, BL/2.
    if (forma == "CARTAO")
      c.Texto("MOEDA", BuscaMoeda("CC", "3"));
    else if (forma == "A VISTA (ANTECIPADO)")
      c.Texto("MOEDA", BuscaMoeda("AV", "0"));
    else if (forma == "BOLETO")
      c.Texto("MOEDA", BuscaMoeda("BL", "2"));
  }
}

std::string TInovasse::BuscaMoeda(const std::string& abrev, const std::string& tipo) {
  auto query = NovaQuery();
  integracao::DefineSQL(*query, {"SELECT MOEDA.CODMOE, MOEDA.ABREV, MOEDA.TIPO ",
                                 "FROM " + DBLocal("MOEDA") + " MOEDA ",
                                 "WHERE MOEDA.ABREV = :ABREV", "AND MOEDA.TIPO = :TIPO"});
  query->ParamByName("ABREV").SetAsString(abrev);
  query->ParamByName("TIPO").SetAsString(tipo);
  query->Open();
  // The first matching row's code; no row gives an empty code rather than an error.
  return query->Eof() ? "" : query->FieldByName("CODMOE").AsString();
}

void TInovasse::LeItensPedido(const JsonNode& pedido, PedidoMapeado& p) {
  const JsonNode itens = pedido["items"];
  for (std::size_t i = 0; i < itens.Count(); ++i) {
    const JsonNode item = itens[i];
    const JsonNode variante = item["variant"];
    const std::string produto =
        variante.IsObject() ? Texto(variante, "referenceCode") : Texto(item, "name");
    std::string codigo, cor, tam;
    integracao::SeparaCodigo(produto, codigo, cor, tam);
    // Checked before the row is appended, so a throw here fails the whole order through Le with
    // the items description.
    ConfereItem(produto, codigo, cor, tam);
    LinhaCDS& linha = p.itens.emplace_back();
    linha.Texto("CODIGO", codigo);
    linha.Texto("COR", cor);
    linha.Texto("TAM", tam);
    linha.Numero("QTDE", LeValorJSON(item, "quantity"));
    const double preco = LeValorJSON(item, "unitPrice");
    // The unit price fills both the original and the charged price.
    linha.Numero("PRECO_ORIG", preco);
    linha.Numero("PRECO", preco);

    const JsonNode envio = item["shippingAddress"];
    // Runs only with customer updates enabled and a shipping address object. It overwrites the
    // delivery, billing and main address of the customer, so with several items the last one
    // carrying an address wins.
    if (!FbAlteraClientes || !envio.IsObject()) continue;
    LinhaCDS& c = p.cliente;
    for (const char* coluna : {"END_ENT", "END_COB", "ENDERECO"})
      c.Texto(coluna, Texto(envio, "street"));
    for (const char* coluna : {"BAIRRO_ENT", "BAIRRO_COB", "BAIRRO"})
      c.Texto(coluna, Texto(envio, "district"));
    for (const char* coluna : {"NUM_ENT", "NUM_COB", "NUM_END"})
      c.Texto(coluna, Texto(envio, "number"));
    for (const char* coluna : {"CEP_ENT", "CEP_COB", "CEP"})
      c.Texto(coluna, Texto(envio, "postCode"));
    c.Texto("COMPLEMENTO", Texto(envio, "complement"));
    // Added after the blank-code filter of LeClientePedido, hence the check here.
    if (const std::string cep = rtl::Trim(c.TextoDe("CEP_ENT")); !cep.empty())
      p.ceps.push_back({cep, Texto(envio, "city"), Texto(envio, "state")});
  }
}

namespace {

// The platform's error text: its "code" with the message beside it.
std::optional<std::string> ErroInovasse(const JsonNode& no) {
  // Only a "code" marks an error. The text is the code, followed by a space and "message" (or
  // "msg") when one is present.
  const std::optional<std::string> codigo = plataformas::MembroDeErro(no, {"code"});
  if (!codigo) return std::nullopt;
  const std::optional<std::string> mensagem = plataformas::MembroDeErro(no, {"message", "msg"});
  return *codigo + (mensagem ? " " + *mensagem : "");
}

}  // namespace

// Every reply is JSON. An error answer carries a "code", alone ({"code": 401, ...}) or as
// the entry of a list ([{"code": 401, ...}]). A send is accepted when its reply's text
// names "status and no "Ref." (the row refused), and no status says error.
std::optional<std::string> TInovasse::ErroNoCorpo(const JsonNode& raiz) const {
  if (raiz.IsNil()) return std::string("a resposta não é JSON");
  if (raiz.IsArray()) {
    // In a list the first entry with a code is the error; a list without one, empty included, is
    // accepted.
    for (std::size_t i = 0; i < raiz.Count(); ++i)
      if (const std::optional<std::string> erro = ErroInovasse(raiz[i])) return erro;
    return std::nullopt;
  }
  // Any other scalar is accepted as it stands.
  if (!raiz.IsObject()) return std::nullopt;
  if (const std::optional<std::string> erro = ErroInovasse(raiz)) return erro;
  const std::string texto = net::JsonText(raiz.Value());
  // These checks search the serialised text, so any key or string value starting with "Ref."
  // refuses the send, and some key or string must begin with "status". StatusDeErro then judges
  // the status itself.
  if (texto.find("\"Ref.") != std::string::npos) return "a resposta recusa o item: " + texto;
  if (texto.find("\"status") == std::string::npos)
    return std::string("a resposta não traz o status");
  return plataformas::StatusDeErro(raiz);
}
