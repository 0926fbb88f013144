// ERP products to the Flexy store, with their price lists and state tax margins.
#include <exception>

#include "integracao/UntFuncoes.h"
#include "jovlib/data/ClientDataSet.h"
#include "jovlib/db/DatabaseError.h"
#include "jovlib/db/JovDatabase.h"
#include "jovlib/db/JovQuery.h"
#include "plataformas/flexy/FlexyCorpos.h"
#include "plataformas/flexy/TFlexy.h"
#include "rtl/Strings.h"

namespace {

// Event labels passed to Feito and Falha; each one groups the log entries of one step: the product
// send, the digest write-back and the margin send.
const char* const kEnvioProduto = "Envio de Produto";
const char* const kGravaMD5 = "Grava MD5";
const char* const kEnviaMVA = "Envia MVA";

// Reads a field by name as text; used for the export rows, the price rows and the margin rows
// alike.
std::string Texto(const data::DataSet& ds, const char* campo) {
  return ds.FieldByName(campo).AsString();
}

}  // namespace

// Builds the export query with one row per product code, colour, size and price table (the TP
// join). The ORDER BY keeps all rows of a code together, and within a code all rows of a colour,
// which Prepara and ExportaCustom rely on. DBLocal names each table. Exportaveis supplies the
// deposit list, the item and table conditions and the WHERE clause, and Liga binds its parameters
// last.
void TFlexy::SQLProdutos(db::TJovQuery& query) {
  const std::string pa = DBLocal("PA_ITEN");
  const integracao::ProdutosExportaveis exportaveis = Exportaveis();
  const std::string depositos = exportaveis.Depositos();
  auto& sql = query.SQL();
  sql.Add("SELECT DISTINCT");
  sql.Add("PR.CODIGO AS CODIGO, PR.DESCRICAO AS DESCRICAO, PR.COMPRI AS COMPRIMENTO,");
  sql.Add("PR.LARGURA AS LARGURA, PR.ESPESSURA AS ALTURA, PA.COR AS COR, PA.TAM AS TAM,");
  sql.Add("PR.PESO AS PESO, CR.DESCRICAO AS DESCOR, TP.PRECO_00 AS PRECO_00,");
  sql.Add("PA.BARRA AS BARRA, PA.BARRACLI AS BARRACLI, PR.ETIQUETA AS CATEGORIA,");
  sql.Add("TABLIN.GENERO AS GENERO, FX.POSICAO AS POSICAO, TABFIS.DESCRICAO AS CODIGONCM,");
  sql.Add("TP.REGIAO AS REGIAO,");
  // QUANTIDADE adds the stock held in the exported deposits to the positive OF_ITEN quantities for
  // the same code, colour and size. Each COALESCE turns a missing sum into 0, so 10 in stock and
  // no OF_ITEN rows gives 10.
  sql.Add("(COALESCE((SELECT SUM(PA1.QUANTIDADE) FROM " + pa + " PA1");
  sql.Add(" WHERE PA1.CODIGO = PR.CODIGO AND PA1.COR = PA.COR AND PA1.TAM = PA.TAM");
  sql.Add(" AND PA1.DEPOSITO IN (" + depositos + ")), 0) +");
  sql.Add(" COALESCE((SELECT SUM(OFI.QTDE) FROM " + DBLocal("OF_ITEN") + " OFI");
  sql.Add(" INNER JOIN " + DBLocal("OF1") + " OFC ON (OFC.NUMERO = OFI.NUMERO)");
  sql.Add(" WHERE OFC.CODIGO = PR.CODIGO AND OFI.COR = PA.COR AND OFI.TAM = PA.TAM");
  sql.Add(" AND OFI.QTDE > 0), 0)) AS QUANTIDADE,");
  // PRODUCT_ID is a constant column present in every row. The simple shape keeps it inside the
  // digest, while the custom shape lists it in foraDoMD5.
  sql.Add("-9 AS PRODUCT_ID,");
  // A product whose deposits disagree on the digest counts as never sent.
  sql.Add("CASE WHEN EXISTS (SELECT 1 FROM " + pa + " PA2 WHERE PA2.CODIGO = PA.CODIGO");
  sql.Add(" AND PA2.COR = PA.COR AND PA2.TAM = PA.TAM AND PA2.DEPOSITO IN (" + depositos + ")");
  sql.Add(" AND COALESCE(PA2.MD5, '') <> COALESCE(PA.MD5, '')) THEN NULL ELSE PA.MD5 END AS MD5,");
  // Only in the colour/size shape: RELACIONAMENTOS is a comma list with one mask per other colour
  // of the same code. Each mask is code-colour-first size, e.g. 1001-002-M for colour 002 whose
  // lowest exported size is M. FinalizaCustom turns it into productsRelated.
  if (FbExpCoresTamanhos) {
    sql.Add("CAST((SELECT LIST[PIR.MASCARA, ',', PIR.MASCARA] FROM");
    sql.Add(" (SELECT DISTINCT PA3.CODIGO, PA3.COR, PA3.CODIGO || '-' || PA3.COR || '-' ||");
    sql.Add("  (FIRST[(SELECT PA4.TAM FROM " + pa + " PA4 WHERE PA4.CODIGO = PA3.CODIGO");
    sql.Add("  AND PA4.COR = PA3.COR AND " + exportaveis.CondicaoItem("PA4"));
    sql.Add("  ORDER BY PA4.TAM) X, 'I', 1]) AS MASCARA");
    sql.Add("  FROM " + pa + " PA3 INNER JOIN " + DBLocal("TABPRECO") +
            " TP3 ON (TP3.CODIGO = PA3.CODIGO)");
    sql.Add("  WHERE " + exportaveis.CondicaoItem("PA3"));
    sql.Add("  AND TP3.REGIAO IN (" + exportaveis.Tabelas() + ")) PIR");
    sql.Add(" WHERE PIR.CODIGO = PR.CODIGO AND PIR.COR <> PA.COR) AS VARCHAR(4000))");
    sql.Add(" AS RELACIONAMENTOS,");
  }
  sql.Add("PR.IPI AS IPI,");
  sql.Add("CAST(PR.OBS AS VARCHAR(4000)) AS OBS, CAST(PR.OBS1 AS VARCHAR(4000)) AS OBS1,");
  sql.Add("CAST(PR.OBS2 AS VARCHAR(4000)) AS OBS2, CAST(PR.OBS3 AS VARCHAR(4000)) AS OBS3,");
  sql.Add("TP.DESCRICAO AS DESC_REGIAO,");
  // PRECO_TOTAL starts at 0 and Prepara overwrites it. PRECO_PADRAO is the highest type P price of
  // the code in a region flagged PADRAO = 'S', or 0 when there is none.
  sql.Add("CAST(0 AS DOUBLE PRECISION) AS PRECO_TOTAL,");
  sql.Add("COALESCE((SELECT MAX(TP5.PRECO_00) FROM " + DBLocal("TABPRECO") + " TP5");
  sql.Add(" INNER JOIN " + DBLocal("REGIAO") + " RG5 ON (RG5.REGIAO = TP5.REGIAO)");
  sql.Add(" WHERE TP5.CODIGO = PR.CODIGO AND RG5.PADRAO = 'S' AND TP5.TIPO = 'P'), 0)");
  sql.Add(" AS PRECO_PADRAO");
  sql.Add("FROM " + DBLocal("PRODUTO") + " PR");
  sql.Add("INNER JOIN " + pa + " PA ON (PR.CODIGO = PA.CODIGO)");
  sql.Add("INNER JOIN " + DBLocal("TABPRECO") + " TP ON (PR.CODIGO = TP.CODIGO)");
  sql.Add("LEFT JOIN " + DBLocal("CADCOR") + " CR ON (PA.COR = CR.COR)");
  sql.Add("LEFT JOIN " + DBLocal("TABLIN") + " TABLIN ON (PR.LINHA = TABLIN.CODIGO)");
  sql.Add("LEFT JOIN " + DBLocal("FAIXA_ITEN") +
          " FX ON (PR.FAIXA = FX.FAIXA AND PA.TAM = FX.TAMANHO)");
  sql.Add("LEFT JOIN " + DBLocal("TABFIS") + " TABFIS ON (PR.CODFIS = TABFIS.CODIGO)");
  exportaveis.Condicao(sql, {}, true);
  sql.Add("ORDER BY PR.CODIGO, PA.COR, FX.POSICAO, PA.TAM, TP.REGIAO");
  exportaveis.Liga(query);
}

