// Orders with their customers (from the ERP or fetched from the platform) and grade items,
// mapped for the client datasets.
#include <exception>
#include <utility>

#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/LeituraJson.h"
#include "plataformas/mercos/TMercos.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using integracao::LeValorJSON;
using plataformas::LinhaCDS;
using plataformas::Lista;
using plataformas::Maiusculo;
using plataformas::PedidoMapeado;

namespace {

// Removes only the first hyphen, on a copy: "12345-678" becomes "12345678", while "1-2-3" becomes
// "12-3".
std::string SemPrimeiroHifen(std::string texto) {
  const auto pos = texto.find('-');
  if (pos != std::string::npos) texto.erase(pos, 1);
  return texto;
}

// Days 1 and 7 are the weekend; ProximoDiaUtil's jumps (two days on from 7, one on from 1) treat 7
// as Saturday and 1 as Sunday.
bool FimDeSemana(rtl::TDateTime d) {
  const int dia = rtl::DayOfWeek(d);
  return dia == 1 || dia == 7;
}

}  // namespace

// Returns true without logging when nothing was read. Any exception from opening the datasets or
// importing becomes a logged false, and the read orders are cleared either way, so the next pass
// does not import the same list again.
bool TMercos::CarregaCDS() {
  if (FPedidosLidos.empty()) return true;
  RegistraLog("Inicio da importação dos dados na API", "I");
  bool resposta = true;
  try {
    AbreDatasetsPedidos();
    resposta = ImportaPedidos(FPedidosLidos);
  } catch (const std::exception& e) {
    RegistraLog(
        std::string("Não foi possível fazer a importação dos dados da API. Exceção ") + e.what(),
        "E");
    resposta = false;
  }
  FPedidosLidos.clear();
  RegistraLog("Fim da importação dos dados da API", "I");
  return resposta;
}

// The same key goes to p.chave, to the ART_CLI field and to the ExigeLista calls, so all of them
// name the order alike.
std::string TMercos::ChavePedido(const JsonNode& pedido) const {
  return "EC_" + Maiusculo(pedido, "id");
}

void TMercos::FalhaPedido(const plataformas::ItemLido& pedido, const std::string& chave,
                          const std::string& motivo) {
  ReportaFalhaPedido(chave,
                     "Não foi possível importar o pedido " +
                         LeCampoJSON(pedido.no, "numero", false, "0") + " da API. Exceção " +
                         motivo,
                     motivo);
}

// The client is read first, so an order whose client has no document throws PedidoIgnorado before
// the header's list checks and the items' ConfereItem calls run.
PedidoMapeado TMercos::MapeiaPedido(const JsonNode& pedido) {
  PedidoMapeado p;
  p.chave = ChavePedido(pedido);
  RegistraLog("Lendo Pedido " + LeCampoJSON(pedido, "numero", false, "0"), "I");
  LeCliente(pedido, p);
  if (rtl::Trim(p.cliente.TextoDe("CNPJ")).empty())
    throw plataformas::PedidoIgnorado("pedido sem documento do cliente");
  LeCabecalho(pedido, p.pedido);
  LeItens(pedido, p.itens);
  return p;
}

