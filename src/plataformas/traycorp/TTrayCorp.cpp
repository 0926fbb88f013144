// Transport, the store's reference lists (brands, shipping and payment methods, the
// distribution centre) and the order list page by page.
#include "plataformas/traycorp/TTrayCorp.h"

#include <exception>

#include "integracao/UntFuncoes.h"
#include "plataformas/kit/LeituraJson.h"
#include "rtl/DateTime.h"
#include "rtl/Strings.h"

using integracao::JsonNode;
using integracao::LeCampoJSON;
using plataformas::Falha;
using plataformas::SessaoRest;

namespace {

const int kPedidosPorPagina = 50;

std::string ChaveLista(const std::string& texto) {
  return rtl::UpperCase(integracao::TiraAcentos(texto));
}

// The order list from a start date to today, 50 orders a page. The first page of a pass
// carries the times of day; a page asked for again, and every later page, the dates alone.
class PaginasPedidos : public plataformas::Paginador {
 public:
  PaginasPedidos(std::string inicio, std::string fim, std::string status, bool comHora)
      : inicio_(std::move(inicio)),
        fim_(std::move(fim)),
        status_(std::move(status)),
        comHora_(comHora) {}

  plataformas::Recurso Pagina() const override {
    const bool hora = comHora_ && numero_ == 1;
    plataformas::Recurso r("/pedidos");
    r.Consulta("dataInicial", inicio_ + (hora ? " 00:00:00" : ""))
        .Consulta("dataFinal", fim_ + (hora ? " 23:59:00" : ""))
        .Consulta("pagina", std::to_string(numero_))
        .Consulta("quantidadeRegistros", std::to_string(kPedidosPorPagina));
    if (!rtl::Trim(status_).empty()) r.Consulta("situacoesPedido", status_);
    return r;
  }

  bool Avanca(const net::HttpResponse&, const JsonNode&, std::size_t itens) override {
    if (itens != static_cast<std::size_t>(kPedidosPorPagina)) return false;
    ++numero_;
    return true;
  }

 private:
  std::string inicio_, fim_, status_;
  bool comHora_;
};

}  // namespace

TTrayCorp::TTrayCorp() : ConectorRest("TrayCorp") {}

TTrayCorp::~TTrayCorp() = default;

// The "Authorization" header carries the stored key after "Basic " as it stands.
plataformas::ConfiguracaoRest TTrayCorp::Rest() const {
  return ConfiguracaoPadrao(std::make_shared<net::HeaderTokenAuthenticator>(
      net::NameValueList{{"Authorization", "Basic " + FUsuario}}));
}

// The reply's top-level "message" (else "mensagem") as plain words: brackets, braces and
// quotes dropped, colons made blanks. A reply that is no JSON object is given as it came.
std::optional<std::string> TTrayCorp::MensagemRetorno(const SessaoRest& sessao) {
  const std::string& conteudo = sessao.ConteudoRetorno();
  if (conteudo.empty()) return "";
  const JsonNode raiz = sessao.JsonRetorno();
  if (!raiz.IsObject()) {
    RegistraLog("Não foi possível tratar a mensagem do retorno da API. Exceção " +
                    sessao.Mascara("A resposta não é um objeto JSON: " + conteudo),
                "E");
    return conteudo;
  }
  std::string texto;
  for (const char* membro : {"message", "mensagem"})
    if (raiz.Value().contains(membro)) {
      texto = raiz.Value()[membro].dump();
      break;
    }
  std::string limpo;
  for (char ch : texto) {
    if (ch == '[' || ch == ']' || ch == '{' || ch == '}' || ch == '"') continue;
    limpo += ch == ':' ? ' ' : ch;
  }
  return limpo;
}

bool TTrayCorp::ConectaEndereco() {
  RegistraLog("Inicio da conexão com a API", "I");
  static const Lista kMarcas{"/fabricantes", "as marcas",    "Busca de Marcas",
                             "nome",         "fabricanteId", false};
  static const Lista kEnvio{
      "/fretes", "as formas de envio", "Busca Formas de Envio", "nome", "freteId", true};
  static const Lista kPagamento{"/formasPagamento",
                                "as formas de pagamento",
                                "Busca Formas de Pagamento",
                                "formaPagamentoId",
                                "nome",
                                false};
  if (FbExpMarcaProduto) BuscaLista(kMarcas, FLstMarcas);
  BuscaLista(kEnvio, FLstFormaEnvio);
  BuscaLista(kPagamento, FLstFormaPagamento);
  FDepositoAPI = BuscaDeposito();
  return true;
}

