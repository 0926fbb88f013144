// Transport, the platform's lists, and the approved quotes into the client datasets.
#include "plataformas/varejoonline/TVarejoOnline.h"

#include <exception>

#include "integracao/ConsultaSQL.h"
#include "integracao/LogServico.h"
#include "integracao/UntFuncoes.h"
#include "jovlib/data/ClientDataSet.h"
#include "jovlib/db/JovQuery.h"
#include "rtl/Exceptions.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using integracao::LeValorJSON;
using plataformas::LinhaCDS;
using plataformas::PedidoMapeado;
using plataformas::SessaoRest;

// Compares upper-cased texts, so "un" finds a line stored as "UN"; with duplicate lines the first
// in list order wins, and an empty list gives none.
std::optional<std::string> ProcuraLista(const ListaVarejo& lista, const std::string& texto) {
  const std::string procurado = rtl::AnsiUpperCase(texto);
  for (const auto& [linha, objeto] : lista)
    if (rtl::AnsiUpperCase(linha) == procurado) return objeto;
  return std::nullopt;
}

std::string LimpaValorJSON(const std::string& texto) {
  std::string t = texto;
  // One leading double quote is removed, and a trailing one only then; otherwise a single quote at
  // either end is dropped on its own, so "'abc" and "abc'" both give "abc".
  if (!t.empty() && t.front() == '"') {
    t.erase(0, 1);
    if (!t.empty() && t.back() == '"') t.pop_back();
  } else {
    if (!t.empty() && t.front() == '\'') t.erase(0, 1);
    if (!t.empty() && t.back() == '\'') t.pop_back();
  }
  // The empty and NULL test looks at the raw text, so only an unquoted null or "" gives "", while
  // the quoted form "\"null\"" comes back as null.
  if (texto.empty() || rtl::AnsiUpperCase(texto) == "NULL") return "";
  return t;
}

// An ISO date is read as one; the Brazilian form by its positions. Either way a part that
// is not a number is today's.
rtl::TDateTime DataBR(const std::string& texto) {
  const std::string t = rtl::Trim(LimpaValorJSON(texto));
  // ISO is recognised only by dashes at positions 4 and 7 of at least ten characters; anything
  // else is read as dd/mm/yyyy by fixed positions.
  if (t.size() >= 10 && t[4] == '-' && t[7] == '-') return integracao::DataISO(t);
  int anoHoje, mesHoje, diaHoje;
  rtl::DecodeDate(rtl::Date(), anoHoje, mesHoje, diaHoje);
  // A part starting past the end takes today's value, while a shorter tail is still parsed:
  // "06/03" gives day 6, month 3 and this year, and "06/03/24" gives the year 24.
  auto parte = [&t](std::size_t inicio, std::size_t tamanho, int padrao) {
    return inicio < t.size() ? rtl::StrToIntDef(t.substr(inicio, tamanho), padrao) : padrao;
  };
  // EncodeDate receives the parts as read, so "31/02/2024" raises rather than rolling over.
  return rtl::EncodeDate(parte(6, 4, anoHoje), parte(3, 2, mesHoje), parte(0, 2, diaHoje));
}

TVarejoOnline::TVarejoOnline() : ConectorRest("Varejo Online") {}

TVarejoOnline::~TVarejoOnline() = default;

plataformas::ConfiguracaoRest TVarejoOnline::Rest(int pausaMs) const {
  plataformas::ConfiguracaoRest c = ConfiguracaoPadrao(nullptr);
  c.tokenNome = "token";
  c.tokenValor = FToken;
  // The pause defaults to 0 ms; only a caller that passes pausaMs spaces out requests.
  c.pausa = std::chrono::milliseconds(pausaMs);
  return c;
}

// The quotes name ERP customers by their store number: the writing takes them as they are.
RegrasGravacao TVarejoOnline::Regras() const {
  RegrasGravacao r;
  r.clientesDoErp = true;
  return r;
}

void TVarejoOnline::Erro(const SessaoRest& sessao, const std::string& texto) {
  RegistraLog(sessao.Mascara(texto), "E");
}

