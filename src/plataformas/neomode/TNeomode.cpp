// Transport, the access token, the seller's order list and each new order mapped with its
// buyer and items for the client datasets.
#include "plataformas/neomode/TNeomode.h"

#include <exception>

#include "integracao/ConsultaSQL.h"
#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/CredenciaisCliente.h"
#include "plataformas/kit/ItensExportaveis.h"
#include "plataformas/kit/LeituraJson.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using integracao::LeValorJSON;
using plataformas::Falha;
using plataformas::LinhaCDS;
using plataformas::PedidoMapeado;
using plataformas::SessaoRest;

namespace {

// Store texts reach the ERP upper-cased.
constexpr auto& Texto = plataformas::Maiusculo;

// Each page asks for up to 100 orders, sent as the "pageSize" parameter.
constexpr int kPedidosPorPagina = 100;

}  // namespace

TNeomode::TNeomode() : ConectorRest("Neomode") {}

TNeomode::~TNeomode() = default;

// Until a token is stored, the session carries no authenticator, so the token request itself goes
// out bare. Sessions built after ConectaEndereco succeeds send the token as a bearer header.
plataformas::ConfiguracaoRest TNeomode::Rest() const {
  return ConfiguracaoPadrao(FToken.empty() ? nullptr
                                           : std::make_shared<net::BearerAuthenticator>(FToken));
}

bool TNeomode::ConectaEndereco() {
  RegistraLog("Inicio da conexão com a API", "I");
  // The token is cleared first so the token session is built without an old bearer. A failed
  // connect then leaves no stale token for the later steps of the pass.
  FToken.clear();
  SessaoRest sessao(Rest());
  // The client credentials go as the JSON members clientId and clientSecret, with scope added,
  // posted to /auth/token/anonymous under the site address.
  const plataformas::PedidoCredenciais pedido{.recurso = "/auth/token/anonymous",
                                              .corpo = plataformas::PedidoCredenciais::Corpo::Json,
                                              .campoId = "clientId",
                                              .campoSegredo = "clientSecret",
                                              .extras = {{"scope", "Lori"}}};
  const plataformas::RespostaToken r = plataformas::PedeToken(sessao, pedido, FUsuario, FSenha);
  using Resultado = plataformas::RespostaToken::Resultado;
  // Only an obtained token counts as connected; every other result is logged as an event and
  // returns false.
  if (r.resultado == Resultado::Obtido) {
    FToken = r.token->acesso;
    return true;
  }
  // Only the Excecao result picks the "Exceção"/"Excecao:" wording; any other failure is reported
  // as "Retorno" followed by the reason.
  const bool excecao = r.resultado == Resultado::Excecao;
  RegistraEvento(std::string("Não foi possível conectar na API. ") +
                     (excecao ? "Exceção " : "Retorno ") + r.motivo,
                 "", Plataforma(), "Gera Token",
                 std::string("Nao foi possivel gerar o token da API. ") +
                     (excecao ? "Excecao: " : "Retorno: ") + r.motivo,
                 false);
  return false;
}

// The company's CNPJ: the row of EMPRESA whose EMP_PAT is the company suffix in use.
std::string TNeomode::BuscaCNPJEmpresa() {
  // A failed lookup is logged and gives "", the same as a company with no matching row, so
  // BuscaDados treats both as a company without CNPJ.
  try {
    auto query = NovaQuery();
    integracao::DefineSQL(*query,
                          {"SELECT EMP_PAT, EMP_CNPJ FROM EMPRESA", "WHERE EMP_PAT = :EMPRESA"});
    query->ParamByName("EMPRESA").SetAsString(DBLocal(""));
    query->Open();
    return query->Eof() ? "" : query->FieldByName("EMP_CNPJ").AsString();
  } catch (const std::exception& e) {
    RegistraLog(std::string("Não foi possível buscar o CNPJ da empresa. Exceção ") + e.what(), "E");
    return "";
  }
}

// Every page of the seller's orders from ten days before the start date to today.
bool TNeomode::BuscaDados() {
  RegistraLog("Inicio da busca dos pedidos na API", "I");
  // The list and flag are reset first so a failed or skipped fetch never leaves the previous
  // pass's orders for CarregaCDS.
  FPedidosLidos.clear();
  FListaLida = false;
  bool resposta = true;
  // The CNPJ's digits form the seller path segment: '11.222.333/0001-81' becomes 11222333000181.
  const std::string vendedor = integracao::SoNumeros(BuscaCNPJEmpresa());
  // Without a CNPJ no request is made and the step fails.
  if (vendedor.empty()) {
    RegistraLog("Não foi possível buscar os pedidos na API. Exceção Empresa sem CNPJ", "E");
    resposta = false;
  } else {
    plataformas::Recurso base("/management/commerce/sellers/{vendedor}/orders/");
    // For a start date of 06/03/2024, since is 2024-02-25T00:00:00.000Z; until is today at 23:59.
    base.Segmento("vendedor", vendedor)
        .Consulta("since", rtl::FormatDateTime("yyyy-mm-dd", rtl::IncDay(FDataInicial, -10)) +
                               "T00:00:00.000Z")
        .Consulta("until", rtl::FormatDateTime("yyyy-mm-dd", rtl::Date()) + "T23:59:00.000Z");
    plataformas::PaginacaoOffset paginador(base, kPedidosPorPagina, "page", "pageSize", true);
    const Falha falha{.evento = "Busca de Pedidos",
                      .log = "Não foi possível buscar os pedidos na API.",
                      .descricao = "Nao foi possivel buscar os pedidos na API."};
    Resultado primeira = Resultado::Aceito;
    SessaoRest sessao(Rest());
    // Each page's root is taken as the order array itself. Whatever the page number, the same
    // Falha fills both members of FalhasPagina.
    LePaginas(
        sessao, paginador, [](const JsonNode& raiz) { return raiz; },
        [&falha](int) {
          return FalhasPagina{falha, falha};
        },
        FPedidosLidos, &primeira);
    // Orders are marked for import only when the result reported through primeira is Aceito. The
    // step fails only on Excecao, so a refused reply lets the pass go on with nothing imported.
    FListaLida = primeira == Resultado::Aceito;
    resposta = primeira != Resultado::Excecao;
  }
  RegistraLog("Fim da busca dos pedidos na API", "I");
  return resposta;
}

