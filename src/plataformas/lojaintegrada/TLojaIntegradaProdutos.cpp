// The catalogue export: the options of the store's colour and size grades, then either a
// parent product per code with one variation per colour and size (each followed by its
// stock and price), or one simple product per code, created once.
#include <algorithm>
#include <exception>

#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/kit/ValorJson.h"
#include "plataformas/lojaintegrada/TLojaIntegrada.h"
#include "rtl/Strings.h"

using integracao::LeCampoJSON;
using integracao::VinculoProduto;
using plataformas::Efeito;
using plataformas::ExportaProdutos;
using plataformas::Falha;
using plataformas::NumeroJson;
using plataformas::Recurso;
using plataformas::SessaoRest;

namespace {

// Event name shared by every variation and parent-product send in the grade export.
const char* const kEnvio = "Envio de Produto";

// Reads a field of the current row as text.
std::string Campo(const data::DataSet& q, const char* nome) {
  return q.FieldByName(nome).AsString();
}

// The link of one variation row (colour and size), or of every row of a code.
VinculoProduto Vinculo(const std::string& codigo, const std::string& id, const std::string& md5,
                       const std::string& tam = "", const std::string& cor = "") {
  // The id is set only when it is not blank, and colour and size are set together when either is
  // given, so Vinculo("1001", "", md5) leaves id, colour and size all unset and links every row of
  // the code.
  VinculoProduto v{codigo, std::nullopt, std::nullopt, std::nullopt, md5};
  if (!rtl::Trim(id).empty()) v.id = id;
  if (!tam.empty() || !cor.empty()) {
    v.cor = cor;
    v.tam = tam;
  }
  return v;
}

}  // namespace

// Upper-cases the name and compares it to each stored text exactly; the first match wins. which 0
// returns the stored sChave (the option id), any other value returns sValor (the option name), and
// an empty string means not found. For example, EnviaOpcoes asks for 1 to test presence, while
// EnviaVariacao asks for 0 to get the id.
std::string BuscaIDLista(const std::string& nome, const ListaCorTam& lista, int which) {
  const std::string chave = rtl::AnsiUpperCase(nome);
  for (const auto& [texto, opcao] : lista)
    if (texto == chave) return which == 0 ? opcao.sChave : opcao.sValor;
  return "";
}

// ---- Grades ----

bool TLojaIntegrada::ConectaEndereco() {
  // With colours and sizes not exported there are no options to load, so the connection counts as
  // done.
  if (!FbExpCoresTamanhos) return true;
  try {
    // Both attribute ids are required before anything is loaded.
    if (FCorAtributo == 0 || FTamAtributo == 0) {
      GravaLogIntegracao("", Plataforma(), "Conecta API",
                         "Favor informar o ID dos atributos da Cor/Tamanho", 1);
      return false;
    }
    SessaoRest sessao(Rest());
    // Colours and then sizes are loaded on one session; CarregaOpcoesAtributo reports its own
    // request failures, so this catch only sees exceptions raised outside those requests.
    CarregaOpcoesAtributo(sessao, FCorAtributo, "cores", FLstCores);
    CarregaOpcoesAtributo(sessao, FTamAtributo, "tamanhos", FLstTamanhos);
    return true;
  } catch (const std::exception& e) {
    GravaLogIntegracao("", Plataforma(), "Conecta Endereco",
                       std::string("Nao foi possivel conectar na API. Excecao: ") + e.what(), 1);
    return false;
  }
}

