// Products (one per code; with colour and size grids by the ERP's grade mode), and in the
// mode without grids the price tables and the product's price in each of them. Ids and
// digests are written back only for what the platform accepted.
#include <algorithm>
#include <exception>
#include <optional>

#include "integracao/RegistroMD5.h"
#include "integracao/UntFuncoes.h"
#include "jovlib/db/JovQuery.h"
#include "jovlib/db/JovTransaction.h"
#include "plataformas/kit/ExportaProdutos.h"
#include "plataformas/kit/ValorJson.h"
#include "plataformas/mercos/TMercos.h"
#include "rtl/Strings.h"

using integracao::VinculoProduto;
using plataformas::ExportaProdutos;
using plataformas::Falha;
using plataformas::NumeroJson;
using plataformas::SessaoRest;

namespace {

// Event name shared by every failure and success report of a product send.
const char* const kEnvioProduto = "Envio de Produto";

std::string Campo(const data::DataSet& q, const char* nome) {
  return q.FieldByName(nome).AsString();
}

// Blank or spaces only counts as empty.
bool Vazio(const std::string& texto) {
  return rtl::Trim(texto).empty();
}

// A platform id as a number; 0 when blank or not a number.
long long Id(const std::string& texto) {
  // " 123 " gives 123; "12a" and "-5" give 0 because only digits pass, and a digit string too long
  // for long long makes stoll throw out_of_range, caught below as 0.
  const std::string t = rtl::Trim(texto);
  if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  try {
    return std::stoll(t);
  } catch (const std::exception&) {
    return 0;
  }
}

// Keeps first-seen order and skips duplicates by a linear search.
void Acrescenta(std::vector<std::string>& lista, const std::string& valor) {
  if (std::find(lista.begin(), lista.end(), valor) == lista.end()) lista.push_back(valor);
}

// The digest of a product: its one row's, or that of all its rows' digests, so a change in
// any row (the stock of a second size among them) sends the product again.
std::string DigestProduto(const std::vector<std::string>& digests) {
  // One row keeps its own digest; several are joined in the order the rows came and hashed again,
  // so the same rows in another order give another digest.
  if (digests.size() == 1) return digests.front();
  std::string junto;
  for (const auto& d : digests) junto += d;
  return GeraMD5(junto);
}

}  // namespace

std::string TMercos::IdCriado(const SessaoRest& sessao) {
  // The new record's id comes from a response header, trimmed; callers treat an empty result as a
  // creation without an id.
  return rtl::Trim(sessao.CabecalhoContendo("MeusPedidosID"));
}

