// Transport, the login, the order list (page by page) and each new order's detail mapped
// with its buyer, payment and items for the client datasets.
#include "plataformas/ideris/TIderis.h"

#include <chrono>
#include <exception>

#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/ItensExportaveis.h"
#include "plataformas/kit/LeituraJson.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using integracao::LeValorJSON;
using plataformas::Efeito;
using plataformas::Falha;
using plataformas::LinhaCDS;
using plataformas::PedidoMapeado;
using plataformas::SessaoRest;

namespace {

// The hub limits the rate of requests: every one is followed by this pause.
constexpr std::chrono::milliseconds kPausa{6000};
constexpr int kPedidosPorPagina = 50;

std::string Maiusculo(const JsonNode& no, std::string_view caminho) {
  return LeCampoJSON(no, caminho, true);
}

}  // namespace

TIderis::TIderis() : ConectorRest("Ideris") {}

TIderis::~TIderis() = default;

// The token goes in the Authorization header as it came, without a scheme word.
plataformas::ConfiguracaoRest TIderis::Rest() const {
  plataformas::ConfiguracaoRest c = ConfiguracaoPadrao(
      FToken.empty() ? nullptr
                     : std::make_shared<net::HeaderTokenAuthenticator>("Authorization", FToken));
  c.pausa = kPausa;
  c.segredos = {FUsuario};  // the login token
  return c;
}

bool TIderis::ConectaEndereco() {
  FToken.clear();
  SessaoRest sessao(Rest());
  net::Json corpo;
  corpo["login_token"] = FUsuario;
  // The login's reply may hold the token whatever it is: no report quotes it.
  const Falha recusa{
      .evento = "Conecta API", .descricao = "Nao foi possivel gerar o token.", .credencial = true};
  const Falha excecao{.evento = "Conecta API",
                      .descricao = "Nao foi possivel conectar na API.",
                      .credencial = true};
  // It makes nothing on the hub: the reply is read below, the kit only judges its status.
  if (!Requisita(sessao, net::HttpMethod::Post, Efeito::Leitura, "/Login", &corpo, {200}, recusa,
                 &excecao))
    return false;
  // The token is the reply's JSON text without its quotes. Any other reply is refused.
  const JsonNode resposta = sessao.JsonRetorno();
  if (!resposta.IsNil() && !resposta.IsObject() && !resposta.IsArray())
    FToken = rtl::Trim(rtl::StringReplace(resposta.Text(), "\"", "", true));
  if (FToken.empty()) {
    FalhaExcecao(sessao, recusa, "A resposta do login não traz o token: " + sessao.ResumoRetorno());
    return false;
  }
  return true;
}

// Every page of the orders from ten days before the start date to today. A first page
// that could not be asked for at all fails the step; a refused page ends the list there
// (its orders come at the next pass) and the pass ends with problems.
bool TIderis::BuscaDados() {
  FPedidosLidos.clear();
  FListaLida = false;
  const std::string inicio = rtl::FormatDateTime("yyyy-mm-dd", rtl::IncDay(FDataInicial, -10));
  const std::string fim = rtl::FormatDateTime("yyyy-mm-dd", rtl::Date());
  plataformas::Recurso base("/ListaPedido");
  base.Consulta("dataInicial", inicio + "T00:00:00-00:00")
      .Consulta("dataFinal", fim + "T23:59:00-00:00");
  if (!FStatusPed.empty()) base.Consulta("status", FStatusPed);
  plataformas::PaginacaoOffset paginador(base, kPedidosPorPagina, "offset", "limit");
  const auto falhas = [](int pagina) {
    FalhasPagina f;
    if (pagina == 1) {
      f.retorno = {.evento = "Busca de Pedidos",
                   .descricao = "Nao foi possivel buscar os pedidos na API."};
    } else {
      f.retorno = {.chave = std::to_string(pagina),
                   .evento = "Busca de Pedido",
                   .descricao = "Nao foi possivel buscar os pedidos da pagina na API."};
    }
    f.excecao = f.retorno;
    return f;
  };
  int ultimaLida = 0;
  const auto lista = [&ultimaLida, &paginador](const JsonNode& raiz) {
    const JsonNode resultado = raiz["result"];
    if (resultado.IsArray()) ultimaLida = paginador.Numero();
    return resultado;
  };
  Resultado primeira = Resultado::Aceito;
  SessaoRest sessao(Rest());
  LePaginas(sessao, paginador, lista, falhas, FPedidosLidos, &primeira);
  if (primeira == Resultado::Excecao) return false;
  FListaLida = ultimaLida >= 1;
  return true;
}