// Opens the export query and copies its rows into two datasets. FCDSProdutos is walked by the
// exporters, while CDSProTabPre is filtered per code by PrecosProduto, so filtering one never
// moves the other's cursor. Any exception is logged and returned as false.
bool TFlexy::AbreSQLProdutos() {
  try {
    auto query = NovaQuery();
    SQLProdutos(*query);
    query->Open();
    FCDSProdutos->CopyFrom(*query);
    CDSProTabPre->CopyFrom(*query);
    return true;
  } catch (const std::exception& e) {
    Falha("", kEnvioProduto,
          std::string("Nao foi possivel fazer abertura da exportacao dos produtos. Excecao: ") +
              e.what());
    return false;
  }
}

// Runs one product pass. The session object lives for the whole call. CDSProTabPre is created for
// the pass and released even after an exception. The result is true in every case; failures show
// only in the log. An empty export runs neither shape.
bool TFlexy::EnviaProdutos() {
  plataformas::SessaoNoEscopo sessao(FREST, Rest());
  try {
    CDSProTabPre = std::make_unique<data::ClientDataSet>();
    if (AbreSQLProdutos() && !FCDSProdutos->IsEmpty()) {
      if (!FbExpCoresTamanhos) {
        // Margins are switched off only when the simple export ended without a send exception; a
        // refused product still counts as ended.
        if (ExportaSimples() && FbExpMVA) DesativaExportaMVA();
      } else {
        ExportaCustom();
      }
    }
  } catch (const std::exception& e) {
    Falha("", kEnvioProduto,
          std::string("Nao foi possivel enviar os produtos. Excecao: ") + e.what());
  }
  CDSProTabPre.reset();
  return true;
}