// A refusal leaves the list empty without an event; a failed exchange is reported.
void TLojaIntegrada::CarregaOpcoesAtributo(SessaoRest& sessao, int grade, const std::string& nome,
                                           ListaCorTam& lista) {
  // Cleared first so that a failed load leaves an empty list rather than options from an earlier
  // run.
  lista.clear();
  try {
    sessao.Executa(net::HttpMethod::Get,
                   Recurso("/grades/{id}").Segmento("id", rtl::IntToStr(grade)));
  } catch (const std::exception& e) {
    FalhaExcecao(sessao,
                 {.chave = nome,
                  .evento = "Busca Atributos",
                  .descricao = "Nao foi possivel buscar os atributos na API."},
                 e.what());
    return;
  }
  if (!sessao.StatusRetorno(200)) return;
  // Each option under "variacoes" becomes an entry keyed by its name (read with the true flag) and
  // holding its id and name; options with blank names are skipped.
  const integracao::JsonNode opcoes = sessao.JsonRetorno()["variacoes"];
  for (std::size_t i = 0; i < opcoes.Count(); ++i) {
    const std::string texto = LeCampoJSON(opcoes[i], "nome", true);
    if (rtl::Trim(texto).empty()) continue;
    lista.push_back({texto, {LeCampoJSON(opcoes[i], "id", true), LeCampoJSON(opcoes[i], "nome")}});
  }
}

// What sets EnviaCores and EnviaTamanhos apart.
struct TLojaIntegrada::Grade {
  // Selects the colour query (CADCOR.DESCRICAO) instead of the size query (PA.TAM).
  bool cores;
  // A reference to the member list, so options created during the pass are found by later lookups
  // in the same run.
  ListaCorTam& lista;
  int id;
  const char* evento;
  // Prefix placed before the exception text when the query cannot be opened.
  const char* falhaSQL;
  const char* falhaEnvio;
  // Dump name prefix; the option name is appended to it.
  const char* dump;
  // Text appended after the count of created options.
  const char* contagem;
};

bool TLojaIntegrada::EnviaCores() {
  return EnviaOpcoes({true, FLstCores, FCorAtributo, "Envio de Cores",
                      "Nao foi possivel encontrar o produto da API no ERP. Excecao: ",
                      "Nao foi possivel enviar o atributo cor para API.", "EnvioCores_",
                      " cores novas enviadas com sucesso para API."});
}

bool TLojaIntegrada::EnviaTamanhos() {
  return EnviaOpcoes({false, FLstTamanhos, FTamAtributo, "Envio de Tamanhos",
                      "Nao foi possivel fazer aberta do SQL do envio de tamanhos. Excecao: ",
                      "Nao foi possivel enviar o atributo tamanho para API.", "EnvioTamanhos_",
                      " tamanhos novos enviados com sucesso para API."});
}

// Creates the ERP's colours (or sizes) of the exported rows that the store's grade lacks.
bool TLojaIntegrada::EnviaOpcoes(const Grade& g) {
  SessaoRest sessao(Rest());
  auto query = NovaQuery();
  // The column holding the option name in the query's result.
  const char* campo = g.cores ? "DESCRICAO" : "TAM";
  try {
    auto& s = query->SQL();
    if (g.cores) {
      s.Add("SELECT DISTINCT");
      s.Add("CADCOR.DESCRICAO ");
    } else {
      s.Add("SELECT DISTINCT PA.TAM");
    }
    // Prices are joined to the item rows; colours use a left join, so a row without a colour comes
    // back blank and is skipped in the loop.
    s.Add("FROM " + DBLocal("TABPRECO") + " TP ");
    s.Add("INNER JOIN " + DBLocal("PA_ITEN") + " PA ON (TP.CODIGO = PA.CODIGO)");
    if (g.cores) s.Add("LEFT JOIN " + DBLocal("CADCOR") + " CADCOR ON (PA.COR = CADCOR.COR)");
    const integracao::ProdutosExportaveis exportaveis = Exportaveis();
    // Restricts the rows to exportable products and binds that restriction's parameters before
    // opening.
    exportaveis.Condicao(s, {"TP", "PA", ""}, false);
    exportaveis.Liga(*query);
    query->Open();
  } catch (const std::exception& e) {
    GravaLogIntegracao("", Plataforma(), g.evento, g.falhaSQL + std::string(e.what()), 1);
    return false;
  }
  int criadas = 0;
  for (query->First(); !query->Eof(); query->Next()) {
    const std::string nome = Campo(*query, campo);
    // Skips blank names and names the grade already has; a lookup with which 1 returns the name,
    // so a non-empty result means the option is known.
    if (rtl::Trim(nome).empty() || !BuscaIDLista(nome, g.lista, 1).empty()) continue;
    const net::Json corpo = {{"nome", nome}};
    const Falha falha{
        .chave = nome, .evento = g.evento, .descricao = g.falhaEnvio, .dump = g.dump + nome};
    // Found by its name in the grade read at the next pass when its id is not read here.
    if (!Requisita(sessao, net::HttpMethod::Post, Efeito::Criacao,
                   Recurso("/grade/{id}/variacao").Segmento("id", rtl::IntToStr(g.id)), &corpo,
                   {201}, falha))
      continue;
    // The created id is trimmed; a reply without one is reported and that option is skipped.
    const std::string id = rtl::Trim(LeCampoJSON(sessao.JsonRetorno(), "id", true));
    if (id.empty()) {
      FalhaLeitura(sessao, falha, "Resposta sem o id da opção");
      continue;
    }
    // Stored with an upper-cased key so that BuscaIDLista finds it later in this same pass.
    g.lista.push_back({rtl::AnsiUpperCase(nome), {id, nome}});
    ++criadas;
  }
  if (criadas > 0)
    GravaLogIntegracao("", Plataforma(), g.evento, rtl::IntToStr(criadas) + g.contagem, 0);
  // Only a query that cannot be opened returns false; failed posts are reported and the loop goes
  // on.
  return true;
}

