// The catalogue export: one store product per item row (parameter PRO 100 = "0"), or a main
// product per code with one variant per item row; categories created when missing; the
// store id and row MD5 stamped in PA_ITEN after each accepted send.
#include <algorithm>
#include <exception>

#include "integracao/UntFuncoes.h"
#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/JovQuery.h"
#include "jovlib/db/JovTransaction.h"
#include "plataformas/kit/ColunasEstoque.h"
#include "plataformas/kit/ValorJson.h"
#include "plataformas/tray/TTray.h"
#include "plataformas/tray/TextoRico.h"
#include "rtl/Strings.h"

using integracao::LeCampoJSON;
using integracao::VinculoProduto;
using plataformas::ExportaProdutos;
using plataformas::Falha;
using plataformas::NumeroJson;
using plataformas::Recurso;
using plataformas::SessaoRest;

namespace {

// kTray and kEnvio are the platform and event names passed to the GravaLogIntegracao calls here,
// so the product-send log rows share them.
const char* const kTray = "Tray";
const char* const kEnvio = "Envio de Produto";

// Every column name read through Campo or Numero must be selected by MontaSQLProdutos; conditional
// columns (COMPRI, OBS_PRODUTO, DESC_MARCA, ID_ECOM_PRODUTO) are read only under the same flag
// that adds them to the SQL.
std::string Campo(const data::DataSet& q, const char* nome) {
  return q.FieldByName(nome).AsString();
}
double Numero(const data::DataSet& q, const char* nome) {
  return q.FieldByName(nome).AsFloat();
}

// The first text, or the second when it is blank.
std::string Ou(const std::string& a, const std::string& b) {
  // Example: Ou("  ", "Camiseta") gives "Camiseta"; a non-blank first text is returned as is,
  // untrimmed.
  return rtl::Trim(a).empty() ? b : a;
}

// Q + E - P: the deposits' stock, plus what is in dispatch, less what orders hold; never
// below 0.
double Estoque(const data::DataSet& q) {
  // Example: QUANTIDADE 5, QTDE_EXPEDICAO 2 and QTDE_PEND 9 give 5 + 2 - 9 = -2, sent as 0.
  return std::max(0.0,
                  Numero(q, "QUANTIDADE") + Numero(q, "QTDE_EXPEDICAO") - Numero(q, "QTDE_PEND"));
}

VinculoProduto Vinculo(const data::DataSet& q, const std::string& id, const std::string& md5) {
  // The link starts with no id and takes one only when a non-blank id is given, so updates (which
  // pass "") carry only code, colour, size and MD5, and a blank id is never set as a value.
  VinculoProduto v{Campo(q, "CODIGO"), Campo(q, "COR"), Campo(q, "TAM"), std::nullopt, md5};
  if (!rtl::Trim(id).empty()) v.id = id;
  return v;
}

}  // namespace

// What every product request carries, for a row (shape "0") or a main product.
struct TTray::DadosProduto {
  // The dimensions stay 0 unless PRO 70 is "S". In the variant shape, estoque is the sum over the
  // changed rows of one code.
  double peso = 0, estoque = 0, compri = 0, largura = 0, espessura = 0;
  std::string referencia, categoria, etiqueta, detalhe, modelagem, palavraChave, generoMkt,
      generoMedida;
};

// The main product being built in the shape with variants, from the first changed row of
// its code.
struct TTray::Principal {
  // Holds a reference to the export so variant rows can ask it for MD5, Inalterada and Carimba; it
  // must not outlive the ExportaProdutos built in EnviaProdutos. An empty codigo means no changed
  // row was seen yet; an empty id makes the code's variants be skipped.
  explicit Principal(ExportaProdutos& x) : exporta(x) {}
  ExportaProdutos& exporta;
  DadosProduto dados;
  std::string codigo, id, nome, descricao, marca, obs;
  double preco = 0, custo = 0;
  bool pendente = false;  // a variant of the code was sent: the main product is updated
};

// foraDoMD5 always starts with the four link columns. Each export flag that is off adds the
// columns it governs, so, for example, with FbExpTabPrecos off, PRECO and CUSTO are left out of
// the row MD5 as well.
plataformas::RegrasExportacao TTray::RegrasTray() {
  plataformas::RegrasExportacao r;
  r.foraDoMD5 = {"ID_ECOM", "MD5", "ID_ECOMPA", "ID_ECOM_PRODUTO"};
  auto fora = [&r](std::initializer_list<const char*> campos) {
    for (const char* c : campos) r.foraDoMD5.emplace_back(c);
  };
  if (!FbExpOBSProduto) fora({"OBS_PRODUTO", "DESC_DETALHADA"});
  if (!FbExpDescProdutos) fora({"DESCRICAO", "DESCRICAO2", "PROD_ECOM_DESC", "TITULO"});
  if (!FbExpTabPrecos) fora({"PRECO", "CUSTO"});
  if (!FbExpMarcaProduto) fora({"MARCA", "DESC_MARCA", "PROD_ECOM_MARCA"});
  r.campoId = "ID_ECOM";
  // Called after each stamp attempt: no error logs status 0, a DatabaseError logs the same text
  // with status 1, and any other exception logs its what() with status 1.
  r.avisoCarimbo = [this](const VinculoProduto& v, const std::exception* erro) {
    const std::string nome =
        "(" + v.codigo + "-" + v.cor.value_or("") + "-" + v.tam.value_or("") + ")";
    if (!erro)
      GravaLogIntegracao("", kTray, "Grava MD5", "Gravado o ID / MD5 do PA_ITEN " + nome, 0);
    else if (dynamic_cast<const db::DatabaseError*>(erro))
      GravaLogIntegracao("", kTray, "Grava MD5", "Gravado o ID / MD5 do PA_ITEN " + nome, 1);
    else
      GravaLogIntegracao(
          "", kTray, "Grava MD5",
          std::string("Erro no Processo do ID / MD5 do PA_ITEN. Exceção ") + erro->what(), 1);
  };
  return r;
}