bool TIderis::CarregaCDS() {
  // An empty list leaves the client datasets as they are.
  if (FListaLida && FPedidosLidos.empty()) return true;
  bool resposta = true;
  try {
    AbreDatasetsPedidos();
    resposta = ImportaPedidos(FPedidosLidos);
  } catch (const std::exception& e) {
    GravaLogIntegracao(
        "", Plataforma(), "Importacao de Pedidos",
        std::string("Nao foi possivel importar os dados da API. Excecao: ") + e.what(), 1);
    resposta = false;
  }
  FPedidosLidos.clear();
  return resposta;
}

std::string TIderis::ChavePedido(const JsonNode& pedido) const {
  return Maiusculo(pedido, "id");
}

void TIderis::FalhaPedido(const plataformas::ItemLido& pedido, const std::string& chave,
                          const std::string& motivo) {
  GravaFalhaUmaVez(chave, Plataforma(), "Importacao de Pedidos",
                   "Nao foi possivel carregar o pedido da pagina " + std::to_string(pedido.pagina) +
                       ". Excecao: " + motivo);
}

std::shared_ptr<const integracao::JsonDocument> TIderis::BuscaPedidoAPI(const std::string& id,
                                                                        bool& reportado) {
  reportado = false;
  SessaoRest sessao(Rest());
  const Falha falha{.chave = id,
                    .evento = "Busca de Pedido",
                    .log = "Não foi possível buscar o pedido " + id + " na API.",
                    .descricao = "Nao foi possivel buscar o pedido na API."};
  const auto raiz =
      BuscaDoPedido(sessao, plataformas::Recurso("/Pedido/{id}").Segmento("id", id), falha);
  if (!raiz) {
    reportado = true;
    return nullptr;
  }
  const JsonNode resultado = (*raiz)["result"];
  if (!resultado.IsArray() || resultado.Count() == 0 || !resultado[0].IsObject()) return nullptr;
  return sessao.DocumentoRetorno();
}

PedidoMapeado TIderis::MapeiaPedido(const JsonNode& entrada) {
  PedidoMapeado p;
  p.chave = ChavePedido(entrada);
  bool reportado = false;
  const auto documento = BuscaPedidoAPI(p.chave, reportado);
  // Reported where it was asked for (or an empty result, skipped without a word).
  if (!documento) throw plataformas::PedidoReportado("pedido tratado");
  const JsonNode pedido = documento->Root()["result"][0];
  LeComprador(pedido, p);
  LeCabecalho(pedido, p.chave, p);
  LeItens(pedido, p.itens);
  return p;
}

void TIderis::LeComprador(const JsonNode& pedido, PedidoMapeado& p) {
  LinhaCDS& c = p.cliente;
  const std::string nome =
      Maiusculo(pedido, "compradorPrimeiroNome") + " " + Maiusculo(pedido, "compradorSobrenome");
  std::string cep = Maiusculo(pedido, "enderecoEntregaCep");
  if (const auto traco = cep.find('-'); traco != std::string::npos) cep.erase(traco, 1);
  c.Texto("CNPJ", Maiusculo(pedido, "compradorDocumento"));
  c.Texto("NOME", nome);
  c.Texto("FANTASIA", nome);
  c.Texto("EMAIL", LeCampoJSON(pedido, "compradorEmail"));
  c.Texto("TELEFONE", LeCampoJSON(pedido, "compradorTelefone"));
  c.Texto("FAX", LeCampoJSON(pedido, "compradorTelefone"));
  static const std::pair<const char*, const char*> kEndereco[] = {
      {"ENDERECO", "enderecoEntregaCompleto"},
      {"BAIRRO", "enderecoEntregaBairro"},
      {"COMPLEMENTO", "enderecoEntregaComentario"},
      {"NUM_END", "enderecoEntregaNumero"}};
  for (const auto& [coluna, membro] : kEndereco) c.Texto(coluna, Maiusculo(pedido, membro));
  c.Texto("CEP", cep);
  static const std::pair<const char*, const char*> kCopias[] = {
      {"END_ENT", "ENDERECO"},  {"END_COB", "ENDERECO"}, {"BAIRRO_ENT", "BAIRRO"},
      {"BAIRRO_COB", "BAIRRO"}, {"NUM_ENT", "NUM_END"},  {"NUM_COB", "NUM_END"},
      {"CEP_ENT", "CEP"},       {"CEP_COB", "CEP"}};
  for (const auto& [destino, origem] : kCopias) c.Texto(destino, c.TextoDe(origem));
  p.ceps.push_back({rtl::Trim(cep), Maiusculo(pedido, "enderecoEntregaCidade"),
                    integracao::SiglaUF(Maiusculo(pedido, "enderecoEntregaEstado"))});
}