// ---- Products ----

std::string TLojaIntegrada::ColecaoPedido() const {
  // Default value of the first COLECAO column, matched case-insensitively; an empty string when
  // there is none.
  for (const auto& [coluna, padrao] : FDadosPadraoPed)
    if (rtl::SameText(coluna, "COLECAO")) return padrao.Value;
  return "";
}

// Export rules: ID_ECOM, MD5 and ID_ECOMPA are left out of the row digest, ID_ECOM holds the store
// id, and each digest stamp logs its success or its exception.
plataformas::RegrasExportacao TLojaIntegrada::RegrasLojaIntegrada() {
  plataformas::RegrasExportacao r;
  r.foraDoMD5 = {"ID_ECOM", "MD5", "ID_ECOMPA"};
  r.campoId = "ID_ECOM";
  r.avisoCarimbo = [this](const VinculoProduto& v, const std::exception* erro) {
    if (!erro)
      GravaLogIntegracao("", Plataforma(), "Grava MD5",
                         "Gravado o ID / MD5 da PA_ITEN (" + v.codigo + ")", 0);
    else
      GravaLogIntegracao(
          "", Plataforma(), "Grava MD5",
          "Erro na Gravação do ID / MD5 do PA_ITEN (" + v.codigo + "). Excecao: " + erro->what(),
          1);
  };
  return r;
}

bool TLojaIntegrada::EnviaProdutos() {
  SessaoRest sessao(Rest());
  auto query = NovaQuery();
  ExportaProdutos exporta(*this, RegrasLojaIntegrada());
  if (!FbExpCoresTamanhos) {
    try {
      MontaSQLSimples(*query);
      query->Open();
    } catch (const std::exception& e) {
      GravaLogIntegracao(
          "", Plataforma(), "Envio de Produtos",
          std::string("Nao foi possivel fazer abertura do SQL do envio de produtos. Excecao: ") +
              e.what(),
          1);
      return false;
    }
    // Reset before the run so that the result reflects only failures raised during this export.
    falhaSimples_ = false;
    exporta.Executa(sessao, *query, *this);
    return !falhaSimples_;
  }
  try {
    MontaSQLGrade(*query, ColecaoPedido());
    query->Open();
  } catch (const std::exception&) {
    GravaLogIntegracao("", Plataforma(), kEnvio,
                       "Nao foi possivel encontrar o produto da API no ERP.", 1);
    return false;
  }
  // Shared state across rows: the current code, its parent id, and whether variations were sent
  // since the parent was last written.
  Exportacao e(exporta);
  for (query->First(); !query->Eof(); query->Next()) EnviaLinhaGrade(sessao, *query, e);
  // Parents are flushed only when the code changes, so the last code's parent is updated here if
  // any of its variations went out.
  if (!rtl::Trim(e.codigo).empty() && e.pendente) EnviaProdutoPrincipal(sessao, e, true);
  return !e.falhou;
}