bool TTray::EnviaProdutos() {
  std::string colecao;
  // The COLECAO default is matched without regard to case, and the first match wins; a blank value
  // means no collection filter on the stock columns.
  for (const auto& [coluna, padrao] : FDadosPadraoPed)
    if (rtl::SameText(coluna, "COLECAO")) {
      colecao = padrao.Value;
      break;
    }
  auto query = NovaQuery();
  try {
    // Both parameters must be read before MontaSQLProdutos, since the SQL, Dados, Variacao and the
    // SKU rules all depend on them.
    FParamPRO70Tray = BuscaParametro("PRO", 70);
    sParamPRO100 = BuscaParametro("PRO", 100);
    MontaSQLProdutos(*query, rtl::Trim(colecao));
    query->Open();
  } catch (const std::exception& e) {
    GravaLogIntegracao("", kTray, kEnvio,
                       std::string("Nao foi possivel fazer abertura da exportacao dos produtos. "
                                   "Excecao: ") +
                           e.what(),
                       1);
    return false;
  }
  SessaoRest sessao(Rest());
  // FSessaoExporta points at this stack session only during the send; EnviaCategoria returns ""
  // while it is null. It is reset at the end on both the success and the exception path.
  FSessaoExporta = &sessao;
  bool resposta = true;
  try {
    ExportaProdutos exporta(*this, RegrasTray());
    // Shape "0" hands the whole loop to ExportaProdutos, with this object supplying Prepara,
    // Envio, Aceito and FalhaLinha; any other PRO 100 value walks the rows here.
    if (sParamPRO100 == "0") {
      exporta.Executa(sessao, *query, *this);
    } else {
      Principal p(exporta);
      for (query->First(); !query->Eof(); query->Next()) EnviaLinhaVariacao(sessao, *query, p);
      // NovoPrincipal updates only the previous code when a new one arrives, so the last code's
      // pending main product is sent here.
      if (!rtl::Trim(p.codigo).empty() && p.pendente) EnviaProdutoPrincipal(sessao, p, true);
    }
  } catch (const std::exception& e) {
    GravaLogIntegracao(
        "", kTray, kEnvio,
        std::string("Nao foi possivel enviar os produtos para API. Excecao: ") + e.what(), 1);
    resposta = false;
  }
  FSessaoExporta = nullptr;
  return resposta;
}