void TFlexy::DesativaExportaMVA() {
  // Writes N under EXPORTA / MVA in the configuration; the tests read it back from the ini file.
  GravaConfiguracao("EXPORTA", "MVA", "N");
}

// --- Simple shape: one platform product per ERP code, through the kit's export loop. ---

plataformas::RegrasExportacao TFlexy::RegrasFlexy(std::vector<std::string> foraDoMD5) {
  // Export rules shared by both shapes. foraDoMD5 lists the columns left out of each row's digest.
  // avisoCarimbo logs the outcome of storing a product's ID and digest, telling a database error
  // apart from any other error by its type.
  plataformas::RegrasExportacao r;
  r.foraDoMD5 = std::move(foraDoMD5);
  r.formato = FFormato;
  r.avisoCarimbo = [this](const integracao::VinculoProduto& v, const std::exception* erro) {
    if (!erro)
      Feito(v.codigo, kGravaMD5, "Gravado o ID / MD5 do PA_ITEN");
    else if (dynamic_cast<const db::DatabaseError*>(erro))
      Falha(v.codigo, kGravaMD5,
            std::string("Erro na Gravação do ID / MD5 do PA_ITEN. Excecao: ") + erro->what());
    else
      Falha(v.codigo, kGravaMD5,
            std::string("Erro no Processo do ID / MD5 do PA_ITEN. Excecao: ") + erro->what());
  };
  return r;
}

// Simple shape: Executa walks FCDSProdutos with this object as handler, and Prepara, Inalterado,
// Envio, Aceito and Enviado supply the per-row steps. FAnterior is cleared so the first code is
// never taken for a repeat. FExcecaoEnvio, set by Enviado, turns the result false if any send
// raised an exception.
bool TFlexy::ExportaSimples() {
  // The digest covers PRODUCT_ID (and PRECO_TOTAL, filled before it).
  FExporta.emplace(*this, RegrasFlexy({"MD5"}));
  FAnterior.clear();
  FExcecaoEnvio = false;
  FExporta->Executa(*FREST, *FCDSProdutos, *this);
  return !FExcecaoEnvio;
}