void TMercos::MontaSQLProdutos(db::TJovQuery& query) const {
  const integracao::ProdutosExportaveis exportaveis = Exportaveis();
  auto& sql = query.SQL();
  // One row per code, colour and size of each exportable product; each optional column added to
  // the select has a matching addition to GROUP BY below, and the two must change together.
  sql.Add("SELECT DISTINCT");
  sql.Add(
      "TP.CODIGO, PR.DESCRICAO, PR.DESCRICAO2, PA.COR, PA.TAM, CR.DESCRICAO AS DESCOR, PR.PESO, "
      "PR.UNIDADE, PR.IPI, ");
  if (FbExpCategorias)
    sql.Add("GRUPO_PROD.DESCRICAO AS CATEGORIA, GRUPO_PROD.ID_ECOM AS ID_ECOM_CATEGORIA, ");
  // Stock of that code, colour and size summed over the depots Exportaveis lists, a null quantity
  // counting as 0.
  sql.Add("(SELECT SUM(COALESCE(PA1.QUANTIDADE,0))");
  sql.Add("FROM " + DBLocal("PA_ITEN") + " PA1 ");
  sql.Add("WHERE PA1.CODIGO = TP.CODIGO");
  sql.Add("AND PA1.COR = PA.COR");
  sql.Add("AND PA1.TAM = PA.TAM");
  sql.Add("AND PA1.DEPOSITO IN (" + exportaveis.Depositos() + ")) AS QUANTIDADE ");
  // With price tables the price is the default region's 'P' table price, 0 when none, and ID_ECOM
  // and MD5 go through MAX since they are not grouped; without them the code's own price and both
  // columns are grouped.
  if (FbExpTabPrecos) {
    sql.Add(",COALESCE((SELECT DISTINCT TABPRE.PRECO_00");
    sql.Add("FROM " + DBLocal("TABPRECO") + " TABPRE ");
    sql.Add("LEFT JOIN " + DBLocal("REGIAO") + " REGIAO ON (REGIAO.REGIAO = TABPRE.REGIAO)");
    sql.Add("WHERE TABPRE.CODIGO = TP.CODIGO");
    sql.Add("AND TABPRE.TIPO = 'P'");
    sql.Add("AND REGIAO.PADRAO = 'S'),0) AS PRECO_PADRAO, ");
    sql.Add("MAX(PA.ID_ECOM) AS ID_ECOM, MAX(PA.MD5) AS MD5 ");
  } else {
    sql.Add(",TP.PRECO_00, PA.ID_ECOM AS ID_ECOM, PA.MD5 AS MD5 ");
  }
  sql.Add("FROM " + DBLocal("TABPRECO") + " TP ");
  sql.Add("INNER JOIN " + DBLocal("PRODUTO") + " PR ON (TP.CODIGO = PR.CODIGO)");
  sql.Add("INNER JOIN " + DBLocal("PA_ITEN") + " PA ON (TP.CODIGO = PA.CODIGO)");
  sql.Add("LEFT JOIN " + DBLocal("CADCOR") + " CR ON (PA.COR = CR.COR)");
  if (FbExpCategorias)
    sql.Add("LEFT JOIN " + DBLocal("GRUPO_PA") + " GRUPO_PROD ON (PR.GRUPO = GRUPO_PROD.CODIGO)");
  exportaveis.Condicao(sql, {}, true);
  sql.Add("GROUP BY TP.CODIGO, PR.DESCRICAO, PR.DESCRICAO2, PA.COR, PA.TAM, CR.DESCRICAO,");
  sql.Add("PR.PESO, PR.UNIDADE, PR.IPI ");
  if (FbExpCategorias) sql.Add(",GRUPO_PROD.DESCRICAO, GRUPO_PROD.ID_ECOM ");
  if (!FbExpTabPrecos) sql.Add(",TP.PRECO_00, PA.ID_ECOM, PA.MD5 ");
  // Ordering by code keeps all rows of a code together, which EnviaProdutos needs to build one
  // product from them.
  sql.Add(FbExpTabPrecos ? "ORDER BY TP.CODIGO " : "ORDER BY TP.CODIGO, PA.COR, PA.TAM ");
  exportaveis.Liga(query);
}