void TMercos::LeCliente(const JsonNode& pedido, PedidoMapeado& p) {
  // Digits only; ExisteCliente formats it again before comparing. An empty document always goes to
  // the platform look-up.
  std::string documento = integracao::SoNumeros(Maiusculo(pedido, "cliente_cnpj"));
  LinhaCDS& c = p.cliente;
  std::string cidade, uf;
  if (!documento.empty() && ExisteCliente(documento)) {
    c.Texto("NOME", Maiusculo(pedido, "cliente_razao_social"));
    // The fantasy name is kept only for documents longer than 11 characters, a CNPJ rather than an
    // 11-digit CPF.
    if (rtl::Length(documento) > 11)
      c.Texto("FANTASIA", Maiusculo(pedido, "cliente_nome_fantasia"));
    c.Texto("ENDERECO", Maiusculo(pedido, "cliente_rua"));
    c.Texto("BAIRRO", Maiusculo(pedido, "cliente_bairro"));
    c.Texto("COMPLEMENTO", Maiusculo(pedido, "cliente_complemento"));
    c.Texto("CEP", SemPrimeiroHifen(Maiusculo(pedido, "cliente_cep")));
    cidade = Maiusculo(pedido, "cliente_cidade");
    uf = Maiusculo(pedido, "cliente_estado");
  } else {
    // cliente_id is parsed to an integer and back, so a value that is not a number is looked up as
    // "0".
    const std::string id =
        std::to_string(rtl::StrToIntDef(LeCampoJSON(pedido, "cliente_id", false, "0"), 0));
    const auto api = BuscaClienteAPI(id);
    // The look-up reported why, once while it stands: the order waits whole for it.
    if (!api)
      throw plataformas::PedidoReportado("cliente " + rtl::ValueExcerpt(id) + " não lido da API");
    const JsonNode& cli = *api;
    documento = Maiusculo(cli, "cnpj");
    c.Texto("NOME", Maiusculo(cli, "razao_social"));
    if (rtl::Length(documento) > 11) c.Texto("FANTASIA", Maiusculo(cli, "nome_fantasia"));
    c.Texto("ENDERECO", Maiusculo(cli, "rua"));
    c.Texto("BAIRRO", Maiusculo(cli, "bairro"));
    c.Texto("COMPLEMENTO", Maiusculo(cli, "complemento"));
    c.Texto("CEP", SemPrimeiroHifen(Maiusculo(cli, "cep")));
    cidade = Maiusculo(cli, "cidade");
    uf = Maiusculo(cli, "estado");
    // E-mail and phone are filled only on this branch, each from the first entry of its list.
    c.Texto("EMAIL", LeCampoJSON(Lista(cli, "emails")[0], "email"));
    c.Texto("TELEFONE", LeCampoJSON(Lista(cli, "telefones")[0], "numero"));
  }
  c.Texto("CNPJ", documento);
  const std::string cep = rtl::Trim(c.TextoDe("CEP"));
  if (!cep.empty()) p.ceps.push_back({cep, cidade, uf});
}

void TMercos::LeCabecalho(const JsonNode& pedido, LinhaCDS& c) {
  c.Data("DTDIGITA", integracao::DataISO(Maiusculo(pedido, "ultima_alteracao")));
  const rtl::TDateTime emissao = integracao::DataISO(Maiusculo(pedido, "data_emissao"));
  c.Data("DT_EMISSAO", emissao);
  c.Texto("RIS", Maiusculo(pedido, "numero"));
  c.Texto("ART_CLI", ChavePedido(pedido));
  c.Texto("CIF", "1");

  // Which of PGTO and OBS the order's texts go to depends on the store's lists: an order
  // that names a condition or a seller waits for a pass that read them.
  const std::string condicao = Maiusculo(pedido, "condicao_pagamento");
  const std::string criador = Maiusculo(pedido, "criador_id");
  const std::string chave = ChavePedido(pedido);
  if (!rtl::Trim(condicao).empty()) ExigeLista(kListaCondicoes, chave);
  if (!rtl::Trim(criador).empty()) ExigeLista(kListaVendedores, chave);
  // The lookup uses the condition after TiraAcentos and AnsiUpperCase, but the text stored is the
  // order's own: a match goes to PGTO, anything else to OBS.
  if (FLstCondPagamentos.count(rtl::AnsiUpperCase(integracao::TiraAcentos(condicao))))
    c.Texto("PGTO", condicao);
  else
    c.Texto("OBS", condicao);
  // With a known seller OBS is rewritten: seller "ANA" and condition "30 DIAS" with no
  // observations give "Vendedor : ANA\r\nCond. Pagto : 30 DIAS\r\n", replacing the condition put
  // in OBS above; the order's observations are added only on this path.
  const auto vendedor = FLstVendedores.find(criador);
  if (vendedor != FLstVendedores.end()) {
    std::string obs =
        "Vendedor : " + vendedor->second + "\r\n" + "Cond. Pagto : " + condicao + "\r\n";
    const std::string observacoes = rtl::Trim(Maiusculo(pedido, "observacoes"));
    if (!observacoes.empty()) obs += "\r\n" + observacoes + "\r\n";
    c.Texto("OBS", obs);
  }

  bool temEntrega = false;
  rtl::TDateTime entrega = 0;
  const JsonNode extras = Lista(pedido, "extras");
  // Each "DATA DE ENTREGA" extra overwrites the one before, so the last one wins.
  for (std::size_t i = 0; i < extras.Count(); ++i) {
    const std::string nome = Maiusculo(extras[i], "nome");
    if (nome == "DATA DE ENTREGA") {
      entrega = integracao::DataISO(Maiusculo(extras[i], "valor"));
      temEntrega = true;
    } else if (nome == "ORDEM DE COMPRA") {
      c.Texto("PED_CLI", Maiusculo(extras[i], "valor"));
    }
  }
  // Without a delivery date, or with 2001-01-01, delivery is five working days after emission as
  // ProximoDiaUtil counts them.
  if (!temEntrega || entrega == integracao::DataISO("2001-01-01"))
    entrega = ProximoDiaUtil(5, emissao);
  c.Data("ENTREGA", entrega);
}