// Collects one code's price lists from CDSProTabPre. Each row (one per colour, size and table)
// adds one PrecoLista entry and adds its PRECO_00 to soma, so rows at 49.9 and 59.9 give soma
// 109.8. A table name not yet in FLstTabPrecos is posted first; if that post fails, the name stays
// unmarked and the next row tries again.
net::Json TFlexy::PrecosProduto(const std::string& codigo, double& soma) {
  net::Json precos = net::Json::array();
  data::ClientDataSet& tabelas = *CDSProTabPre;
  tabelas.SetFilter("CODIGO = " + rtl::QuotedStr(codigo));
  tabelas.SetFiltered(true);
  soma = 0;
  for (tabelas.First(); !tabelas.Eof(); tabelas.Next()) {
    const std::string nome = Texto(tabelas, "DESC_REGIAO");
    if (!FLstTabPrecos.Contem(nome)) EnviaTabelaPreco(Texto(tabelas, "REGIAO"), nome);
    precos.push_back(flexy::PrecoLista(tabelas, FFormato));
    soma += tabelas.FieldByName("PRECO_00").AsFloat();
  }
  tabelas.SetFiltered(false);
  return precos;
}

// Sets mvaOriginal from MVA_ORIGINAL and the single national simple regime entry from MVA_SIMPLES.
// Both come from the first row of a fresh margin query for FCodigo, or are 0 when it returns no
// row; FCDSMVA is released afterwards.
void TFlexy::AdicionaMargens(net::Json& produto) {
  AbreSQLMVA(FCodigo);
  const bool vazio = FCDSMVA->IsEmpty();
  auto margem = [&](const char* campo) {
    return vazio ? 0.0 : FCDSMVA->FieldByName(campo).AsFloat();
  };
  produto["mvaOriginal"] = margem("MVA_ORIGINAL");
  produto["taxationRegimeMva"] =
      net::Json::array({net::Json{{"referenceCode", "taxation.regime.national.simple"},
                                  {"mvaOriginal", margem("MVA_SIMPLES")}}});
  FCDSMVA.reset();
}

// Only the first row of a code is exported; it carries the product's price total.
bool TFlexy::Prepara(data::DataSet& linha) {
  // The ORDER BY makes rows of one code consecutive, so comparing with the previous code is enough
  // to skip the rest.
  const std::string codigo = Texto(linha, "CODIGO");
  if (codigo == FAnterior) return false;
  FAnterior = codigo;
  double soma = 0;
  const net::Json precos = PrecosProduto(codigo, soma);
  // PRECO_TOTAL is written into the row itself, so a price change in any table of the code alters
  // the row and therefore its digest.
  linha.Edit();
  linha.FieldByName("PRECO_TOTAL").SetAsFloat(soma);
  linha.Post();
  FCodigo = codigo;
  FProduto = flexy::ProdutoSimples(linha, FFormato);
  FVariante = flexy::VarianteSimples(linha, precos, FFormato);
  return true;
}

void TFlexy::Inalterado(const data::DataSet&) {
  // An unchanged product needs no body, but its state margins are still sent while the margin
  // switch is on.
  FProduto = nullptr;
  if (FbExpMVA) ExportaMVA(FCodigo);
}