void TLojaIntegrada::EnviaLinhaGrade(SessaoRest& sessao, db::TJovQuery& q, Exportacao& e) {
  std::string sku;
  try {
    // The digest is computed first; the SKU joins code, colour and size, for example 1001-001-P.
    const std::string md5 = e.exporta.MD5(q);
    sku = Campo(q, "CODIGO") + "-" + Campo(q, "COR") + "-" + Campo(q, "TAM");
    // Free stock is quantity minus pending, clamped at zero, so 3 - 5 gives 0.
    const double estoque =
        std::max(0.0, q.FieldByName("QUANTIDADE").AsFloat() - q.FieldByName("QTDE_PEND").AsFloat());
    // Unchanged rows return before the code check, so they never open or flush a parent.
    if (e.exporta.Inalterada(q, md5)) return;
    if (Campo(q, "CODIGO") != e.codigo) NovoPrincipal(sessao, q, e);
    // Without a parent id the variation cannot point to a parent and is skipped.
    if (rtl::Trim(e.id).empty()) return;
    EnviaVariacao(sessao, q, e, md5, sku, estoque);
  } catch (const std::exception& ex) {
    // Exceptions are reported per row, so one bad row does not stop the others.
    FalhaExcecao(sessao,
                 {.chave = sku,
                  .evento = "Envio de Produtos",
                  .descricao = "Nao foi possivel enviar o produto para API.",
                  .dump = "EnvioProduto_" + sku},
                 ex.what());
  }
}

void TLojaIntegrada::NovoPrincipal(SessaoRest& sessao, db::TJovQuery& q, Exportacao& e) {
  // The previous code's parent is updated before the state moves on to the new code.
  if (e.pendente) EnviaProdutoPrincipal(sessao, e, true);
  e.codigo = Campo(q, "CODIGO");
  e.descricao = Campo(q, "DESC_DETALHADA");
  e.nome = Campo(q, "DESCRICAO");
  e.pendente = false;
  e.id.clear();
  // A row that already carries ID_ECOMPA finds its parent through the store; otherwise the parent
  // is created.
  const std::string conhecido = rtl::Trim(Campo(q, "ID_ECOMPA"));
  if (!conhecido.empty())
    e.id = BuscaProdutoPrincipal(sessao, conhecido);
  else
    EnviaProdutoPrincipal(sessao, e, false);
}