void TMercos::LeItens(const JsonNode& pedido, std::vector<LinhaCDS>& itens) {
  const JsonNode lista = Lista(pedido, "items");
  for (std::size_t i = 0; i < lista.Count(); ++i) {
    const JsonNode item = lista[i];
    // A deleted item (excluido "TRUE") gives no line.
    if (Maiusculo(item, "excluido") == "TRUE") continue;
    const std::string codigo = Maiusculo(item, "produto_codigo");
    const double bruto = LeValorJSON(item, "preco_bruto");
    const double liquido = LeValorJSON(item, "preco_liquido");
    const JsonNode grades = Lista(item, "quantidade_grades");
    // An item without grades gives one line with COR and TAM "0", its own quantity, observations
    // and IPI; grade lines carry neither of the last two.
    if (grades.Count() == 0) {
      LinhaCDS l;
      l.Texto("CODIGO", codigo);
      l.Texto("COR", "0");
      l.Texto("TAM", "0");
      l.Numero("QTDE", LeValorJSON(item, "quantidade"));
      l.Numero("PRECO_ORIG", bruto);
      l.Numero("PRECO", liquido);
      l.Texto("OBSERVACAO", Maiusculo(item, "observacoes"));
      l.Numero("IPI", LeValorJSON(item, "ipi"));
      itens.push_back(std::move(l));
      continue;
    }
    for (std::size_t g = 0; g < grades.Count(); ++g) {
      const JsonNode grade = grades[g];
      LinhaCDS l;
      l.Texto("CODIGO", codigo);
      const std::string cor = LeCampoJSON(grade, "cor", false, "0");
      const auto hifen = cor.find('-');
      // COR keeps the text before the first hyphen, "12-AZUL" giving "12", matching the
      // code-description colours LeLinhaProduto sends; a colour with no hyphen, the "0" default
      // among them, gives an empty COR.
      l.Texto("COR", hifen == std::string::npos ? "" : cor.substr(0, hifen));
      l.Texto("TAM", LeCampoJSON(grade, "tamanho", false, "0"));
      l.Numero("QTDE", LeValorJSON(grade, "quantidade"));
      l.Numero("PRECO_ORIG", bruto);
      l.Numero("PRECO", liquido);
      if (bruto != 0 && bruto != liquido) {
        // Percentage times 100 behind a "0": bruto 100 and liquido 90 give d = 10, text "1000",
        // DESCONTO "01000"; bruto 80 and liquido 70 give 12.5 and "01250". Equal prices or bruto 0
        // give no DESCONTO.
        const double d = (bruto - liquido) / bruto * 100;
        if (d != 0) {
          std::string texto = rtl::FloatToStr(d * 100);
          const auto ponto = texto.find('.');
          if (ponto != std::string::npos) texto[ponto] = ',';
          l.Texto("DESCONTO", "0" + texto);
        }
      }
      itens.push_back(std::move(l));
    }
  }
  // A line of an item the ERP does not have holds the whole order.
  for (const LinhaCDS& l : itens) {
    const std::string codigo = l.TextoDe("CODIGO"), cor = l.TextoDe("COR"), tam = l.TextoDe("TAM");
    // Only both marks at "0" make a line without grades, checked by its code alone; any other is
    // checked as code-cor-tam, e.g. "A1-12-P", even one whose COR came out empty.
    const bool semGrade = cor == "0" && tam == "0";
    if (semGrade)
      ConfereItem(codigo, codigo, "", "");
    else
      ConfereItem(codigo + "-" + cor + "-" + tam, codigo, cor, tam);
  }
}