void TIderis::LeCabecalho(const JsonNode& pedido, const std::string& id, PedidoMapeado& p) {
  LinhaCDS& c = p.pedido;
  const rtl::TDateTime data = integracao::DataISO(Maiusculo(pedido, "data"));
  for (const char* coluna : {"DTDIGITA", "DT_EMISSAO", "ENTREGA"}) c.Data(coluna, data);
  c.Texto("PED_CLI", id);
  c.Numero("VLR_DESC", LeValorJSON(pedido, "valorDesconto"));

  double frete = 0;
  std::string obs;
  const JsonNode pagamentos = pedido["Pagamento"];
  if (pagamentos.IsArray() && pagamentos.Count() > 0) {
    const JsonNode pagamento = pagamentos[0];
    frete = LeValorJSON(pagamento, "valorFrete");
    obs = "Forma de pagamento: " + Maiusculo(pagamento, "formaPagamento") +
          "\r\nNr. de parcelas: " + Maiusculo(pagamento, "numeroParcelasPagamento");
  }
  c.Numero("FRETE", frete);
  c.Texto("OBS", obs);

  const std::string intermediador = Maiusculo(pedido, "intermediadorCnpj");
  std::string representante;
  if (!rtl::Trim(intermediador).empty()) representante = BuscaCodigoRepresentante(intermediador);
  if (representante.empty())
    GravaLogIntegracao(intermediador, Plataforma(), "Importacao de Pedidos",
                       "Intermediador nao encontrado no ERP " + Maiusculo(pedido, "marketplace"),
                       1);
  else
    c.Texto("CODREP", representante);
}

void TIderis::LeItens(const JsonNode& pedido, std::vector<LinhaCDS>& itens) {
  const plataformas::ItensExportaveis conhecidos{
      [this](const std::string& t) { return DBLocal(t); }, Exportaveis()};
  const JsonNode lista = pedido["Item"];
  for (std::size_t i = 0; i < lista.Count(); ++i) {
    const JsonNode item = lista[i];
    if (!item.IsObject()) continue;
    std::string codigo, cor, tam;
    const std::string sku = rtl::Trim(Maiusculo(item, "skuProdutoItem"));
    // A line the ERP does not know holds the whole order until it does.
    if (!conhecidos.PorSKU(*NovaQuery(), sku, codigo, cor, tam))
      throw plataformas::PedidoIgnorado("produto " + rtl::ValueExcerpt(sku) +
                                        " da API não encontrado no ERP");
    const double preco = LeValorJSON(item, "precoUnitarioItem");
    LinhaCDS& linha = itens.emplace_back();
    linha.Texto("CODIGO", codigo);
    linha.Texto("COR", cor);
    linha.Texto("TAM", tam);
    linha.Numero("QTDE", LeValorJSON(item, "quantidadeItem"));
    linha.Numero("PRECO_ORIG", preco);
    linha.Numero("PRECO", preco);
  }
}

// The shared error shape; a message alone is an acceptance ({"message": "Estoque
// atualizado"}). A list without its "result" fails as no list.
std::optional<std::string> TIderis::ErroNoCorpo(const JsonNode& raiz) const {
  return plataformas::ErroPadrao(raiz);
}