// Completes the body of a product about to be sent. Name and presentation (code, dash, capitalised
// description) go only for a new product or with FbExpDescProdutos, so an update otherwise carries
// no name. Margins likewise go only for a new product or with FbExpMVA. FNovo keeps novo for
// Enviado.
plataformas::EnvioProduto TFlexy::Envio(const data::DataSet& linha, bool novo) {
  FNovo = novo;
  if (novo || FbExpDescProdutos) {
    const std::string nome = FCodigo + "-" + flexy::CapitalizaPalavras(Texto(linha, "DESCRICAO"));
    FProduto["name"] = nome;
    FVariante["presentation"] = nome;
  }
  FProduto["variants"] = net::Json::array({FVariante});
  if (novo || FbExpMVA) AdicionaMargens(FProduto);
  plataformas::EnvioProduto envio;
  envio.recurso = "/products/";
  envio.corpo = net::Json{{"product", FProduto}};
  envio.esperados = {200, 201};
  envio.falha = {FCodigo, kEnvioProduto, "", "Nao foi possivel integrar o produto para API.",
                 "Produto_" + FCodigo};
  return envio;
}

std::optional<integracao::VinculoProduto> TFlexy::Aceito(const plataformas::SessaoRest&,
                                                         const data::DataSet&,
                                                         const std::string& md5) {
  Feito(FCodigo, kEnvioProduto, "Produto integrado na API.");
  // Every active row of the product in the deposits gets its first row's digest.
  return integracao::VinculoProduto{FCodigo, std::nullopt, std::nullopt, std::nullopt, md5};
}

// Clears the body. Only Resultado::Excecao, not a refusal, marks the pass as failed, and state
// margins follow whenever the product was new or the switch is on.
void TFlexy::Enviado(const data::DataSet&, Resultado resultado) {
  FProduto = nullptr;
  if (resultado == Resultado::Excecao) FExcecaoEnvio = true;
  if (FNovo || FbExpMVA) ExportaMVA(FCodigo);
}

// --- Custom shape: one platform product per code and colour, one variant per size. ---

bool TFlexy::ExportaCustom() {
  // Custom shape in two passes over FCDSProdutos. Pass 1 keeps only rows with no stored digest
  // (never sent, or deposits that disagree) and sends them without relations. Pass 2 walks every
  // row, adds productsRelated and marks digests on acceptance. Consecutive rows with the same
  // code-colour key form one product, with its rows as variants and the first flagged master. Rows
  // whose digest is unchanged are skipped before grouping. Rows sent in pass 1 are still unmarked
  // in pass 2, so they go out again.
  bool resultado = true;
  data::ClientDataSet& cds = *FCDSProdutos;
  FExporta.emplace(*this, RegrasFlexy({"PRODUCT_ID", "MD5"}));
  for (int passada = 1; passada <= 2; ++passada) {
    cds.SetFilter(passada == 1 ? "(MD5 = '') OR (MD5 IS NULL)" : "");
    cds.SetFiltered(passada == 1);
    std::string atual;
    std::string relacionamentos;
    bool master = true;
    net::Json variantes = net::Json::array();
    FProduto = nullptr;
    for (cds.First(); !cds.Eof(); cds.Next()) {
      if (!ProdutoAlterado()) continue;
      const std::string chave = Texto(cds, "CODIGO") + "-" + Texto(cds, "COR");
      if (chave != atual) {
        // A new key closes the previous group; the last group is closed after the loop.
        if (!atual.empty() && !FinalizaCustom(atual, variantes, relacionamentos, passada))
          resultado = false;
        try {
          // FProduto is cleared first, so a parent that throws leaves it null. FinalizaCustom then
          // skips that whole colour, while its rows still go through the variant step.
          FProduto = nullptr;
          atual = chave;
          relacionamentos = Texto(cds, "RELACIONAMENTOS");
          FProduto = flexy::ProdutoCustom(cds, FFormato);
          if (!AdicionaCategoria()) resultado = false;
          master = true;
          variantes = net::Json::array();
        } catch (const std::exception& e) {
          FalhaProduto("Erro na formacao do Produto Pai. Excecao: ", e);
          resultado = false;
        }
      }
      try {
        variantes.push_back(flexy::VarianteCustom(cds, master, FFormato));
        master = false;
      } catch (const std::exception& e) {
        FalhaProduto("Erro na formacao do produto filho. Excecao: ", e);
        resultado = false;
      }
    }
    if (!atual.empty() && !FinalizaCustom(atual, variantes, relacionamentos, passada))
      resultado = false;
  }
  // The MD5 edits made by MarcaMD5Custom are the dataset's pending changes. FbProdAlter tells
  // whether there are any, and FCDSProdAlter receives them before the dataset is closed.
  cds.SetFiltered(false);
  FbProdAlter = cds.ChangeCount() > 0;
  if (FbProdAlter) FCDSProdAlter->CopyChanges(cds);
  cds.Close();
  return resultado;
}