void TTray::MontaSQLProdutos(db::TJovQuery& query, const std::string& colecao) const {
  // Both flags decide which optional columns appear, and each one is applied identically in the
  // SELECT and GROUP BY lists.
  const bool dimensoes = FParamPRO70Tray == "S";
  const bool variacoes = sParamPRO100 != "0";
  const integracao::ProdutosExportaveis exportaveis = Exportaveis();
  // Dispatch of any order, with or without a customer row.
  const plataformas::ColunasEstoque estoque{
      .tabela = [this](const std::string& t) { return DBLocal(t); },
      .depositos = exportaveis.Depositos(),
      .porColecao = !colecao.empty(),
      .colecao = colecao,
      .expedicaoComCliente = false};
  const std::string descDetalhada =
      "CAST(SUBSTRING(PRODUTO_ECOM.DESC_DETALHADA FROM 1 FOR 4000) AS VARCHAR(4000))";
  auto& s = query.SQL();
  s.Clear();
  // PRECO comes from the first exportable price table of the code, built by the exportaveis
  // helper.
  s.Add("SELECT TABPRECO.CODIGO, " +
        exportaveis.PrecoPrimeiraTabela("TABPRECO.CODIGO", DBLocal("TABPRECO")) +
        " AS PRECO, PRODUTO.CUSTO, ");
  s.Add("PRODUTO.DESCRICAO, PRODUTO.DESCRICAO2, ");
  s.Add("PRODUTO.PESO, PRODUTO.UNIDADE, PAITEN.COR, PAITEN.TAM,");
  // The item rows of every deposit share one link: the digest only while they agree.
  s.Add("MAX(PAITEN.ID_ECOM) AS ID_ECOM, ");
  // Example: two deposit rows of one size with MD5 'a' and 'b' (or with different ID_ECOM) give a
  // NULL MD5, so the grouped row carries no digest.
  s.Add("CASE WHEN MIN(COALESCE(PAITEN.MD5, '')) = MAX(COALESCE(PAITEN.MD5, '')) ");
  s.Add("AND MIN(COALESCE(PAITEN.ID_ECOM, '')) = MAX(COALESCE(PAITEN.ID_ECOM, '')) ");
  s.Add("THEN MAX(PAITEN.MD5) END AS MD5, ");
  s.Add("CADCOR.DESCRICAO AS DESCOR, ETQPROD.DESCRICAO AS CATEGORIA,");
  s.Add("PAITEN.BARRA, PRODUTO.ETIQUETA, ");
  estoque.Adiciona(s);
  s.Add(",");
  // ID_ECOMPA is the highest variant id among the exportable item rows of the same code, of any
  // colour or size. NovoPrincipal uses it to reach the main product through a variant the store
  // already has.
  s.Add("(SELECT MAX(IDPA_ITEN.ID_ECOM) FROM " + DBLocal("PA_ITEN") + " IDPA_ITEN ");
  s.Add("WHERE IDPA_ITEN.CODIGO = TABPRECO.CODIGO");
  s.Add("AND " + exportaveis.CondicaoItem("IDPA_ITEN") + ") AS ID_ECOMPA, ");
  s.Add("FAIXA_ITEN.POSICAO");
  // OBS is cut to 4000 characters and wrapped in MAX because it is not grouped. DESC_DETALHADA is
  // instead grouped by the same expression, which is why descDetalhada is a single string used in
  // both lists.
  if (FbExpOBSProduto)
    s.Add(",MAX(CAST(SUBSTRING(PRODUTO.OBS FROM 1 FOR 4000) AS VARCHAR(4000))) AS OBS_PRODUTO");
  if (FbExpMarcaProduto) s.Add(",PRODUTO.MARCA, MARCA.DESCRICAO AS DESC_MARCA ");
  s.Add(
      ", PRODUTO_ECOM.TITULO, PRODUTO_ECOM.DESCRICAO AS PROD_ECOM_DESC, PRODUTO_ECOM.DETALHE, "
      "PRODUTO_ECOM.MODELAGEM,");
  s.Add(
      "PRODUTO_ECOM.PALAVRA_CHAVE, PRODUTO_ECOM.MARCA AS PROD_ECOM_MARCA, "
      "PRODUTO_ECOM.GENERO_MARKET, PRODUTO_ECOM.GENERO_MEDIDA,");
  s.Add(descDetalhada + " AS DESC_DETALHADA ");
  if (dimensoes) s.Add(",PRODUTO.COMPRI, PRODUTO.LARGURA, PRODUTO.ESPESSURA");
  if (variacoes) s.Add(",PRODUTO.ID_ECOM AS ID_ECOM_PRODUTO");
  s.Add("FROM " + DBLocal("TABPRECO") + " TABPRECO ");
  s.Add("INNER JOIN " + DBLocal("PRODUTO") + " PRODUTO ON (TABPRECO.CODIGO = PRODUTO.CODIGO) ");
  s.Add("INNER JOIN " + DBLocal("PA_ITEN") + " PAITEN ON (TABPRECO.CODIGO = PAITEN.CODIGO) ");
  s.Add("LEFT JOIN " + DBLocal("CADCOR") + " CADCOR ON (PAITEN.COR = CADCOR.COR) ");
  s.Add("LEFT JOIN " + DBLocal("ETQ_PROD") + " ETQPROD ON (PRODUTO.ETIQUETA = ETQPROD.CODIGO) ");
  s.Add("LEFT JOIN " + DBLocal("FAIXA_ITEN") +
        " FAIXA_ITEN ON (PRODUTO.FAIXA = FAIXA_ITEN.FAIXA AND PAITEN.TAM = FAIXA_ITEN.TAMANHO) ");
  s.Add("LEFT JOIN " + DBLocal("PRODUTO_ECOM") +
        " PRODUTO_ECOM ON (TABPRECO.CODIGO = PRODUTO_ECOM.CODIGO)");
  if (FbExpMarcaProduto)
    s.Add("LEFT JOIN " + DBLocal("MARCA") + " MARCA ON (PRODUTO.MARCA = MARCA.CODIGO)");
  exportaveis.Condicao(s, {"TABPRECO", "PAITEN", "PRODUTO"}, true);
  // GROUP BY must list every non-aggregated selected column, including the conditional ones under
  // the same flags. Grouping by COR and TAM merges the deposit rows into one row per code, colour
  // and size.
  s.Add("GROUP BY TABPRECO.CODIGO, ");
  s.Add("PRODUTO.DESCRICAO, PRODUTO.DESCRICAO2, ");
  s.Add("PRODUTO.PESO, PRODUTO.UNIDADE, PAITEN.COR, PAITEN.TAM, CADCOR.DESCRICAO,");
  s.Add("ETQPROD.DESCRICAO, PAITEN.BARRA, FAIXA_ITEN.POSICAO, PRODUTO.CUSTO, ");
  s.Add(
      "PRODUTO_ECOM.TITULO, PRODUTO_ECOM.DESCRICAO, PRODUTO_ECOM.DETALHE, "
      "PRODUTO_ECOM.MODELAGEM,");
  s.Add(
      "PRODUTO_ECOM.PALAVRA_CHAVE, PRODUTO_ECOM.MARCA, PRODUTO_ECOM.GENERO_MARKET, "
      "PRODUTO_ECOM.GENERO_MEDIDA,");
  s.Add(descDetalhada + ", PRODUTO.ETIQUETA ");
  if (dimensoes) s.Add(",PRODUTO.COMPRI, PRODUTO.LARGURA, PRODUTO.ESPESSURA");
  if (FbExpMarcaProduto) s.Add(",PRODUTO.MARCA, MARCA.DESCRICAO");
  if (variacoes) s.Add(",PRODUTO.ID_ECOM");
  // Sorting by code first keeps each code's rows together, which EnviaLinhaVariacao needs because
  // it starts a new main product whenever CODIGO differs from the previous changed row; within a
  // code, rows go by colour and then size position.
  s.Add("ORDER BY TABPRECO.CODIGO, PAITEN.COR, FAIXA_ITEN.POSICAO");
  // Parameters are bound only after the full SQL text is built.
  exportaveis.Liga(query);
  estoque.Liga(query);
}