bool TMercos::EnviaProdutos() {
  RegistraLog("Inicia o envio de produtos para API", "I");
  // The grade mode: "0" one product without grids, priced by the default price table.
  FGrade = rtl::Trim(BuscaParametro("PRO", 100));
  const std::string& grade = FGrade;
  bool resposta = true;
  try {
    auto query = NovaQuery();
    try {
      MontaSQLProdutos(*query);
      query->Open();
    } catch (const std::exception& e) {
      // The step fails: nothing was looked at.
      RegistraLog(
          std::string("Não foi possível fazer abertura da exportação dos produtos. Exceção ") +
              e.what(),
          "E");
      RegistraLog("Fim do envio dos produtos para API", "I");
      return false;
    }
    plataformas::RegrasExportacao regras;
    // The written-back columns stay out of the row digest, so storing them does not change it;
    // with FbExpCoresTamanhos TAM stays out too.
    regras.foraDoMD5 = {"ID_ECOM", "MD5"};
    if (FbExpCoresTamanhos) regras.foraDoMD5.push_back("TAM");
    regras.campoId = "ID_ECOM";
    // Called for each write-back of id or digest, with e null on success.
    regras.avisoCarimbo = [this](const VinculoProduto& v, const std::exception* e) {
      if (!e)
        RegistraLog("Gravado o ID / MD5 do PA_ITEN (" + v.codigo + ")", "I");
      else
        RegistraLog("Erro na Gravação do ID / MD5 do PA_ITEN (" + v.codigo + "): " + e->what(),
                    "E");
    };
    ExportaProdutos exporta(*this, regras);
    SessaoRest sessao(Rest());
    // The product being built from the current code's rows; empty before the first row.
    std::optional<ProdutoMercos> atual;
    std::vector<std::string> digests;
    // Does nothing before the first product or for one that failed while being read. Grade "0"
    // uses the first row's digest alone; other modes combine all of them.
    auto envia = [&] {
      if (!atual || atual->falhou) return;
      atual->md5 = grade == "0" ? digests.front() : DigestProduto(digests);
      // A product that did not go was reported; it is sent again next pass.
      EnviaProdutoAPI(sessao, exporta, *atual);
    };
    for (query->First(); !query->Eof(); query->Next()) {
      const std::string codigo = Campo(*query, "CODIGO");
      // A new code sends the previous product first; clearing digests also makes the next row
      // count as the first of its product in LeLinhaProduto.
      if (!atual || atual->codigo != codigo) {
        envia();
        atual.emplace();
        atual->codigo = codigo;
        digests.clear();
      }
      // After a failure the rest of the code's rows are skipped.
      if (atual->falhou) continue;
      try {
        LeLinhaProduto(*query, exporta, grade, *atual, digests);
      } catch (const std::exception& e) {
        // This product is left out; the others go on.
        atual->falhou = true;
        FalhaExcecao(
            sessao,
            {codigo, kEnvioProduto, "Não foi possível integrar o produto " + codigo + " para API.",
             "Nao foi possivel enviar o produto para API.", ""},
            e.what());
      }
    }
    // Sends the last product, which no new code followed.
    envia();
  } catch (const std::exception& e) {
    RegistraLog(std::string("Não foi possível enviar os produtos para API. Exceção ") + e.what(),
                "E");
    resposta = false;
  }
  RegistraLog("Fim do envio dos produtos para API", "I");
  return resposta;
}

// Adds one row of the product's code: the first gives the product's texts, price and
// stored link; each adds its digest, and outside grade mode "0" its stock and grids.
void TMercos::LeLinhaProduto(const db::TJovQuery& q, ExportaProdutos& exporta,
                             const std::string& grade, ProdutoMercos& p,
                             std::vector<std::string>& digests) const {
  const bool primeira = digests.empty();
  digests.push_back(exporta.MD5(q));
  if (primeira) {
    p.descricao = Campo(q, "DESCRICAO");
    p.id = rtl::Trim(Campo(q, "ID_ECOM"));
    p.guardado = rtl::Trim(Campo(q, "MD5"));
    p.unidade = Campo(q, "UNIDADE");
    p.ipi = q.FieldByName("IPI").AsFloat();
    // PRECO_PADRAO in grade mode "0", PRECO_00 otherwise; the text form is kept for
    // TextoPrecoEstoque's log line.
    const char* preco = grade == "0" ? "PRECO_PADRAO" : "PRECO_00";
    p.preco = q.FieldByName(preco).AsFloat();
    p.precoTexto = Campo(q, preco);
    if (FbExpCategorias) p.categoriaId = rtl::Trim(Campo(q, "ID_ECOM_CATEGORIA"));
    // Grade "0" keeps the first row's stock only; other modes add every row's, so sizes P with 3
    // and M with 2 give 5.
    p.quantidade = q.FieldByName("QUANTIDADE").AsFloat();
  } else if (grade != "0") {
    p.quantidade += q.FieldByName("QUANTIDADE").AsFloat();
  }
  if (grade == "1" || grade == "3") Acrescenta(p.tamanhos, Campo(q, "TAM"));
  // Colours go as code-hyphen-description, e.g. "12-AZUL"; LeItens takes the text before the first
  // hyphen back as COR.
  if (grade == "2" || grade == "3")
    Acrescenta(p.cores, Campo(q, "COR") + "-" + rtl::AnsiUpperCase(Campo(q, "DESCOR")));
}