// Sets categories from GENERO and CATEGORIA of the current row, leaving the field out when
// Categorias returns null. A failure is logged and returned as false without dropping the product.
bool TFlexy::AdicionaCategoria() {
  try {
    net::Json categorias =
        flexy::Categorias(Texto(*FCDSProdutos, "GENERO"), Texto(*FCDSProdutos, "CATEGORIA"));
    if (!categorias.is_null()) FProduto["categories"] = std::move(categorias);
    return true;
  } catch (const std::exception& e) {
    FalhaProduto("Erro na formacao da Categoria. Excecao: ", e);
    return false;
  }
}

void TFlexy::FalhaProduto(const std::string& descricao, const std::exception& e) {
  Falha("", kEnvioProduto, descricao + e.what());
}

// Sends the finished group; a null FProduto returns true without a request. A relation list that
// fails to build is logged, and the product is sent without it.
bool TFlexy::FinalizaCustom(const std::string& chave, const net::Json& variantes,
                            const std::string& relacionamentos, int passada) {
  if (FProduto.is_null()) return true;
  FProduto["variants"] = variantes;
  if (passada == 2) {
    try {
      FProduto["productsRelated"] = flexy::Relacionamentos(relacionamentos);
    } catch (const std::exception& e) {
      Falha("", kEnvioProduto,
            std::string("Nao foi possivel fazer a formacao dos relacionamentos dos produtos. "
                        "Excecao: ") +
                e.what());
    }
  }
  return EnviaProdutoAPI(chave, passada);
}

// A row counts as changed unless Inalterada accepts the kit's digest of its current fields.
bool TFlexy::ProdutoAlterado() {
  return !FExporta->Inalterada(*FCDSProdutos, FExporta->MD5(*FCDSProdutos));
}

// --- Sending a product of the custom shape and marking its rows for the write-back. ---

bool TFlexy::EnviaProdutoAPI(const std::string& chave, int passada) {
  // Sends a PUT to /products/, accepting 200 or 201. The body is dropped whatever the outcome, and
  // digests are marked only after an accepted pass-2 send. Only an exception returns false, so a
  // refusal leaves the rows unmarked without failing the export.
  if (FProduto.is_null()) return true;
  const net::Json corpo{{"product", FProduto}};
  const plataformas::Falha falha{.chave = chave,
                                 .evento = kEnvioProduto,
                                 .descricao = "Nao foi possivel integrar o produto para API.",
                                 .dump = "Produto_" + chave};
  const Resultado envio =
      Envia(*FREST, net::HttpMethod::Put, plataformas::Efeito::Atualizacao, "/products/", &corpo,
            {200, 201}, falha);
  FProduto = nullptr;
  if (envio == Resultado::Aceito) {
    if (passada == 2) MarcaMD5Custom(chave);
    Feito(chave, kEnvioProduto, "Produto integrado na API.");
  }
  return envio != Resultado::Excecao;
}

// Splits the key back into code and colour, then walks a cloned cursor filtered to that code and
// colour, writing each row's own digest into MD5. The clone leaves the main loop's cursor and
// filter untouched, and its edits are counted by the ChangeCount that ExportaCustom reads.
void TFlexy::MarcaMD5Custom(const std::string& chave) {
  std::string codigo, cor, tam;
  integracao::SeparaCodigo(chave, codigo, cor, tam);
  data::ClientDataSet linhas;
  linhas.CloneCursor(*FCDSProdutos, true);
  linhas.SetFilter("(CODIGO = " + rtl::QuotedStr(codigo) + ") AND (COR = " + rtl::QuotedStr(cor) +
                   ")");
  linhas.SetFiltered(true);
  for (linhas.First(); !linhas.Eof(); linhas.Next()) {
    const std::string md5 = FExporta->MD5(linhas);
    linhas.Edit();
    linhas.FieldByName("MD5").SetAsString(md5);
    linhas.Post();
  }
}