// Gathers the fields every product body needs from one row. Dimensions are read only with PRO 70
// "S", matching the columns the SQL selects.
TTray::DadosProduto TTray::Dados(const data::DataSet& q) const {
  DadosProduto d;
  d.peso = Numero(q, "PESO");
  d.estoque = Estoque(q);
  d.referencia = Campo(q, "CODIGO");
  if (FParamPRO70Tray == "S") {
    d.compri = Numero(q, "COMPRI");
    d.largura = Numero(q, "LARGURA");
    d.espessura = Numero(q, "ESPESSURA");
  }
  d.categoria = Campo(q, "CATEGORIA");
  d.etiqueta = Campo(q, "ETIQUETA");
  d.detalhe = Campo(q, "DETALHE");
  d.modelagem = Campo(q, "MODELAGEM");
  d.palavraChave = Campo(q, "PALAVRA_CHAVE");
  d.generoMkt = Campo(q, "GENERO_MARKET");
  d.generoMedida = Campo(q, "GENERO_MEDIDA");
  return d;
}

net::Json TTray::ProdutoComum(const DadosProduto& d) {
  // The flag is cleared before Categoria runs, so after this call it reflects only this product's
  // category.
  FCategoriaIncerta = false;
  net::Json p;
  // PESO is multiplied by 1000: 0.2 becomes 200.
  p["weight"] = NumeroJson(d.peso * 1000);
  p["stock"] = NumeroJson(d.estoque);
  p["reference"] = d.referencia;
  if (FParamPRO70Tray == "S") {
    p["length"] = NumeroJson(d.compri);
    p["width"] = NumeroJson(d.largura);
    p["height"] = NumeroJson(d.espessura);
  }
  if (FbExpCategorias) {
    // The category is looked up, or created, only when category export is on; a blank id leaves
    // category_id out.
    const std::string id = Categoria(d.categoria, d.etiqueta);
    if (!rtl::Trim(id).empty()) p["category_id"] = id;
  }
  if (!rtl::Trim(d.detalhe).empty()) p["additional_message"] = d.detalhe;
  if (!rtl::Trim(d.modelagem).empty()) p["model"] = d.modelagem;
  // related_categories lists the non-blank market gender and then the measure gender, as raw
  // texts, and only with category export on.
  if (FbExpCategorias && (!rtl::Trim(d.generoMkt).empty() || !rtl::Trim(d.generoMedida).empty())) {
    net::Json relacionadas = net::Json::array();
    for (const std::string* g : {&d.generoMkt, &d.generoMedida})
      if (!rtl::Trim(*g).empty()) relacionadas.push_back(*g);
    p["related_categories"] = relacionadas;
  }
  if (!rtl::Trim(d.palavraChave).empty())
    p["metatag"] =
        net::Json::array({{{"type", "keywords"}, {"content", d.palavraChave}, {"local", 1}}});
  return p;
}

// The store's category of a label name, created when the store has none of that name.
std::string TTray::Categoria(const std::string& nome, const std::string& chave) {
  // The name goes through TiraAcentos and UpperCase before any lookup, so FLstCategorias,
  // FCategoriasIncertas and FCategoriasOferecidas are all keyed by that same form.
  const std::string n = rtl::UpperCase(integracao::TiraAcentos(nome));
  if (rtl::Trim(n).empty()) return "";
  const std::string id = FLstCategorias.Procura(n);
  // A name marked uncertain flags the product whether or not an id was found.
  if (FCategoriasIncertas.Contem(n)) FCategoriaIncerta = true;
  // FCategoriasOferecidas limits each name to one create attempt while the set lasts: a name
  // already offered but still without an id returns "" with no new POST.
  if (!id.empty() || FCategoriasOferecidas.Contem(n)) return id;
  FCategoriasOferecidas.Marca(n);
  return EnviaCategoria(n, chave);
}