void TVarejoOnline::Dump(const SessaoRest& sessao, const std::string& nome,
                         const std::string& texto) {
  // Nothing is saved unless SalvarExcecao is on; body, URL and text each pass through the session
  // mask before they are written.
  if (!FbSalvarExcecao) return;
  integracao::SalvaExcecao(nome, sessao.Mascara(sessao.CorpoTexto()), sessao.Mascara(sessao.Url()),
                           net::MethodName(sessao.Metodo()), sessao.Mascara(texto));
}

bool TVarejoOnline::ConectaEndereco() {
  // A blank token fails the connection before any column is created or list is read.
  if (rtl::Trim(FToken).empty()) {
    RegistraLog("Não foi possível conectar. Favor gerar o token de acesso.", "E");
    return false;
  }
  // The quotes and the purchase orders find items by their platform id on every pass.
  if (!CriaCampo("PA_ITEN", "ID_ECOM", 15)) return false;
  // Category levels and units are needed only when products are exported, so other passes skip
  // both requests.
  if (FbExpProdutos) {
    BuscaNiveisCategoria(FLstNiveisCategorias);
    BuscaUnidades(FLstUnidades);
  }
  return true;
}

// ---- The platform's lists ----

struct TVarejoOnline::Leitura {
  // antes and depois are optional log lines, skipped when empty; retorno and excecao prefix the
  // error line for a non-200 reply and for an exception.
  std::string recurso, antes, depois, retorno, excecao;
  const char* filtro;  // the member that admits an element
  bool ativo;          // the filter member must be "TRUE" (else: not empty)
  const char* texto;   // the member of the line text
  bool soNumeros, semAcentos;
};

void TVarejoOnline::LeLista(const Leitura& l, ListaVarejo& lista) {
  // The list is cleared first, so after a failed request or a reply that is not an array it stays
  // empty, and the depois line is not logged.
  lista.clear();
  if (!l.antes.empty()) RegistraLog(l.antes, "I");
  SessaoRest sessao(Rest());
  try {
    sessao.Executa(net::HttpMethod::Get, l.recurso);
    if (!sessao.StatusRetorno(200)) {
      Erro(sessao, l.retorno + sessao.TrechoRetorno());
      return;
    }
    const JsonNode raiz = sessao.JsonRetorno();
    if (!raiz.IsArray()) throw rtl::Exception("A resposta não é uma lista JSON");
    for (std::size_t i = 0; i < raiz.Count(); ++i) {
      const JsonNode e = raiz[i];
      const std::string filtro = LeCampoJSON(e, l.filtro, true);
      // With ativo, only elements whose filter member reads exactly "TRUE" are kept; without it,
      // any non-blank value passes.
      if (l.ativo ? filtro != "TRUE" : rtl::Trim(filtro).empty()) continue;
      std::string texto = LeCampoJSON(e, l.texto, true);
      if (l.soNumeros) texto = integracao::SoNumeros(texto);
      if (l.semAcentos) texto = integracao::TiraAcentos(texto);
      // Each kept element pairs its cleaned text with its "id", so later lookups by text return
      // the platform id.
      lista.emplace_back(texto, LeCampoJSON(e, "id", true));
    }
  } catch (const std::exception& e) {
    Erro(sessao, l.excecao + e.what());
    return;
  }
  if (!l.depois.empty()) RegistraLog(l.depois, "I");
}

void TVarejoOnline::BuscaNiveisCategoria(ListaVarejo& lista) {
  LeLista({"/niveis-categoria-produto", "Inicio da busca níveis de categorias na API",
           "Fim da busca níveis de categorias na API",
           "Não foi possível buscar os níveis de categorias do produto na API. Retorno ",
           "Não foi possível buscar os níveis de categorias do produto na API. Exceção ", "ativo",
           true, "nome", false, false},
          lista);
}

void TVarejoOnline::BuscaUnidades(ListaVarejo& lista) {
  LeLista(
      {"/unidades", "Inicio da busca das unidades na API", "Fim da busca das unidades na API",
       "Não foi possível buscar as unidades na API. Retorno ",
       "Não foi possível buscar as unidades na API. Exceção ", "ativo", true, "sigla", false, true},
      lista);
}