// --- Price lists and state tax margins. ---

bool TFlexy::EnviaTabelaPreco(const std::string& codigo, const std::string& nome) {
  // Posts one price table. A 201, or a reply whose content JaExiste recognises, marks the name in
  // FLstTabPrecos so the pass does not post it again. Only the 201 is logged as done; any other
  // reply or exception is logged as a failure and returns false.
  const char* const evento = "Envio de Tabela de Preco";
  const plataformas::Falha falha{.chave = nome,
                                 .evento = evento,
                                 .descricao = "Nao foi possivel enviar a tabela de preco para API.",
                                 .dump = "TABPRE_" + nome};
  const net::Json corpo = flexy::CorpoTabelaPreco(codigo, nome);
  try {
    ExecutaRequisicao(net::HttpMethod::Post, "/price-list/", &corpo);
    if (StatusRetorno(201)) {
      FLstTabPrecos.Marca(nome);
      Feito(nome, evento, "Tabela de preco enviada para API.");
      return true;
    }
    if (plataformas::JaExiste(ConteudoRetorno())) {
      FLstTabPrecos.Marca(nome);
      return true;
    }
    FalhaRetorno(*FREST, falha);
  } catch (const std::exception& e) {
    FalhaExcecao(*FREST, falha, e.what());
  }
  return false;
}

void TFlexy::AbreSQLMVA(const std::string& codigo) {
  // A fresh dataset replaces the previous one, so a failed query leaves an empty set rather than
  // the previous product's rows.
  FCDSMVA = std::make_unique<data::ClientDataSet>();
  // The company's state is read from EMPRESA, the only table here not passed through DBLocal.
  const std::string estadoEmpresa = "(SELECT MAX(EMP_ESTADO) FROM EMPRESA)";
  const std::string reducao = DBLocal("REDUCAO");
  try {
    auto query = NovaQuery();
    auto& sql = query->SQL();
    sql.Add("SELECT DISTINCT PROD.CODIGO AS CODIGO, RED.TABFIS AS TABFIS, FIS.DESCRICAO AS NCM,");
    sql.Add("RED.ESTADO AS ESTADO, PROD.IPI AS IPI,");
    // Margins are stored as fractions and sent as percentages with two decimals, e.g. REDUCAO 0.35
    // becomes 35.00.
    sql.Add("CAST(COALESCE(RED.REDUCAO, 0) * 100 AS NUMERIC(9,2)) AS MVA,");
    // MVA_ORIGINAL is the highest margin of any rule in the company's state. MVA_SIMPLES is the
    // highest one for the same fiscal code under TRIBUTACAO 'S' with the same operation filters.
    // Both fall back to 0.
    sql.Add("COALESCE((SELECT CAST(MAX(R2.REDUCAO) * 100 AS NUMERIC(9,2)) FROM " + reducao + " R2");
    sql.Add(" WHERE R2.ESTADO = " + estadoEmpresa + "), 0) AS MVA_ORIGINAL,");
    sql.Add("COALESCE((SELECT CAST(MAX(R3.REDUCAO) * 100 AS NUMERIC(9,2)) FROM " + reducao + " R3");
    sql.Add(" WHERE R3.TABFIS = RED.TABFIS AND R3.TRIBUTACAO = 'S' AND R3.TP_OPER = 'V'");
    sql.Add(" AND R3.TIPO = '2' AND R3.MOD_CALC = '4' AND R3.DESTACA_IMP = 'S'");
    sql.Add(" AND R3.ESTADO = " + estadoEmpresa + "), 0) AS MVA_SIMPLES,");
    sql.Add("RED.TRIBUTACAO AS TRIBUTACAO");
    sql.Add("FROM " + reducao + " RED");
    sql.Add("INNER JOIN " + DBLocal("PRODUTO") + " PROD ON (PROD.CODFIS = RED.TABFIS)");
    sql.Add("INNER JOIN " + DBLocal("TABFIS") + " FIS ON (FIS.CODIGO = PROD.CODFIS)");
    sql.Add("INNER JOIN " + DBLocal("PA_ITEN") + " PA ON (PA.CODIGO = PROD.CODIGO)");
    sql.Add("INNER JOIN " + DBLocal("TABPRECO") + " TP ON (TP.CODIGO = PROD.CODIGO)");
    // Only TRIBUTACAO 'N' rules become per-state rows. The PA_ITEN and TABPRECO joins let Condicao
    // apply the export conditions, and DISTINCT folds the duplicates they create. Ordering by
    // state fixes the order of the list ExportaMVA sends.
    sql.Add("WHERE RED.TP_OPER = 'V' AND RED.TIPO = '2' AND RED.TRIBUTACAO IN ('N')");
    sql.Add("AND RED.MOD_CALC = '4' AND RED.DESTACA_IMP = 'S'");
    const integracao::ProdutosExportaveis exportaveis = Exportaveis();
    exportaveis.Condicao(sql, {"TP", "PA", "PROD"}, false, "AND");
    sql.Add("AND PROD.CODIGO = :CODIGO");
    sql.Add("ORDER BY RED.ESTADO");
    exportaveis.Liga(*query);
    query->ParamByName("CODIGO").SetAsString(codigo);
    query->Open();
    FCDSMVA->CopyFrom(*query);
  } catch (const std::exception& e) {
    Falha("", kEnviaMVA,
          std::string("Nao foi possivel abertura da exportacao dos MVA. Excecao: ") + e.what());
  }
}