std::string TTray::EnviaCategoria(const std::string& nome, const std::string& chave) {
  // Outside EnviaProdutos there is no session, so no category is created.
  if (!FSessaoExporta) return "";
  SessaoRest& sessao = *FSessaoExporta;
  const net::Json corpo{{"name", nome}, {"description", nome}};
  const Falha falha{.chave = chave,
                    .evento = "Envio de Categoria",
                    .descricao = "Nao foi possivel enviar a categoria para API.",
                    .dump = "EnviaCategoria_" + nome};
  // When Requisita reports failure, no id is returned and the name stays offered, so it is not
  // posted again while the set lasts.
  if (!Requisita(sessao, net::HttpMethod::Post, plataformas::Efeito::Criacao, "/categories", &corpo,
                 {201}, falha))
    return "";
  const std::string id = LeCampoJSON(sessao.JsonRetorno(), "id");
  if (rtl::Trim(id).empty()) {
    // Never sent again for it: the next pass finds it in the store's list, or sends it once.
    FCategoriasIncertas.Marca(nome);
    FCategoriaIncerta = true;
    FalhaLeitura(sessao, falha,
                 "Categoria " + nome +
                     " aceita sem ID na resposta: conferida na lista de categorias na próxima "
                     "passagem");
    return "";
  }
  // Storing the new id lets the following rows with the same label find it through Procura without
  // a request.
  FLstCategorias.Adiciona(nome, id);
  GravaLogIntegracao(chave, kTray, "Envio de Categoria",
                     "Categoria " + nome + " incluida com sucesso na API. ID " + id, 0);
  return id;
}

// The product's long description: the e-commerce text, else the observation's rich text.
std::string TTray::DescricaoObs(const data::DataSet& q) {
  // Used only with FbExpOBSProduto on, since OBS_PRODUTO is selected only then. Example: RTF
  // "{\rtf1\ansi Algod\'e3o \par lavar...}" becomes "Algodão <br/>lavar à mão".
  const std::string detalhada = Campo(q, "DESC_DETALHADA");
  if (!rtl::Trim(detalhada).empty()) return detalhada;
  return integracao::QuebraLinhaHTML(tray::TextoDoRTF(Campo(q, "OBS_PRODUTO")));
}

// ---- Shape "0": one store product per row, through the kit's loop ----

bool TTray::Prepara(data::DataSet& linha) {
  // The category is looked up (and created) for every row, also an unchanged one.
  FProdutoAtual = ProdutoComum(Dados(linha));
  // Its category may have been made without its id: the row waits for the next pass.
  return !FCategoriaIncerta;
}

plataformas::EnvioProduto TTray::Envio(const data::DataSet& q, bool novo) {
  // Builds on FProdutoAtual from Prepara, so Prepara must have run for this same row first. A
  // create sends name, descriptions, price and brand whatever the flags say, with price 0 when
  // table prices are off; an update sends only the flagged fields.
  net::Json p = FProdutoAtual;
  const std::string codigo = Campo(q, "CODIGO");
  const std::string nome = Ou(Campo(q, "TITULO"), Campo(q, "DESCRICAO"));
  const std::string resumo = Ou(Campo(q, "PROD_ECOM_DESC"), Campo(q, "DESCRICAO2"));
  const std::string marca =
      FbExpMarcaProduto ? Ou(Campo(q, "PROD_ECOM_MARCA"), Campo(q, "DESC_MARCA")) : "";
  plataformas::EnvioProduto envio;
  if (novo) {
    p["name"] = nome;
    p["description_small"] = resumo;
    p["available"] = 1;
    if (FbExpOBSProduto) p["description"] = DescricaoObs(q);
    p["price"] = NumeroJson(FbExpTabPrecos ? Numero(q, "PRECO") : 0.0);
    p["cost_price"] = NumeroJson(FbExpTabPrecos ? Numero(q, "CUSTO") : 0.0);
    if (FbExpMarcaProduto) p["brand"] = marca;
    envio.metodo = net::HttpMethod::Post;
    envio.recurso = "/products";
    envio.esperados = {201};
    envio.falha = {.chave = codigo,
                   .evento = kEnvio,
                   .descricao = "Nao foi possivel enviar o produto para API.",
                   .dump = "EnviaProdutoPrincipal_" + codigo};
  } else {
    // The trimmed store id becomes the path segment of the PUT.
    const std::string id = rtl::Trim(Campo(q, "ID_ECOM"));
    if (FbExpDescProdutos) {
      p["name"] = nome;
      p["description_small"] = resumo;
    }
    // On update, the description falls back to the name when notes are off but descriptions are
    // on; otherwise it is left out.
    if (FbExpOBSProduto)
      p["description"] = DescricaoObs(q);
    else if (FbExpDescProdutos)
      p["description"] = nome;
    if (FbExpTabPrecos) {
      p["price"] = NumeroJson(Numero(q, "PRECO"));
      p["cost_price"] = NumeroJson(Numero(q, "CUSTO"));
    }
    if (FbExpMarcaProduto) p["brand"] = marca;
    envio.metodo = net::HttpMethod::Put;
    envio.recurso = Recurso("/products/{id}").Segmento("id", id).Texto();
    envio.esperados = {200};
    envio.falha = {.chave = codigo,
                   .evento = kEnvio,
                   .descricao = "Nao foi possivel atualizar o produto na API.",
                   .dump = "AtualizaProdutoPrincipal_" + id};
  }
  // The store expects the fields wrapped under "Product".
  envio.corpo["Product"] = p;
  return envio;
}