std::optional<JsonNode> TMercos::BuscaClienteAPI(const std::string& id) {
  plataformas::SessaoRest sessao(Rest());
  const plataformas::Falha falha{.chave = id,
                                 .evento = "Busca de Cliente",
                                 .log = "Não foi possível buscar o cliente " + id + " na API.",
                                 .descricao = "Nao foi possivel buscar o cliente.",
                                 .umaVez = true};
  // GET /clientes/{id} with 200 the only accepted status; a failure is reported through falha with
  // umaVez set, and the nullopt makes LeCliente hold the order.
  if (!Requisita(sessao, net::HttpMethod::Get,
                 plataformas::Recurso("/clientes/{id}").Segmento("id", id), nullptr, {200}, falha))
    return std::nullopt;
  return LeResposta(sessao, plataformas::Forma::Objeto, falha);
}

bool TMercos::ExisteCliente(const std::string& documento) {
  auto query = NovaQuery();
  query->SQL().Add("SELECT CLI.CNPJ");
  query->SQL().Add("FROM " + DBLocal("ENTIDADE") + " CLI ");
  query->SQL().Add("WHERE CLI.CNPJ = :CNPJ");
  // The document is compared after FormataCPFCNPJ, not as the digits the caller passes; any
  // matching row means the client exists.
  query->ParamByName("CNPJ").SetAsString(integracao::FormataCPFCNPJ(documento));
  query->Open();
  return !query->Eof();
}

// Counts dias days on from data, where a weekend day stops counting once fewer than 5 remain: from
// a Wednesday with 5 it passes Thu, Fri, skips Sat and Sun, then Mon, Tue, and ends on the next
// Wednesday; ending on Saturday or Sunday moves on to Monday.
rtl::TDateTime TMercos::ProximoDiaUtil(int dias, rtl::TDateTime data) {
  while (dias >= 1) {
    if (dias < 5 && FimDeSemana(data)) ++dias;
    data = rtl::IncDay(data);
    --dias;
    if (dias == 0 && rtl::DayOfWeek(data) == 7) data = rtl::IncDay(data, 2);
    if (dias == 0 && rtl::DayOfWeek(data) == 1) data = rtl::IncDay(data);
  }
  // Then steps day by day past weekends and dates the ANO table marks DIA_UTIL = 'N'; such a date
  // inside the counted days still counted as one of them.
  for (;;) {
    if (!FimDeSemana(data)) {
      auto query = NovaQuery();
      query->SQL().Add("SELECT * FROM " + DBLocal("ANO"));
      query->SQL().Add("WHERE DATA = :DATA");
      query->SQL().Add("AND DIA_UTIL = 'N'");
      query->ParamByName("DATA").SetAsDate(rtl::DateOf(data));
      query->Open();
      if (query->Eof()) return data;
    }
    data = rtl::IncDay(data);
  }
}