void TVarejoOnline::BuscaTerceiros(ListaVarejo& lista) {
  // Suppliers are keyed by the digits of their document, which is the key EnviaCompras uses when
  // it looks up a customer's CNPJ digits to fill idFornecedor.
  LeLista({"/terceiros", "", "", "Não foi possível buscar os dados de terceiros na API. Retorno ",
           "Não foi possível buscar os dados de terceiros na API. Retorno ", "documento", false,
           "documento", true, false},
          lista);
}

// The ERP's store customers: the digits of their document and their code.
void TVarejoOnline::CarregaClientesLoja(ListaVarejo& lista) {
  // Only customers with a store number are listed, keyed by CNPJ digits; MapeiaPedido looks up a
  // quote's documentoTerceiro digits here to get CODCLI.
  lista.clear();
  auto query = NovaQuery();
  integracao::DefineSQL(
      *query, {"SELECT CLIENTE.CODCLI, CLIENTE.NRLOJA, CLIENTE.CNPJ",
               "FROM " + DBLocal("ENTIDADE") + " CLIENTE ", "WHERE CLIENTE.NRLOJA <> ''"});
  for (query->Open(); !query->Eof(); query->Next())
    lista.emplace_back(integracao::SoNumeros(query->FieldByName("CNPJ").AsString()),
                       query->FieldByName("CODCLI").AsString());
}

// ---- Quotes ----

bool TVarejoOnline::BuscaDados() {
  // Resetting first keeps a failed or empty fetch from replaying the previous pass's quotes in
  // CarregaCDS.
  FJSONResultado.reset();
  RegistraLog("Inicio da busca dos orçamentos na API", "I");
  SessaoRest sessao(Rest());
  bool resposta = true;
  try {
    sessao.Executa(net::HttpMethod::Get, "/orcamentos");
    // No body: no quotes. Any other reply that is not a list fails the pass.
    if (!rtl::Trim(sessao.ConteudoRetorno()).empty()) {
      const JsonNode raiz = sessao.JsonRetorno();
      if (!raiz.IsArray())
        throw rtl::Exception((sessao.RecusaJson().empty() ? "A resposta não é uma lista JSON"
                                                          : sessao.RecusaJson()) +
                             ": " + sessao.TrechoRetorno());
      // Stored only when the reply is an array, so an empty body leaves no result and nothing is
      // imported.
      FJSONResultado = raiz;
    }
    // The store customers load inside the same try, so a database failure here also fails the
    // pass.
    CarregaClientesLoja(FLstClientes);
  } catch (const std::exception& e) {
    Erro(sessao, std::string("Não foi possível buscar os orçamentos. Exceção ") + e.what());
    resposta = false;
  }
  RegistraLog("Fim da busca dos orçamentos na API", "I");
  return resposta;
}

// Every approved quote the ERP does not hold yet, whole or held whole by the kit. No
// quotes, or none approved, is a pass with nothing to write.
bool TVarejoOnline::CarregaCDS() {
  RegistraLog("Inicio da importação dos dados da API", "I");
  bool resposta = true;
  try {
    // The order datasets are opened even when there are no quotes, so the writing step always
    // finds them open.
    AbreDatasetsPedidos();
    if (FJSONResultado) {
      const JsonNode& lista = *FJSONResultado;
      if (!lista.IsArray()) throw rtl::Exception("A resposta não é uma lista JSON");
      std::vector<plataformas::ItemLido> aprovados;
      for (std::size_t i = 0; i < lista.Count(); ++i)
        if (LeCampoJSON(lista[i], "status", true) == "APROVADO") aprovados.push_back({lista[i]});
      resposta = ImportaPedidos(aprovados);
    }
  } catch (const std::exception& e) {
    RegistraLog(
        std::string("Não foi possível fazer a importação dos dados da API. Exceção ") + e.what(),
        "E");
    resposta = false;
  }
  RegistraLog("Fim da importação dos dados da API", "I");
  return resposta;
}

std::string TVarejoOnline::ChavePedido(const JsonNode& orcamento) const {
  // The key "EC_" plus the customer order number matches the PED_CLI that MapeiaPedido writes,
  // e.g. quote 123 gives "EC_123".
  return "EC_" + LeCampoJSON(orcamento, "numeroPedidoCliente", true);
}