bool TNeomode::CarregaCDS() {
  // With no list the import fails; with an empty list it succeeds without opening the datasets.
  if (!FListaLida) return false;
  if (FPedidosLidos.empty()) return true;
  RegistraLog("Inicio da importação dos dados da API", "I");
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
  // The list is cleared whether the import succeeded or threw, so a later call cannot import the
  // same orders again.
  FPedidosLidos.clear();
  return resposta;
}

void TNeomode::FalhaPedido(const plataformas::ItemLido&, const std::string& chave,
                           const std::string& motivo) {
  ReportaFalhaPedido(
      chave, "Não foi possível importar o pedido " + chave + " da API. Exceção " + motivo, motivo);
}

PedidoMapeado TNeomode::MapeiaPedido(const JsonNode& pedido) {
  PedidoMapeado p;
  p.chave = ChavePedido(pedido);
  RegistraLog("Inicio da leitura do pedido " + p.chave + " da API", "I");
  const JsonNode comprador = pedido["buyer"];
  // Without its own buyer an order would be tied to another order's customer.
  if (!comprador.IsObject()) throw plataformas::PedidoIgnorado("Pedido sem cliente");
  LinhaCDS& c = p.cliente;
  // The CEP's digits are taken once and used both for the customer's CEP and for the city list.
  const std::string cep = integracao::SoNumeros(Texto(comprador, "cep"));
  // A CPF or a CNPJ both go to CNPJ as digits only: "390.533.447-05" becomes "39053344705".
  c.Texto("CNPJ", integracao::SoNumeros(Texto(comprador, "cpf")));
  c.Texto("NOME", Texto(comprador, "fullName"));
  c.Texto("EMAIL", Texto(comprador, "email"));
  c.Texto("ENDERECO", Texto(comprador, "street"));
  c.Texto("BAIRRO", Texto(comprador, "neighborhood"));
  c.Texto("CEP", cep);
  c.Texto("TELEFONE", Texto(comprador, "phoneNumber"));
  // The order carries one address, so delivery and billing copy the buyer's. This runs after the
  // main fields are set, because TextoDe reads them.
  static const std::pair<const char*, const char*> kCopias[] = {
      {"END_ENT", "ENDERECO"}, {"BAIRRO_ENT", "BAIRRO"}, {"CEP_ENT", "CEP"},
      {"END_COB", "ENDERECO"}, {"BAIRRO_COB", "BAIRRO"}, {"CEP_COB", "CEP"}};
  for (const auto& [destino, origem] : kCopias) c.Texto(destino, c.TextoDe(origem));
  // The city list gets the trimmed CEP, the order's city and an empty third value.
  p.ceps.push_back({rtl::Trim(cep), Texto(pedido, "city"), ""});

  // The order's createDate fills both the entry date and the issue date.
  const rtl::TDateTime data = integracao::DataISO(Texto(pedido, "createDate"));
  p.pedido.Data("DTDIGITA", data);
  p.pedido.Data("DT_EMISSAO", data);
  p.pedido.Texto("PED_CLI", p.chave);
  p.pedido.Texto("PGTO", "0");

  // SKUs are resolved against the company's suffixed tables, named through DBLocal, and limited to
  // the exportable products.
  const plataformas::ItensExportaveis conhecidos{
      [this](const std::string& t) { return DBLocal(t); }, Exportaveis()};
  const JsonNode itens = pedido["items"];
  for (std::size_t i = 0; i < itens.Count(); ++i) {
    const JsonNode produto = itens[i]["sku"]["product"];
    const std::string sku = rtl::Trim(Texto(produto, "code"));
    std::string codigo, tam, cor;
    // A line the ERP does not know holds the whole order until it does.
    if (!conhecidos.PorSKU(*NovaQuery(), sku, codigo, cor, tam))
      throw plataformas::PedidoIgnorado("produto " + rtl::ValueExcerpt(sku) +
                                        " da API não encontrado no ERP");
    // Quantity is read from the item line, while the price is read from its product. The same unit
    // price fills both PRECO_ORIG and PRECO.
    const double preco = LeValorJSON(produto, "unitPrice");
    LinhaCDS& item = p.itens.emplace_back();
    item.Texto("CODIGO", codigo);
    item.Texto("COR", cor);
    item.Texto("TAM", tam);
    item.Numero("QTDE", LeValorJSON(itens[i], "quantity"));
    item.Numero("PRECO_ORIG", preco);
    item.Numero("PRECO", preco);
  }
  return p;
}

// A member named "error..." ("error", "error_description") or "errors".
std::optional<std::string> TNeomode::ErroNoCorpo(const JsonNode& raiz) const {
  return plataformas::MembroDeErro(raiz, {"errors", "error", "error_description"});
}