// The variation (updated or created), then its stock and price. A new variation keeps its
// id whatever follows, or it would be created again; the row's digest is written only when
// the stock and the price went through too, so a failed one is sent again next pass.
void TLojaIntegrada::EnviaVariacao(SessaoRest& sessao, db::TJovQuery& q, Exportacao& e,
                                   const std::string& md5, const std::string& sku, double estoque) {
  // Colour is looked up by DESCOR and size by TAM, each returning the option id.
  const std::string cor = BuscaIDLista(Campo(q, "DESCOR"), FLstCores, 0);
  const std::string tam = BuscaIDLista(Campo(q, "TAM"), FLstTamanhos, 0);
  if (rtl::Trim(cor).empty() || rtl::Trim(tam).empty()) {
    // Its option waits for its id (read from the store's grade at the next pass).
    const std::string opcao = rtl::Trim(cor).empty() ? "da cor " + Campo(q, "DESCOR")
                                                     : "do tamanho " + Campo(q, "TAM");
    RegistraLog("A variação " + sku + " aguarda o id " + opcao + " na grade da API.", "E");
    return;
  }
  net::Json v;
  v["sku"] = sku;
  v["ativo"] = true;
  // The parent, colour and size are referenced by API paths built from their ids.
  v["pai"] = "/api/v1/produto/" + e.id;
  v["tipo"] = "atributo_opcao";
  v["peso"] = NumeroJson(q.FieldByName("PESO").AsFloat());
  v["gtin"] = Campo(q, "BARRA");
  v["variacoes"] =
      net::Json::array({"/api/v1/grade/" + rtl::IntToStr(FCorAtributo) + "/variacao/" + cor,
                        "/api/v1/grade/" + rtl::IntToStr(FTamAtributo) + "/variacao/" + tam});
  const Falha falha{.chave = sku,
                    .evento = kEnvio,
                    .descricao = "Nao foi possivel integrar o produto na API.",
                    .dump = "EnvioProduto_" + sku};
  // A row with a store id is updated with PUT; one without is created with POST.
  const std::string idEcom = rtl::Trim(Campo(q, "ID_ECOM"));
  const Criacao registro{sku, kEnvio, "A variação " + sku};
  std::string id;
  if (!idEcom.empty()) {
    if (FbExpDescProdutos) v["nome"] = Campo(q, "DESCRICAO");
    v["data_criacao"] = nullptr;
    v["data_modificacao"] = nullptr;
    if (!Requisita(sessao, net::HttpMethod::Put, Efeito::Atualizacao,
                   Recurso("/produto/{id}").Segmento("id", idEcom), &v, {200}, falha))
      return;
    id = idEcom;
    Sucesso("", sku, kEnvio, "Produto alterado na API. ID " + id);
  } else {
    v["nome"] = Campo(q, "DESCRICAO");
    if (CriaSemRepetir(sessao, net::HttpMethod::Post, "/produto", &v, {201}, falha, registro) !=
        Resultado::Aceito)
      return;
    // Without a readable created id the method stops before stock, price and stamp.
    const std::optional<std::string> criado = IdCriado(sessao, registro, IdNaRaiz);
    if (!criado) return;
    id = *criado;
    Sucesso("", sku, kEnvio, "Produto inserido na API. ID " + id);
  }
  // Both updates are attempted even when the first fails; an empty digest is stamped unless both
  // succeed.
  const bool estoqueEnviado = Atualiza(sessao, sku, id, estoque, true);
  const bool precoEnviado = Atualiza(sessao, sku, id, q.FieldByName("PRECO").AsFloat(), false);
  // The creation mark is cleared only when the stamp is written.
  if (e.exporta.Carimba(Vinculo(Campo(q, "CODIGO"), id, estoqueEnviado && precoEnviado ? md5 : "",
                                Campo(q, "TAM"), Campo(q, "COR"))))
    CriacaoGravada(registro);
  // Marks the parent to be updated when the code changes or the pass ends.
  e.pendente = true;
}