namespace {

rtl::TDateTime DataObrigatoria(const JsonNode& no, const char* membro) {
  const std::string texto = LeCampoJSON(no, membro);
  // A blank date raises "Sem dataEmissao" (or the member's name) instead of falling back to
  // today's date, as DataBR would for missing parts.
  if (rtl::Trim(texto).empty()) throw rtl::Exception(std::string("Sem ") + membro);
  return DataBR(texto);
}

}  // namespace

PedidoMapeado TVarejoOnline::MapeiaPedido(const JsonNode& orcamento) {
  PedidoMapeado p;
  const std::string numero = LeCampoJSON(orcamento, "numeroPedidoCliente", true);
  p.chave = numero;
  const std::string documento =
      integracao::SoNumeros(LeCampoJSON(orcamento, "documentoTerceiro", true));
  const std::optional<std::string> codCli = ProcuraLista(FLstClientes, documento);
  // An empty document and one absent from FLstClientes both skip the quote through PedidoIgnorado,
  // so nothing of it reaches the customer dataset.
  if (documento.empty() || !codCli)
    throw plataformas::PedidoIgnorado("Terceiro " + rtl::ValueExcerpt(documento) +
                                      " não é cliente loja no ERP");
  p.cliente.Texto("CNPJ", documento);
  p.cliente.Texto("CLIERP", *codCli);

  LinhaCDS& c = p.pedido;
  const rtl::TDateTime emissao = DataObrigatoria(orcamento, "dataEmissao");
  c.Data("DTDIGITA", emissao);
  c.Data("DT_EMISSAO", emissao);
  c.Texto("PED_CLI", "EC_" + numero);
  c.Data("ENTREGA", DataObrigatoria(orcamento, "dataValidade"));
  c.Data("DT_FATURA", DataObrigatoria(orcamento, "dataAlteracao"));
  c.Texto("CODREP", LeCampoJSON(orcamento, "idRepresentante", true));
  // The first configured price table is used; with no table the column is left blank.
  c.Texto("TAB_PRE", FTabela.empty() ? "" : FTabela.front());
  // The quote carries no header discount or commission here, so these columns start at zero.
  for (const char* coluna : {"PER_DESC", "COM1", "VLR_DESC"}) c.Numero(coluna, 0);
  c.Texto("OBS", LeCampoJSON(orcamento, "observacao", true));
  c.Texto("CIF", "1");
  c.Numero("FRETE", LeValorJSON(orcamento, "valorFrete"));

  const JsonNode itens = orcamento["itens"];
  auto query = NovaQuery();
  integracao::DefineSQL(
      *query, {"SELECT PAITEN.CODIGO, PAITEN.COR, PAITEN.TAM, PAITEN.ID_ECOM",
               "FROM " + DBLocal("PA_ITEN") + " PAITEN ", "WHERE PAITEN.ID_ECOM = :ID_ECOM"});
  for (std::size_t i = 0; i < itens.Count(); ++i) {
    const JsonNode item = itens[i];
    const std::string id = LeCampoJSON(item, "id", true);
    // One query is reused for every item, closed before its parameter is rebound; only the first
    // matching PA_ITEN row is read.
    query->Close();
    query->ParamByName("ID_ECOM").SetAsString(id);
    query->Open();
    // A single unknown item id skips the whole quote, so no order is written with some items
    // missing.
    if (query->Eof())
      throw plataformas::PedidoIgnorado("Produto da API não encontrado no ERP ID " +
                                        rtl::ValueExcerpt(id) + " (PA_ITEN.ID_ECOM)");
    LinhaCDS& linha = p.itens.emplace_back();
    for (const char* coluna : {"CODIGO", "COR", "TAM"})
      linha.Texto(coluna, query->FieldByName(coluna).AsString());
    linha.Numero("QTDE", LeValorJSON(item, "quantidade"));
    const double preco = LeValorJSON(item, "valorUnitario");
    // The original price and the selling price are both the quote's unit value, since no item
    // discount is read.
    linha.Numero("PRECO_ORIG", preco);
    linha.Numero("PRECO", preco);
  }
  return p;
}