net::Json TMercos::CorpoProduto(const ProdutoMercos& p, const std::string& grade) {
  // Table and minimum price are both p.preco; ipi and tipo_ipi carry values only in mode "0".
  const bool simples = grade == "0";
  net::Json corpo;
  corpo["codigo"] = p.codigo;
  corpo["nome"] = p.descricao;
  corpo["comissao"] = nullptr;
  corpo["preco_tabela"] = NumeroJson(p.preco);
  corpo["preco_minimo"] = NumeroJson(p.preco);
  corpo["ipi"] = simples ? NumeroJson(p.ipi) : net::Json(nullptr);
  corpo["tipo_ipi"] = simples ? net::Json("P") : net::Json(nullptr);
  corpo["st"] = nullptr;
  auto grid = [](bool com, const std::vector<std::string>& v) {
    return com ? net::Json(v) : net::Json(nullptr);
  };
  // A mode outside "0" to "3" sends no grid keys at all; mode "0" sends both as null.
  if (simples || grade == "1" || grade == "2" || grade == "3") {
    corpo["grade_cores"] = grid(grade == "2" || grade == "3", p.cores);
    corpo["grade_tamanhos"] = grid(grade == "1" || grade == "3", p.tamanhos);
  }
  corpo["moeda"] = "0";
  corpo["unidade"] = p.unidade;
  corpo["saldo_estoque"] = NumeroJson(p.quantidade);
  if (!simples) corpo["observacoes"] = nullptr;
  corpo["excluido"] = false;
  corpo["ativo"] = true;
  if (FbExpCategorias) {
    // A group not sent yet has no id: the product goes without one.
    const long long categoria = Id(p.categoriaId);
    corpo["categoria_id"] = categoria ? net::Json(categoria) : net::Json(nullptr);
  }
  return corpo;
}

// Sends one product when it is new or changed, then (grade mode "0") its prices; false when
// an exception stopped it.
bool TMercos::EnviaProdutoAPI(SessaoRest& sessao, ExportaProdutos& exporta, ProdutoMercos& p) {
  // A blank code sends nothing and counts as success.
  if (Vazio(p.codigo)) return true;
  const std::string& codigo = p.codigo;
  const bool simples = FGrade == "0";
  const Falha excecao{
      .chave = codigo,
      .evento = kEnvioProduto,
      .log = (simples ? "Não possível enviar o produto " : "Não foi possível integrar o produto ") +
             codigo + " para API.",
      .descricao = "Nao foi possivel enviar o produto para API."};
  try {
    // Unchanged only with an id, a stored digest and the same new digest; a product without an id
    // is always created.
    const bool inalterado = !p.id.empty() && !p.guardado.empty() && p.guardado == p.md5;
    if (!inalterado) {
      const auto resultado =
          p.id.empty() ? CriaProduto(sessao, exporta, p) : AtualizaProduto(sessao, exporta, p);
      // Only an exception stops here; any other result goes on to the price step.
      if (resultado == Resultado::Excecao) return false;
    }
    // p.id may have just been filled by CriaProduto, so a new product's prices go in the same
    // pass; a creation without an id leaves p.id empty and skips them.
    if (simples && FbExpTabPrecos && !p.id.empty()) EnviaTabelasDoProduto(sessao, codigo, p.id);
  } catch (const std::exception& e) {
    FalhaExcecao(sessao, excecao, e.what());
    return false;
  }
  return true;
}