std::optional<VinculoProduto> TTray::Aceito(const SessaoRest& sessao, const data::DataSet& q,
                                            const std::string& md5) {
  // An update (ID_ECOM already set) needs nothing from the reply and stamps only the MD5; a create
  // must find the new id at the root of the reply.
  const std::string codigo = Campo(q, "CODIGO");
  const std::string idEcom = rtl::Trim(Campo(q, "ID_ECOM"));
  if (!idEcom.empty()) {
    GravaLogIntegracao(codigo, kTray, kEnvio, "Produto atualizado " + codigo + " ID " + idEcom, 0);
    return Vinculo(q, "", md5);
  }
  // A reply without the id: the export loop holds the create.
  const std::string id = LeCampoJSON(sessao.JsonRetorno(), "id");
  if (rtl::Trim(id).empty()) return std::nullopt;
  GravaLogIntegracao(codigo, kTray, kEnvio,
                     "Produto " + codigo + " incluido com sucesso na API. ID " + id, 0);
  return Vinculo(q, id, md5);
}

// The exception text goes through sessao.Mascara before being logged.
void TTray::FalhaLinha(const SessaoRest& sessao, const data::DataSet& q, const std::exception& e) {
  GravaLogIntegracao(
      Campo(q, "CODIGO"), kTray, kEnvio,
      "Nao foi possivel enviar o produto para API. Excecao: " + sessao.Mascara(e.what()), 1);
}

// ---- Shape with variants: a main product per code, a variant per row ----

void TTray::EnviaLinhaVariacao(SessaoRest& sessao, db::TJovQuery& q, Principal& p) {
  const std::string codigo = Campo(q, "CODIGO");
  try {
    // The MD5 and SKU are computed before the unchanged check. An unchanged row returns without
    // touching p, so it adds no stock to the main product and never starts a new code.
    const std::string md5 = p.exporta.MD5(q);
    std::string sku;
    // Example with code 1001, COR 001 and TAM P: "3" gives 1001001-P, "2" gives 1001001, "1" gives
    // 1001-P; any other value leaves the SKU empty.
    if (sParamPRO100 == "3")
      sku = codigo + Campo(q, "COR") + "-" + Campo(q, "TAM");
    else if (sParamPRO100 == "2")
      sku = codigo + Campo(q, "COR");
    else if (sParamPRO100 == "1")
      sku = codigo + "-" + Campo(q, "TAM");
    const double estoque = Estoque(q);
    if (p.exporta.Inalterada(q, md5)) return;
    // The first changed row of a code starts a new main product with its own stock; later rows of
    // that code add theirs. Example: in a pass where only size M changed, to 6, the main product
    // is sent with stock 6.
    if (codigo != p.codigo)
      NovoPrincipal(sessao, q, p, estoque);
    else
      p.dados.estoque += estoque;
    // A blank id means the main product could not be found or created, or its create is waiting on
    // an uncertain category; every variant of the code is then skipped.
    if (rtl::Trim(p.id).empty()) return;

    const std::string idEcom = rtl::Trim(Campo(q, "ID_ECOM"));
    // The row's own ID_ECOM decides between PUT on that variant and POST of a new one.
    const bool atualiza = !idEcom.empty();
    net::Json corpo;
    corpo["Variant"] = Variacao(q, p.id, sku, estoque, !atualiza);
    const std::string detalhe = " - Estoque " + rtl::FloatToStr(estoque) + " - Peso " +
                                Campo(q, "PESO") + " - Preco R$" + Campo(q, "PRECO");
    const std::string dump = "EnvioVariação_" + sku;
    if (atualiza) {
      const Falha falha{
          .chave = codigo,
          .evento = kEnvio,
          .descricao = "Nao foi possivel atualizar a variacao do produto na API. SKU " + sku,
          .dump = dump};
      // A failed update returns before pendente is set, so a rejected variant alone does not cause
      // a main-product update.
      if (!Requisita(sessao, net::HttpMethod::Put, plataformas::Efeito::Atualizacao,
                     Recurso("/products/variants/{id}").Segmento("id", idEcom), &corpo, {200},
                     falha))
        return;
      GravaLogIntegracao(
          codigo, kTray, kEnvio,
          "Variacao alterada com sucesso na API. SKU " + sku + "ID " + idEcom + detalhe, 0);
      p.exporta.Carimba(Vinculo(q, "", md5));
    } else {
      const Falha falha{
          .chave = codigo,
          .evento = kEnvio,
          .descricao = "Nao foi possivel incluir a variacao do produto na API. SKU " + sku,
          .dump = dump};
      const Criacao registro{sku, kEnvio, "A variação " + sku};
      // The create is registered under the SKU; any result other than Aceito returns, and a reply
      // with no readable id at the root returns before stamping.
      if (CriaSemRepetir(sessao, net::HttpMethod::Post, "/products/variants", &corpo, {201}, falha,
                         registro) != Resultado::Aceito)
        return;
      const std::optional<std::string> id = IdCriado(sessao, registro, IdNaRaiz);
      if (!id) return;
      GravaLogIntegracao(codigo, kTray, kEnvio,
                         "Variacao incluida com sucesso na API. SKU " + sku + "ID " + *id + detalhe,
                         0);
      // CriacaoGravada runs only when Carimba reports that the id and MD5 were written.
      if (p.exporta.Carimba(Vinculo(q, *id, md5))) CriacaoGravada(registro);
    }
    // Reached only after the store accepted the variant, so the main product is updated once the
    // code ends.
    p.pendente = true;
  } catch (const std::exception& e) {
    GravaLogIntegracao(
        codigo, kTray, kEnvio,
        "Nao foi possivel integrar a variacao do produto. Excecao: " + sessao.Mascara(e.what()), 1);
  }
}