// Sends one margin entry per state row of codigo; rows MG 35 and RJ 40 give two entries and the
// text (MG - RJ) in the log. The Active check covers a query that failed to open. No rows means no
// request and a true result. FCDSMVA is released on every path.
bool TFlexy::ExportaMVA(const std::string& codigo) {
  bool resultado = true;
  try {
    AbreSQLMVA(codigo);
    if (FCDSMVA->Active() && !FCDSMVA->IsEmpty()) {
      std::string estados;
      net::Json margens = net::Json::array();
      for (FCDSMVA->First(); !FCDSMVA->Eof(); FCDSMVA->Next()) {
        estados += (estados.empty() ? "" : " - ") + Texto(*FCDSMVA, "ESTADO");
        margens.push_back(net::Json{{"productReferenceCode", Texto(*FCDSMVA, "CODIGO")},
                                    {"mva", FCDSMVA->FieldByName("MVA").AsFloat()},
                                    {"state", Texto(*FCDSMVA, "ESTADO")}});
      }
      resultado = EnviaMVA(codigo, margens, "(" + estados + ")");
    }
  } catch (const std::exception& e) {
    Falha(codigo, kEnviaMVA, std::string("Nao foi possivel enviar os MVAs. Excecao: ") + e.what());
    resultado = false;
  }
  FCDSMVA.reset();
  return resultado;
}

// Sends the margin list as a PUT to /products/state-taxes/, where only 200 counts as accepted; as
// with products, only an exception returns false.
bool TFlexy::EnviaMVA(const std::string& codigo, const net::Json& margens,
                      const std::string& estados) {
  const char* const evento = "MVA do Produto";
  const plataformas::Falha falha{.chave = codigo,
                                 .evento = evento,
                                 .descricao = "Nao foi possivel atualizar o MVA na API.",
                                 .dump = "MVA_"};
  const Resultado envio =
      Envia(*FREST, net::HttpMethod::Put, plataformas::Efeito::Atualizacao,
            "/products/state-taxes/", &margens, {200}, falha);
  if (envio == Resultado::Aceito)
    Feito(codigo, evento, "MVA atualizado no produto nos seguintes estados " + estados + " na API");
  return envio != Resultado::Excecao;
}