void TLojaIntegrada::EnviaProdutoPrincipal(SessaoRest& sessao, Exportacao& e, bool atualiza) {
  net::Json p;
  p["sku"] = e.codigo;
  p["ativo"] = true;
  p["tipo"] = "atributo";
  p["removido"] = false;
  p["descricao_completa"] = e.descricao;
  p["grades"] = net::Json::array({"/api/v1/grades/" + rtl::IntToStr(FCorAtributo),
                                  "/api/v1/grades/" + rtl::IntToStr(FTamAtributo)});
  // Kept apart from falha, whose description changes per branch, so exceptions keep the general
  // message.
  const Falha excecao{.chave = e.codigo,
                      .evento = kEnvio,
                      .descricao = "Nao foi possivel integrar o produto principal na API.",
                      .dump = "EnvioProduto_" + e.codigo};
  Falha falha = excecao;
  Resultado resultado;
  if (atualiza) {
    // On update the name is sent only when product descriptions are exported; on creation it is
    // always sent.
    if (FbExpDescProdutos) p["nome"] = e.nome;
    falha.descricao = "Nao foi possivel atualizar o produto principal na API.";
    resultado = Envia(sessao, net::HttpMethod::Put, Efeito::Atualizacao,
                      Recurso("/produto/{id}").Segmento("id", e.id), &p, {200}, falha, &excecao);
    if (resultado == Resultado::Aceito)
      Sucesso("", e.codigo, kEnvio, "Produto principal atualizado na API.");
  } else {
    p["nome"] = e.nome;
    falha.descricao = "Nao foi possivel incluir o produto principal na API.";
    const Criacao registro{e.codigo, kEnvio, "O produto " + e.codigo};
    resultado = CriaSemRepetir(sessao, net::HttpMethod::Post, "/produto", &p, {201}, falha,
                               registro, &excecao);
    if (resultado == Resultado::Aceito) {
      const std::optional<std::string> id = IdCriado(sessao, registro, IdNaRaiz);
      if (!id) return;  // held: its variants wait for its id
      // Its id goes to the ERP with its variants' rows.
      CriacaoGravada(registro);
      e.id = *id;
      Sucesso("", e.codigo, kEnvio, "Produto principal incluido na API.");
    }
  }
  // A create whose reply was lost is held by its mark; the pass goes on.
  if (resultado == Resultado::Excecao && (atualiza || !TalvezRecebida())) e.falhou = true;
}

// The parent of a store product: the last part of its "pai" path.
std::string TLojaIntegrada::BuscaProdutoPrincipal(SessaoRest& sessao, const std::string& id) {
  const Falha falha{.chave = id,
                    .evento = "Busca ID Produto",
                    .descricao = "Nao foi possivel buscar o ID do produto principal na API."};
  // On failure an empty id is returned, which leaves the code's variations skipped.
  if (!Requisita(sessao, net::HttpMethod::Get, Recurso("/produto/{id}").Segmento("id", id), nullptr,
                 {200}, falha))
    return "";
  const std::string pai = rtl::Trim(LeCampoJSON(sessao.JsonRetorno(), "pai", true));
  const std::size_t barra = pai.rfind('/');
  // For example, "/api/v1/produto/123" gives "123"; a value with no slash gives "".
  return barra == std::string::npos ? "" : pai.substr(barra + 1);
}

// The stock (`estoque`) or the price of a store product; true when the store took it.
bool TLojaIntegrada::Atualiza(SessaoRest& sessao, const std::string& sku, const std::string& id,
                              double valor, bool estoque) {
  const std::string texto = rtl::FloatToStr(valor);
  const std::string resto = std::string(estoque ? " o estoque" : " o preco") +
                            " do produto na API. " + (estoque ? "Estoque: " : "Preco: ") + texto +
                            " SKU: " + sku;
  const char* evento = estoque ? "Atualiza Estoque" : "Atualiza Preco";
  // Keyed and dumped by the store id, with the value and SKU written into the message.
  const Falha falha{.chave = id,
                    .evento = evento,
                    .descricao = "Nao foi possivel atualizar" + resto + ".",
                    .dump = (estoque ? "AtualizaEstoque_" : "AtualizaPreco_") + id};
  try {
    // Stock is sent as a managed quantity, and price as the "cheio" value.
    const net::Json corpo = estoque
                                ? net::Json{{"gerenciado", true}, {"quantidade", NumeroJson(valor)}}
                                : net::Json{{"cheio", NumeroJson(valor)}};
    const Recurso recurso =
        Recurso(estoque ? "/produto_estoque/{id}" : "/produto_preco/{id}").Segmento("id", id);
    if (!Requisita(sessao, net::HttpMethod::Put, Efeito::Atualizacao, recurso, &corpo, {200},
                   falha))
      return false;
  } catch (const std::exception& ex) {
    // Exceptions from building or sending the request are reported and count as not taken.
    FalhaExcecao(sessao, falha, ex.what());
    return false;
  }
  Sucesso("", id, evento, "Atualizado" + resto);
  return true;
}