net::Json TTray::Variacao(const data::DataSet& q, const std::string& idPrincipal,
                          const std::string& sku, double estoque, bool nova) const {
  net::Json v;
  // product_id goes as a number built from the text id, for example 501.
  v["product_id"] = NumeroJson(idPrincipal);
  v["ean"] = Campo(q, "BARRA");
  // The size's position in the size range sets the variant order; weight is scaled by 1000, as for
  // products.
  v["order"] = q.FieldByName("POSICAO").AsInteger();
  v["stock"] = NumeroJson(estoque);
  v["reference"] = sku;
  v["weight"] = NumeroJson(Numero(q, "PESO") * 1000);
  const std::string cor = Campo(q, "DESCOR"), tam = Campo(q, "TAM");
  auto atributo = [&v](int n, const char* tipo, const std::string& valor) {
    v["type_" + std::to_string(n)] = tipo;
    v["value_" + std::to_string(n)] = valor;
  };
  // With "3", two positive FCorAtributo and FTamAtributo values place colour and size in their
  // slots, and only slots 1 and 2 are written; both zero gives size in slot 1 and colour in slot
  // 2; any other mix writes no attribute.
  if (sParamPRO100 == "2") {
    atributo(1, "Cor", cor);
  } else if (sParamPRO100 == "1") {
    atributo(1, "Tamanho", tam);
  } else if (sParamPRO100 == "3") {
    if (FCorAtributo > 0 && FTamAtributo > 0) {
      if (FCorAtributo <= 2) atributo(FCorAtributo, "Cor", cor);
      if (FTamAtributo <= 2) atributo(FTamAtributo, "Tamanho", tam);
    } else if (FCorAtributo == 0 && FTamAtributo == 0) {
      atributo(1, "Tamanho", tam);
      atributo(2, "Cor", cor);
    }
  }
  // Without table prices, a new variant gets price 0, while an update sends no price key at all.
  if (FbExpTabPrecos) {
    v["price"] = NumeroJson(Numero(q, "PRECO"));
    v["cost_price"] = NumeroJson(Numero(q, "CUSTO"));
  } else if (nova) {
    v["price"] = 0;
    v["cost_price"] = 0;
  }
  return v;
}

// A new code: the previous main product is brought up to date, and this one is found
// through a variant the store already holds, through the main product id kept in PRODUTO,
// or created.
void TTray::NovoPrincipal(SessaoRest& sessao, db::TJovQuery& q, Principal& p, double estoque) {
  // The previous code is sent before p is overwritten, because EnviaProdutoPrincipal reads its
  // fields from p.
  if (p.pendente) EnviaProdutoPrincipal(sessao, p, true);
  p.id.clear();
  p.pendente = false;
  p.codigo = Campo(q, "CODIGO");
  p.dados = Dados(q);
  // The main product's stock starts from this row; later changed rows of the code add to it.
  p.dados.estoque = estoque;
  p.nome = Ou(Campo(q, "TITULO"), Campo(q, "DESCRICAO"));
  p.descricao = Ou(Campo(q, "PROD_ECOM_DESC"), Campo(q, "DESCRICAO2"));
  p.preco = Numero(q, "PRECO");
  p.custo = Numero(q, "CUSTO");
  p.marca = FbExpMarcaProduto ? Ou(Campo(q, "PROD_ECOM_MARCA"), Campo(q, "DESC_MARCA")) : "";
  p.obs = FbExpOBSProduto ? DescricaoObs(q) : "";
  const std::string variacao = rtl::Trim(Campo(q, "ID_ECOMPA"));
  const std::string guardado = rtl::Trim(Campo(q, "ID_ECOM_PRODUTO"));
  // The order matters: an existing variant is tried first, then the id kept in PRODUTO, and only
  // then a create. This means a code whose variants all failed is not created again in the next
  // pass.
  if (!variacao.empty())
    p.id = BuscaVariacao(sessao, variacao);
  else if (!guardado.empty())
    p.id = guardado;
  else
    EnviaProdutoPrincipal(sessao, p, false);
}