// precoTexto "10,5" with stock 3 gives " -  Preço R$10,5 -  Estoque 3".
std::string TMercos::TextoPrecoEstoque(const ProdutoMercos& p) {
  return " - " + std::string(" Preço R$") + p.precoTexto + " - " + " Estoque " +
         rtl::FloatToStr(p.quantidade);
}

TMercos::Resultado TMercos::AtualizaProduto(SessaoRest& sessao, ExportaProdutos& exporta,
                                            const ProdutoMercos& p) {
  const bool simples = FGrade == "0";
  const std::string& codigo = p.codigo;
  const Falha falha{.chave = codigo,
                    .evento = kEnvioProduto,
                    .log = "Não foi possível integrar o produto " + codigo +
                           (simples ? " na API." : " para API."),
                    .descricao = "Nao foi possivel atualizar o produto na API.",
                    .dump = "EnvioProduto_" + codigo};
  // excecao differs from falha only in its description; Envia takes both.
  Falha excecao = falha;
  excecao.descricao = "Nao foi possivel enviar o produto para API.";
  const net::Json corpo = CorpoProduto(p, FGrade);
  // PUT /produtos/{id} with 200 the only accepted status.
  const auto resultado = Envia(sessao, net::HttpMethod::Put, plataformas::Efeito::Atualizacao,
                               plataformas::Recurso("/produtos/{id}").Segmento("id", p.id), &corpo,
                               {200}, falha, &excecao);
  if (resultado != Resultado::Aceito) return resultado;
  // The digest only: the stored id stays.
  exporta.Carimba({codigo, std::nullopt, std::nullopt, std::nullopt, p.md5});
  Sucesso(simples ? "Produto Alterado " + codigo + " ID " + p.id + TextoPrecoEstoque(p)
                  : "Produto integrado " + codigo + " na API",
          codigo, kEnvioProduto,
          "Produto atualizado " + codigo + " com sucesso na API. ID " + p.id);
  return resultado;
}

TMercos::Resultado TMercos::CriaProduto(SessaoRest& sessao, ExportaProdutos& exporta,
                                        ProdutoMercos& p) {
  const bool simples = FGrade == "0";
  const std::string& codigo = p.codigo;
  // When CriadoSemIdAntes reports true for this code no POST is made and the result is Recusado.
  if (CriadoSemIdAntes(codigo, kEnvioProduto, "O produto " + codigo)) return Resultado::Recusado;
  const Falha falha{
      .chave = codigo,
      .evento = kEnvioProduto,
      .log = simples ? "Não foi possível integrar o produto " + codigo + " na API." : "",
      .descricao = "Nao foi possivel incluir o produto na API.",
      .dump = "EnvioProduto_" + codigo};
  Falha excecao = falha;
  excecao.log = "Não foi possível integrar o produto " + codigo + " para API.";
  excecao.descricao = "Nao foi possivel enviar o produto para API.";
  const net::Json corpo = CorpoProduto(p, FGrade);
  const Criacao registro{codigo, kEnvioProduto, "O produto " + codigo};
  // POST /produtos/ with 201 the accepted status; registro names the creation for Cria.
  const auto resultado =
      Cria(sessao, net::HttpMethod::Post, "/produtos/", &corpo, {201}, falha, registro, &excecao);
  if (resultado != Resultado::Aceito) return resultado;
  const std::string id = IdCriado(sessao);
  // Accepted without an id: reported through CriadoSemId, and p.id stays empty, so no prices are
  // sent.
  if (id.empty()) {
    CriadoSemId(codigo, kEnvioProduto, "O produto " + codigo);
    return resultado;
  }
  p.id = id;
  // CriacaoGravada runs only when Carimba reports the id and digest stored.
  if (exporta.Carimba({codigo, std::nullopt, std::nullopt, id, p.md5})) CriacaoGravada(registro);
  Sucesso(simples ? "Produto Inserido " + codigo + " ID " + id + TextoPrecoEstoque(p)
                  : "Produto integrado " + codigo + " na API",
          codigo, kEnvioProduto, "Produto " + codigo + " incluido com sucesso na API. ID " + id);
  return resultado;
}