// One reference list: every object of the reply (with soAtivos, those whose "ativo" is
// true) under its key member, upper case and accents folded. A list that cannot be read
// stays empty, and the orders that need it wait (ListaDaPassagem).
void TTrayCorp::BuscaLista(const Lista& lista, ListaIds& destino) {
  const std::string nome = lista.nome;
  RegistraLog("Inicio da busca d" + nome + " na API ", "I");
  destino.Clear();
  {
    SessaoRest sessao(Rest());
    const Falha falha{
        .evento = lista.evento,
        .log = "Não foi possível buscar " + nome + " na API.",
        .descricao = integracao::TiraAcentos("Não foi possível buscar " + nome + " na API.")};
    bool lida = false;
    if (Requisita(sessao, net::HttpMethod::Get, lista.recurso, nullptr, {200}, falha)) {
      const JsonNode raiz = sessao.JsonRetorno();
      lida = raiz.IsArray();
      if (!lida) FalhaLeitura(sessao, falha, "A resposta não é uma lista JSON");
      for (std::size_t i = 0; raiz.IsArray() && i < raiz.Count(); ++i) {
        const JsonNode item = raiz[i];
        if (!item.IsObject()) continue;
        if (lista.soAtivos && !(item.Value().contains("ativo") && item.Value()["ativo"] == true))
          continue;
        destino.Add(ChaveLista(LeCampoJSON(item, lista.membroChave, true)),
                    {LeCampoJSON(item, lista.membroValor, true)});
      }
    }
    ListaDaPassagem("d" + nome, lida);
  }
  RegistraLog("Fim da busca d" + nome + " na API ", "I");
}

// The id of the store's first distribution centre; "" when none could be read.
std::string TTrayCorp::BuscaDeposito() {
  SessaoRest sessao(Rest());
  const std::string log = "Não foi possível buscar o depósito na API.";
  const Falha retorno{.evento = "Busca de Deposito",
                      .descricao = "Nao foi possivel buscar o deposito na API."};
  Falha excecao = retorno;
  excecao.log = log;
  const Resultado r = Envia(sessao, net::HttpMethod::Get, "/centrosdistribuicao", nullptr, {200},
                            retorno, &excecao);
  if (r == Resultado::Recusado) RegistraLog(log + " Exceção " + sessao.TrechoRetorno(), "E");
  if (r != Resultado::Aceito) return "";
  const JsonNode lista = sessao.JsonRetorno();
  if (!lista.IsArray()) {
    FalhaLeitura(sessao, excecao, "A resposta não é uma lista JSON");
    return "";
  }
  if (lista.Count() == 0) return "";
  return LeCampoJSON(lista[0], "id");
}

std::string TTrayCorp::BuscaIDLista(const std::string& chave, const ListaIds& lista) {
  for (const auto& [nome, objeto] : lista)
    if (nome == chave) return objeto.Value;
  return "";
}

// ---- Orders ----

bool TTrayCorp::BuscaDados() {
  RegistraLog("Inicio da busca dos pedidos na API", "I");
  FPedidosLidos.clear();
  bool resposta = true;
  {
    SessaoRest sessao(Rest());
    Resultado primeira = Resultado::Aceito;
    LePaginasPedidos(sessao, true, primeira);
    // A first page refused is asked for once more, with the dates alone.
    if (primeira == Resultado::Recusado) {
      FPedidosLidos.clear();
      LePaginasPedidos(sessao, false, primeira);
    }
    resposta = primeira != Resultado::Excecao;
  }
  RegistraLog("Fim da busca dos pedidos na API", "I");
  return resposta;
}

// Every page of the orders from ten days before the last pass to today. A page that fails
// ends the list there; the pages read are kept and the rest comes at the next pass.
bool TTrayCorp::LePaginasPedidos(SessaoRest& sessao, bool comHora, Resultado& primeira) {
  PaginasPedidos paginas(rtl::FormatDateTime("yyyy-mm-dd", rtl::IncDay(FDataInicial, -10)),
                         rtl::FormatDateTime("yyyy-mm-dd", rtl::Date()), FStatusPed, comHora);
  const auto falhas = [](int pagina) {
    FalhasPagina f;
    if (pagina == 1) {
      f.retorno = {.evento = "Busca de Pedidos",
                   .log = "Não foi possível buscar os pedidos na API.",
                   .descricao = "Nao foi possivel buscar os pedidos na API."};
      f.excecao = f.retorno;
    } else {
      f.retorno = {.chave = std::to_string(pagina),
                   .evento = "Busca de Pedidos",
                   .log = "Não foi possível buscar os pedidos por página.",
                   .descricao = "Nao foi possivel buscar os pedidos por pagina na API."};
      f.excecao = f.retorno;
    }
    return f;
  };
  return LePaginas(
      sessao, paginas, [](const JsonNode& raiz) { return raiz; }, falhas, FPedidosLidos, &primeira);
}

bool TTrayCorp::CarregaCDS() {
  bool resposta = true;
  try {
    AbreDatasetsPedidos();
    if (FPedidosLidos.empty()) return true;
    RegistraLog("Inicio da importação dos dados da API", "I");
    FPedidosFalhos = 0;
    resposta = ImportaPedidos(FPedidosLidos);
    int lidos = 0;
    for (const plataformas::ItemLido& item : FPedidosLidos) lidos += item.no.IsObject();
    RegistraLog("Total de pedidos lidos " + std::to_string(lidos - FPedidosFalhos), "I");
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

int TTrayCorp::PaginaDe(const JsonNode& pedido) const {
  for (const plataformas::ItemLido& item : FPedidosLidos)
    if (!item.no.IsNil() && !pedido.IsNil() && &item.no.Value() == &pedido.Value())
      return item.pagina;
  return 1;
}

// The shared error shape; a message alone is an acceptance ({"message": "Pedido atualizado
// com sucesso"}).
std::optional<std::string> TTrayCorp::ErroNoCorpo(const JsonNode& raiz) const {
  return plataformas::ErroPadrao(raiz);
}