// On failure it returns "", and every variant of the code is then skipped in this pass.
std::string TTray::BuscaVariacao(SessaoRest& sessao, const std::string& id) {
  const Falha falha{.chave = id,
                    .evento = "Busca de Produto",
                    .descricao = "Nao foi possivel buscar os dados da variacao na API."};
  if (!Requisita(sessao, net::HttpMethod::Get,
                 Recurso("/products/variants/{id}").Segmento("id", id), nullptr, {200}, falha))
    return "";
  return rtl::Trim(LeCampoJSON(sessao.JsonRetorno(), "Variant.product_id"));
}

void TTray::EnviaProdutoPrincipal(SessaoRest& sessao, Principal& p, bool atualiza) {
  const std::string& codigo = p.codigo;
  try {
    // Works on a copy, so setting the reference does not change p.dados. ProdutoComum may itself
    // create the category and set FCategoriaIncerta.
    DadosProduto d = p.dados;
    d.referencia = codigo;
    net::Json produto = ProdutoComum(d);
    if (atualiza) {
      if (FbExpDescProdutos) {
        produto["name"] = p.nome;
        produto["description_small"] = p.descricao;
      }
      if (FbExpOBSProduto)
        produto["description"] = p.obs;
      else if (FbExpDescProdutos)
        produto["description"] = p.nome;
      if (FbExpTabPrecos) {
        produto["price"] = NumeroJson(p.preco);
        produto["cost_price"] = NumeroJson(p.custo);
      }
    } else {
      produto["name"] = p.nome;
      produto["description_small"] = p.descricao;
      produto["available"] = 1;
      produto["description"] = FbExpOBSProduto ? p.obs : p.nome;
      produto["price"] = NumeroJson(FbExpTabPrecos ? p.preco : 0.0);
      produto["cost_price"] = NumeroJson(FbExpTabPrecos ? p.custo : 0.0);
    }
    if (FbExpMarcaProduto) produto["brand"] = p.marca;
    // A new product waits for a category made without its id (found by name next pass).
    if (!atualiza && FCategoriaIncerta) return;
    net::Json corpo;
    corpo["Product"] = produto;
    if (atualiza) {
      const Falha falha{.chave = codigo,
                        .evento = kEnvio,
                        .descricao = "Nao foi possivel atualizar o produto na API. ID " + p.id,
                        .dump = "EnviaProdutoPrincipal_" + codigo};
      // Cleared before the request, so a failed PUT is not repeated by the final call in
      // EnviaProdutos or by the next NovoPrincipal.
      p.pendente = false;
      if (!Requisita(sessao, net::HttpMethod::Put, plataformas::Efeito::Atualizacao,
                     Recurso("/products/{id}").Segmento("id", p.id),
                     &corpo, {200}, falha))
        return;
      const std::string id = LeCampoJSON(sessao.JsonRetorno(), "id");
      // An id in the reply replaces p.id; otherwise the known id is kept for the log.
      if (!rtl::Trim(id).empty()) p.id = id;
      GravaLogIntegracao(codigo, kTray, kEnvio, "Produto atualizado com sucesso na API. ID " + p.id,
                         0);
      return;
    }
    const Falha falha{.chave = codigo,
                      .evento = kEnvio,
                      .descricao = "Nao foi possivel enviar o produto para API.",
                      .dump = "EnviaProdutoPrincipal_" + codigo};
    const Criacao registro{codigo, kEnvio, "O produto " + codigo};
    if (CriaSemRepetir(sessao, net::HttpMethod::Post, "/products", &corpo, {201}, falha,
                       registro) != Resultado::Aceito)
      return;
    // A create with no readable id leaves p.id empty, so the code sends no variants.
    p.id = IdCriado(sessao, registro, IdNaRaiz).value_or("");
    if (p.id.empty()) return;
    GravaLogIntegracao(codigo, kTray, kEnvio,
                       "Produto " + codigo + " incluido com sucesso na API. ID " + p.id, 0);
    // GravaCriacao runs GravaIdPrincipal. When it returns false, p.id is cleared, so the rows of
    // this code send no variants in this pass.
    if (!GravaCriacao(registro, [&] { GravaIdPrincipal(codigo, p.id); })) p.id.clear();
  } catch (const std::exception& e) {
    GravaLogIntegracao(
        codigo, kTray, kEnvio,
        "Nao foi possivel integrar o produto na API. Excecao: " + sessao.Mascara(e.what()), 1);
  }
}

// The main product's id kept with the product, so a code whose variants all failed finds
// it again instead of creating another.
void TTray::GravaIdPrincipal(const std::string& codigo, const std::string& id) {
  auto query = NovaQuery();
  query->SQL().Add("UPDATE " + DBLocal("PRODUTO") + " SET ID_ECOM = :ID_ECOM");
  query->SQL().Add("WHERE CODIGO = :CODIGO");
  query->ParamByName("ID_ECOM").SetAsString(id);
  query->ParamByName("CODIGO").SetAsString(codigo);
  query->ExecSQL();
  // CommitRetaining commits the stored id at once, so it does not depend on the rest of the pass.
  FTransaction->CommitRetaining();
}