// ---- Price tables and product prices (grade mode "0") ----

void TMercos::AbreSQLTabelasPreco(db::TJovQuery& query, const std::string& codigo) {
  const integracao::ProdutosExportaveis exportaveis = Exportaveis();
  // Closing and clearing first lets EnviaTabelasDoProduto reopen the same query with fresh rows.
  query.Close();
  query.SQL().Clear();
  auto& sql = query.SQL();
  // One row per price table of the code: ID_ECOM_TAB is the product price's platform id,
  // ID_ECOM_REGIAO the table's.
  sql.Add(
      "SELECT DISTINCT TP.CODIGO, TP.PRECO_00, TP.DESCRICAO AS DESC_TABPRECO, TP.REGIAO, "
      "TP.ID_ECOM AS ID_ECOM_TAB, ");
  sql.Add("REGIAO.ID_ECOM AS ID_ECOM_REGIAO, TP.MD5 ");
  sql.Add("FROM " + DBLocal("TABPRECO") + " TP ");
  sql.Add("INNER JOIN " + DBLocal("PRODUTO") + " PR ON (TP.CODIGO = PR.CODIGO)");
  sql.Add("INNER JOIN " + DBLocal("PA_ITEN") + " PA ON (TP.CODIGO = PA.CODIGO)");
  sql.Add("LEFT JOIN " + DBLocal("REGIAO") + " REGIAO ON (TP.REGIAO = REGIAO.REGIAO)");
  exportaveis.Condicao(sql, {}, true);
  sql.Add("AND TP.CODIGO = :CODIGO");
  sql.Add(
      "GROUP BY TP.CODIGO, TP.PRECO_00, TP.DESCRICAO, TP.REGIAO, TP.ID_ECOM, REGIAO.ID_ECOM, "
      "TP.MD5 ");
  sql.Add("ORDER BY TP.CODIGO, TP.REGIAO ");
  exportaveis.Liga(query);
  query.ParamByName("CODIGO").SetAsString(codigo);
  try {
    query.Open();
  } catch (const std::exception& e) {
    RegistraLog(std::string("Não foi possível buscar as tabelas de preços no ERP ") + e.what(),
                "E");
    // Rethrown after logging, so EnviaProdutoAPI's catch reports the product and returns false.
    throw;
  }
}

void TMercos::EnviaTabelasDoProduto(SessaoRest& sessao, const std::string& codigo,
                                    const std::string& idProduto) {
  auto query = NovaQuery();
  AbreSQLTabelasPreco(*query, codigo);
  // First pass creates on the platform each region table with no id yet.
  for (query->First(); !query->Eof(); query->Next())
    if (Vazio(Campo(*query, "ID_ECOM_REGIAO")))
      EnviaTabelaPreco(sessao, Campo(*query, "REGIAO"), rtl::Trim(Campo(*query, "DESC_TABPRECO")));
  // Again, so the regions created just now are read with their ids.
  AbreSQLTabelasPreco(*query, codigo);
  // Each row then sends its price; a row whose region still has no id is skipped by
  // EnviaPrecoProduto.
  for (query->First(); !query->Eof(); query->Next())
    EnviaPrecoProduto(sessao, *query, codigo, idProduto);
}

void TMercos::EnviaTabelaPreco(SessaoRest& sessao, const std::string& regiao,
                               const std::string& descricao) {
  const char* const evento = "Envio de Tabelas";
  RegistraLog("Envio da tabela de preço " + descricao + " para API", "I");
  const Falha falha{
      .chave = regiao,
      .evento = evento,
      .log = "Não foi possível enviar a tabela de preço " + descricao + " para API.",
      .descricao = "Nao foi possivel enviar a tabela de preco " + descricao + " para API.",
      .dump = "EnvioTabelas_" + descricao};
  Falha excecao = falha;
  excecao.log = "Não foi possível fazer o envio da tabela de preço " + descricao + " para API.";
  net::Json corpo;
  corpo["nome"] = descricao;
  corpo["tipo"] = "P";
  corpo["acrescimo"] = nullptr;
  corpo["desconto"] = nullptr;
  const Criacao registro{regiao, evento, "A tabela de preço " + descricao};
  // Anything but Aceito stops here without storing.
  if (CriaSemRepetir(sessao, net::HttpMethod::Post, "/tabelas_preco/", &corpo, {201}, falha,
                     registro, &excecao) != Resultado::Aceito)
    return;
  const std::string id = IdCriado(sessao);
  // Accepted without an id: only reported, so the region still has no id and its prices wait.
  if (id.empty()) return CriadoSemId(regiao, evento, registro.nome);
  // The id is stored on the REGIAO row inside GravaCriacao, together with its log line.
  GravaCriacao(registro, [&] {
    GravaIdEcom("REGIAO", "REGIAO", regiao, id);
    RegistraLog("Gravado o ID da REGIAO (" + regiao + ")", "I");
  });
  Sucesso("Tabela de preço " + descricao + " enviada para API", regiao, evento,
          "Tabela de preco " + descricao + " enviada com sucesso para API.");
}

// The product's price in one price table: created when it has no id yet, updated when its
// row changed; the row's digest is stored only when the platform accepted it.
void TMercos::EnviaPrecoProduto(SessaoRest& sessao, const db::TJovQuery& linha,
                                const std::string& codigo, const std::string& idProduto) {
  // The row digest leaves out both ids and the stored digest, so writing them back does not change
  // it.
  const std::string md5 =
      MD5Linha(linha, {"ID_ECOM_REGIAO", "MD5", "ID_ECOM_TAB"}, rtl::DefaultFormatSettings());
  const std::string regiao = Campo(linha, "REGIAO");
  const std::string descricao = Campo(linha, "DESC_TABPRECO");
  const long long tabela = Id(Campo(linha, "ID_ECOM_REGIAO"));
  const long long produto = Id(idProduto);
  const long long precoId = Id(Campo(linha, "ID_ECOM_TAB"));
  const std::string t = std::to_string(tabela), pid = std::to_string(produto);
  // New is decided by the blank text, not by the parsed id.
  const bool nova = Vazio(Campo(linha, "ID_ECOM_TAB"));
  // Nothing is sent while the table or the product has no numeric id; an existing price is also
  // skipped when its id is not numeric or its digest is unchanged.
  if (tabela == 0 || produto == 0 || (!nova && (precoId == 0 || md5 == Campo(linha, "MD5"))))
    return;
  net::Json corpo;
  corpo["tabela_id"] = tabela;
  corpo["produto_id"] = produto;
  corpo["preco"] = NumeroJson(linha.FieldByName("PRECO_00").AsFloat());
  if (nova) {
    const char* const evento = "Envio de Prod. Tabela";
    // Creation key code_region, e.g. "A1_3".
    const std::string chave = codigo + "_" + regiao;
    const Falha falha{.chave = pid,
                      .evento = evento,
                      .log = "Não foi possível enviar o produto " + codigo + " ID " + pid +
                             " para tabela de preço " + t + " " + descricao + " na API.",
                      .descricao = "Nao foi possivel enviar o produto " + codigo +
                                   " para tabela de preco " + t + " na API.",
                      .dump = "EnvioProdTabPreco_" + pid + "_" + t};
    Falha excecao = falha;
    excecao.log = "Não foi possível fazer o envio do produto para tabela de preço.";
    const Criacao registro{chave, evento, "O preço do produto " + codigo + " na tabela " + regiao};
    if (CriaSemRepetir(sessao, net::HttpMethod::Post, "/produtos_tabela_preco/", &corpo, {201},
                       falha, registro, &excecao) != Resultado::Aceito)
      return;
    const std::string id = IdCriado(sessao);
    if (id.empty()) return CriadoSemId(chave, evento, registro.nome);
    Sucesso(
        "Envio do produto " + pid + " para tabela de preço " + t + " " + descricao + " para API.",
        pid, evento,
        "Envio do produto " + pid + " para tabela de preco " + t + " com sucesso para API.");
    // The new id and the digest are stored after the success report; CriacaoGravada runs only when
    // that update worked.
    if (GravaIDTabelaPreco(codigo, regiao, md5, id)) CriacaoGravada(registro);
    return;
  }
  const char* const evento = "Atualiza Prod. Tabela";
  const std::string ppid = std::to_string(precoId);
  const Falha falha{.chave = pid,
                    .evento = evento,
                    .log = "Não foi possível atualizar o produto " + codigo + " ID " + pid +
                           " na tabela de preço " + t + " " + descricao + " na API.",
                    .descricao = "Nao foi possivel atualizar o produto " + codigo +
                                 " na tabela de preco da API ID " + t + ".",
                    .dump = "AtualizaProdTabPreco_" + pid + "_" + t};
  Falha excecao = falha;
  excecao.log = "Não foi possível atualizar o produto na tabela de preço da API.";
  excecao.descricao =
      "Nao foi possivel atualizar o produto " + codigo + " na tabela de preco da API.";
  // PUT to the stored price id, 200 accepted; a failure returns without storing the digest, so the
  // next pass sends it again.
  if (!Requisita(sessao, net::HttpMethod::Put, plataformas::Efeito::Atualizacao,
                 plataformas::Recurso("/produtos_tabela_preco/{id}").Segmento("id", ppid), &corpo,
                 {200}, falha, &excecao))
    return;
  Sucesso("Produto atualizado " + codigo + " ID " + pid + " na tabela de preço " + t + " " +
              descricao + " na API.",
          pid, evento,
          "Produto " + codigo + " atualizado com sucesso na tabela de preco da API. ID " + t);
  // Empty id: only the digest is written.
  GravaIDTabelaPreco(codigo, regiao, md5, "");
}

// The product price's id (when given) and digest.
bool TMercos::GravaIDTabelaPreco(const std::string& codigo, const std::string& regiao,
                                 const std::string& md5, const std::string& id) {
  try {
    auto query = NovaQuery();
    // ID_ECOM is set only when an id is given; every TABPRECO row of this code and region is
    // updated.
    query->SQL().Add("UPDATE " + DBLocal("TABPRECO") + " SET ");
    if (!Vazio(id)) query->SQL().Add("ID_ECOM = :ID_ECOM,");
    query->SQL().Add("MD5 = :MD5");
    query->SQL().Add("WHERE CODIGO = :CODIGO");
    query->SQL().Add("AND REGIAO = :REGIAO");
    if (!Vazio(id)) query->ParamByName("ID_ECOM").SetAsString(id);
    query->ParamByName("MD5").SetAsString(md5);
    query->ParamByName("CODIGO").SetAsString(codigo);
    query->ParamByName("REGIAO").SetAsString(regiao);
    query->ExecSQL();
    // CommitRetaining commits the update at once.
    FTransaction->CommitRetaining();
    RegistraLog(
        std::string(Vazio(id) ? "Gravado o MD5" : "Gravado o ID") + " da TABPRECO (" + codigo + ")",
        "I");
    return true;
  } catch (const std::exception& e) {
    // Errors are logged and give false, so callers skip CriacaoGravada.
    RegistraLog("Erro na Gravação do ID da TABPRECO (" + codigo + "): " + e.what(), "E");
    return false;
  }
}
